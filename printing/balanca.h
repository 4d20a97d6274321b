// The weighing-scale component `TVIVaBAL`: its device channel, its
// monitoring timer and one model object that speaks the scale's protocol;
// and `TVIVaBALClass`, the generic model every protocol of
// balanca_modelos.h derives from. Weights are kilograms; negative values are
// the status codes below, the same for every model.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/componente.h"
#include "platform/errors.h"
#include "printing/balanca_modelo.h"
#include "printing/device.h"

namespace pdv {

inline constexpr double kPesoInstavel = -1;  // unstable, or nothing before the time-out
inline constexpr double kPesoNegativo = -2;
inline constexpr double kPesoSobrecarga = -10;
inline constexpr double kPesoFalhaLeitura = -9;  // the read or the interpretation raised

class EVIVaBALErro : public EVIVaException {
  public:
    using EVIVaException::EVIVaException;
};

// After every read of the component: the model object's weight and raw answer.
using TVIVaBALLePeso = std::function<void(double Peso, const std::string& Resposta)>;

// The monitoring timer. printing/ knows no event loop: the application backs
// this with its own timer; the default one only keeps its settings and never
// fires (this program never switches monitoring on).
class IVIVaTimer {
  public:
    virtual ~IVIVaTimer() = default;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool valor) = 0;
    virtual int Interval() const = 0;
    virtual void SetInterval(int ms) = 0;
    // The handler called on each tick.
    virtual void SetOnTimer(std::function<void()> f) = 0;
};

class TVIVaBAL;

// The generic model: reads a weight at `PosIni`, `PosFim` characters long.
// Made only by a TVIVaBAL (it uses the component's device).
class TVIVaBALClass {
  public:
    explicit TVIVaBALClass(TVIVaComponent* AOwner);
    virtual ~TVIVaBALClass();
    TVIVaBALClass(const TVIVaBALClass&) = delete;
    TVIVaBALClass& operator=(const TVIVaBALClass&) = delete;

    // Request (when `SolicitarAntes`), pause and read while the weight is
    // exactly -1 and the deadline has not passed.
    virtual double RepetirLeituraPeso(int MillisecTimeOut, bool SolicitarAntes);
    virtual void Ativar();
    virtual void Desativar();
    virtual void SolicitarPeso();
    // Reads and interprets one answer into UltimoPesoLido; never raises.
    virtual void LeSerial(int MillisecTimeOut);
    virtual double LePeso(int MillisecTimeOut);
    virtual double InterpretarRepostaPeso(const std::string& aResposta);

    const std::string& ModeloStr() const { return fpModeloStr; }
    bool Ativo() const { return fpAtivo; }
    const std::string& ArqLOG() const { return fpArqLOG; }
    void SetArqLOG(const std::string& valor) { fpArqLOG = valor; }
    int PosIni() const { return fpPosIni; }
    void SetPosIni(int valor) { fpPosIni = valor; }
    // A count of characters, not an end position.
    int PosFim() const { return fpPosFim; }
    void SetPosFim(int valor) { fpPosFim = valor; }
    const std::string& UltimaResposta() const { return fpUltimaResposta; }
    double UltimoPesoLido() const { return fpUltimoPesoLido; }

  protected:
    // Appends the line and CR LF to ArqLOG; `traduz` shows control bytes by name.
    void GravaLog(const std::string& linha, bool traduz = false) const;
    // "hh:nn:ss:zzz" of the clock in use.
    static std::string Hora();
    // Logs the TX line, purges the device when `limpar`, sends the bytes.
    void EnviarPedido(const std::string& pedido, bool limpar = true);
    // One LeString(time-out, 0, `terminador`) into UltimaResposta, logged with
    // `prefixoRX`; returns what was read (raises what the device raises).
    std::string LerResposta(int MillisecTimeOut, const std::string& terminador = "",
                            const std::string& prefixoRX = " - ");
    // Reads `linhas` answers, each up to a CR, and interprets each; the last
    // three weights must agree, else -1. Raises what a read raises.
    double LerLinhasConcordantes(int MillisecTimeOut, int linhas);
    // Reads and interprets one answer; -9 when anything raises.
    void LerEInterpretar(int MillisecTimeOut);
    // "              UltimoPesoLido: <peso><separador><resposta><sufixo>".
    void LogResultado(const std::string& separador, const std::string& resposta,
                      const std::string& sufixo = "");

    // Delphi's Copy and Pos over the bytes of an answer, 1-based.
    static std::string Copiar(const std::string& s, long long pos1, long long contagem);
    static long long Posicao(const std::string& sub, const std::string& s, long long inicio1 = 1);
    // The byte at a 1-based position, NUL outside the text.
    static char Caractere(const std::string& s, long long pos1);
    // Every "." and "," becomes the decimal separator.
    static std::string Separadores(std::string campo);
    // A field with a separator is a decimal number of kilograms, one without
    // an integer divided by `divisor`; empty when it is neither.
    static std::optional<double> RegraNumero(const std::string& campo, int divisor = 1000);
    static std::optional<double> LerDecimal(const std::string& campo);
    // The field's first character: "I" -1, "N" -2, "S" -10, anything else 0.
    static double LetrasStatus(const std::string& campo);

    TVIVaDevice* fpDevice;
    bool fpAtivo = false;
    std::string fpModeloStr = "Generica";
    double fpUltimoPesoLido = 0;
    std::string fpUltimaResposta;
    std::string fpArqLOG;
    int fpPosIni = 0;
    int fpPosFim = 0;
};

class TVIVaBAL : public TVIVaComponent {
  public:
    // `timer`: the monitoring timer; one that never fires when null.
    explicit TVIVaBAL(TVIVaComponent* AOwner = nullptr, std::unique_ptr<IVIVaTimer> timer = nullptr);
    ~TVIVaBAL() override;

    TVIVaBALModelo Modelo() const { return FModelo; }
    // Refused while active. Recreates the model object, which resets the
    // device's serial settings: set the speed after the model.
    void SetModelo(TVIVaBALModelo valor);
    const std::string& Porta() const { return FDevice->Porta(); }
    void SetPorta(const std::string& valor) { FDevice->SetPorta(valor); }
    int Intervalo() const { return FIntervalo; }
    void SetIntervalo(int valor);
    bool MonitorarBalanca() const { return FMonitorarBalanca; }
    void SetMonitorarBalanca(bool valor);
    const std::string& ArqLOG() const { return FBAL->ArqLOG(); }
    void SetArqLOG(const std::string& valor) { FBAL->SetArqLOG(valor); }
    int PosIni() const { return FBAL->PosIni(); }
    void SetPosIni(int valor) { FBAL->SetPosIni(valor); }
    int PosFim() const { return FBAL->PosFim(); }
    void SetPosFim(int valor) { FBAL->SetPosFim(valor); }
    // The sub-component "VIVaDevice".
    TVIVaDevice& Device() { return *FDevice; }
    TVIVaBALLePeso OnLePeso;

    bool Ativo() const { return FAtivo; }
    void SetAtivo(bool valor);
    const std::string& ModeloStr() const { return FBAL->ModeloStr(); }
    double UltimoPesoLido() const { return FBAL->UltimoPesoLido(); }
    const std::string& UltimaResposta() const { return FBAL->UltimaResposta(); }
    IVIVaTimer& Timer() { return *FTimer; }

    void Ativar();
    void Desativar();
    // One weighing; works active or not and leaves the component as it was.
    double LePeso(int MillisecTimeOut = 3000);
    void SolicitarPeso() { FBAL->SolicitarPeso(); }
    // The monitoring timer's handler: reads what a scale sent by itself.
    virtual void TratarTimer();
    virtual double InterpretarRepostaPeso(const std::string& aResposta) {
        return FBAL->InterpretarRepostaPeso(aResposta);
    }

  private:
    void AplicarIntervalo();
    static std::unique_ptr<TVIVaBALClass> CriarModelo(TVIVaBALModelo modelo, TVIVaBAL* dono);

    TVIVaDevice* FDevice;  // owned, a sub-component
    std::unique_ptr<IVIVaTimer> FTimer;
    bool FAtivo = false;
    TVIVaBALModelo FModelo = TVIVaBALModelo::balNenhum;
    std::unique_ptr<TVIVaBALClass> FBAL;
    bool FMonitorarBalanca = false;
    int FIntervalo = 200;
};

}  // namespace pdv
