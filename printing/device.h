// The byte channel between a peripheral component (POS printer, scale) and
// its port: serial, TCP, a spooler queue, a file, a parallel port or the
// application's hooks, chosen by the text of `Porta`. Device bytes travel as
// std::string, one byte a character, never converted.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canal_serial.h"
#include "platform/cliente_tcp.h"
#include "platform/componente.h"
#include "platform/errors.h"
#include "printing/spooler.h"

namespace pdv {

enum class TVIVaDeviceType { dtFile, dtSerial, dtParallel, dtTCP, dtRawPrinter, dtHook };
enum class TVIVaSerialParity { pNone, pOdd, pEven, pMark, pSpace };
enum class TVIVaSerialStop { s1, s1eMeio, s2 };
enum class TVIVaHandShake { hsNenhum, hsXON_XOFF, hsRTS_CTS, hsDTR_DSR };

// Element names as the log writes them ("dtSerial", "hsRTS_CTS" ...).
const char* NomeDeviceType(TVIVaDeviceType v);
const char* NomeSerialParity(TVIVaSerialParity v);
const char* NomeSerialStop(TVIVaSerialStop v);
const char* NomeHandShake(TVIVaHandShake v);

// Errors of the channel; each carries the operator's message.
class EVIVaDeviceErro : public EVIVaException {
  public:
    using EVIVaException::EVIVaException;
    static constexpr const char* NomeClasse = "EVIVaDeviceErro";
};
class EVIVaDeviceComunicacao : public EVIVaDeviceErro {
  public:
    using EVIVaDeviceErro::EVIVaDeviceErro;
    static constexpr const char* NomeClasse = "EVIVaDeviceComunicacao";
};
class EVIVaDeviceArquivo : public EVIVaDeviceErro {
  public:
    using EVIVaDeviceErro::EVIVaDeviceErro;
    static constexpr const char* NomeClasse = "EVIVaDeviceArquivo";
};

using TVIVaDeviceHookAtivar = std::function<void(const std::string& APort, const std::string& Params)>;
using TVIVaDeviceHookDesativar = std::function<void(const std::string& APort)>;
using TVIVaDeviceHookEnviaString = std::function<void(const std::string& cmd)>;
using TVIVaDeviceHookLeString = std::function<void(int NumBytes, int ATimeOut, std::string& Retorno)>;

struct TPosImp {
    int X = 0;  // current line
    int Y = 0;  // current column
};

class TVIVaDevice : public TVIVaComponent {
  public:
    // `spooler`: the printer queues; the system's CUPS destinations when null.
    explicit TVIVaDevice(TVIVaComponent* AOwner = nullptr, std::shared_ptr<TSpooler> spooler = nullptr);
    ~TVIVaDevice() override;
    TVIVaDevice(const TVIVaDevice&) = delete;
    TVIVaDevice& operator=(const TVIVaDevice&) = delete;

    TCanalSerial Serial;
    TClienteTCP Socket;
    TPosImp PosImp;

    // Settings without rules of their own.
    int SendBytesCount = 0;     // bytes per write; 0: all at once
    int SendBytesInterval = 0;  // pause in ms after each write
    bool ProcessMessages = true;
    // Runs the application's event loop while EmLinha waits (printing/ knows no GUI).
    std::function<void()> ProcessarMensagens;
    std::string ArqLOG;
    TVIVaDeviceHookAtivar HookAtivar;
    TVIVaDeviceHookDesativar HookDesativar;
    TVIVaDeviceHookEnviaString HookEnviaString;
    TVIVaDeviceHookLeString HookLeString;

    const std::string& Porta() const { return FPorta; }
    void SetPorta(const std::string& valor);
    TVIVaDeviceType DeviceType() const { return FDeviceType; }
    void SetDeviceType(TVIVaDeviceType valor);
    bool Ativo() const { return FAtivo; }
    void SetAtivo(bool valor);
    int Baud() const { return FBaud; }
    void SetBaud(int valor);
    int Data() const { return FData; }
    void SetData(int valor);
    TVIVaSerialParity Parity() const;
    void SetParity(TVIVaSerialParity valor);
    TVIVaSerialStop Stop() const;
    void SetStop(TVIVaSerialStop valor);
    TVIVaHandShake HandShake() const { return FHandShake; }
    void SetHandShake(TVIVaHandShake valor);
    bool SoftFlow() const { return FSoftFlow; }
    void SetSoftFlow(bool valor);
    bool HardFlow() const { return FHardFlow; }
    void SetHardFlow(bool valor);
    int MaxBandwidth() const;
    void SetMaxBandwidth(int valor);
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int valor);
    int TimeOutMilissegundos() const;
    void SetTimeOutMilissegundos(int valor);
    // Read as "TVIVaDevice" while empty.
    std::string NomeDocumento() const;
    void SetNomeDocumento(const std::string& valor);
    std::string ParamsString();
    void SetParamsString(const std::string& valor);
    const TCanalStatus& OnStatus() const { return Serial.OnStatus; }
    void SetOnStatus(TCanalStatus valor) { Serial.OnStatus = std::move(valor); }
    const std::shared_ptr<TSpooler>& Spooler() const { return FSpooler; }

    void SetDefaultValues();
    void Ativar();
    void Desativar();
    void EnviaString(const std::string& cmd);
    void EnviaByte(unsigned char b);
    // `timeOutMs` 0 takes TimeOut as milliseconds; with `numBytes` >= 1 reads
    // that many bytes, else up to `terminador`, else whatever arrives.
    std::string LeString(int timeOutMs = 0, int numBytes = 0, const std::string& terminador = "");
    unsigned char LeByte(int timeOutMs = 0);
    void Limpar();
    int BytesParaLer();
    bool EmLinha(int timeOutSegundos = 1);
    // The serial devices present, below `numMaxPortas` of each family.
    void AcharPortasSeriais(std::vector<std::string>& portas, int numMaxPortas = 64);
    TVIVaDeviceType DeduzirTipoPorta(const std::string& porta);
    std::string DeviceToString(bool apenasDiferentesDoPadrao);
    bool IsSerialPort() const { return FDeviceType == TVIVaDeviceType::dtSerial; }
    bool IsParallelPort() const { return FDeviceType == TVIVaDeviceType::dtParallel; }
    bool IsTCPPort() const { return FDeviceType == TVIVaDeviceType::dtTCP; }
    bool IsRawPort() const { return FDeviceType == TVIVaDeviceType::dtRawPrinter; }
    bool IsTXTFilePort() const { return FDeviceType == TVIVaDeviceType::dtFile; }
    bool IsDLLPort() const { return FDeviceType == TVIVaDeviceType::dtHook; }
    void ImprimePos(int linha, int coluna, const std::string& texto);
    void Eject();
    void Assign(TVIVaDevice& outro);
    void GravaLog(const std::string& texto, bool traduz = false);
    bool TemArqLog() const { return !ArqLOG.empty(); }
    // Logs the error's class name and message, then raises it.
    template <class E>
    [[noreturn]] void DoException(const std::string& mensagem) {
        GravaLog(std::string(E::NomeClasse) + ": " + mensagem);
        throw E(mensagem);
    }

  private:
    void ConfiguraSerial();
    void TryCloseSocket();
    void AtivarSerial();
    void AtivarTCP();
    void AtivarArquivo();
    int GetPrinterRawIndex(const std::vector<std::string>& impressoras);
    std::string GetPrinterFileName();
    void EnviaStringSerial(const std::string& cmd);
    void EnviaStringTCP(const std::string& cmd);
    void EnviaStringRaw(const std::string& cmd);
    void EnviaStringHook(const std::string& cmd);
    void EnviaStringArquivo(const std::string& cmd);
    // A file port appends to its file, a parallel port rewrites it.
    void GravarArquivo(const std::string& nome, const std::string& cmd);
    std::string LeStringHook(int timeOutMs, int numBytes, const std::string& terminador);
    void Pausa();

    std::shared_ptr<TSpooler> FSpooler;
    std::string FPorta;
    TVIVaDeviceType FDeviceType = TVIVaDeviceType::dtRawPrinter;
    bool FAtivo = false;
    int FBaud = 9600;
    int FData = 8;
    char FParity = 'N';
    int FStop = 0;
    TVIVaHandShake FHandShake = TVIVaHandShake::hsNenhum;
    bool FSoftFlow = false;
    bool FHardFlow = false;
    int FTimeOut = 3;
    std::string FNomeDocumento;
};

// The one port-text rule: "TCP:host:port", "RAW:queue" (or "*", the default
// queue), a file ("FILE:...", "....TXT", a path holding "/" or a backslash), "LPTn"
// and paths under /dev/lp, "COMn" (any letter case, also after "\\.\") and other
// paths under /dev/, "USB"/"DLL" hooks. A bare name is a queue when
// `ehFilaDeImpressao` knows it, else a file when it holds a separator, else
// a queue.
TVIVaDeviceType DeduzirTipoPortaTexto(const std::string& porta,
                                      const std::function<bool(const std::string&)>& ehFilaDeImpressao = {});
// "COM" followed by digits only, letter case ignored, optionally after "\\.\"
// (the Windows device prefix).
bool EhPortaCOM(const std::string& porta);

}  // namespace pdv
