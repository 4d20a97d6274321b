/*
 * Reads weights from a scale in two layers. TVIVaBAL owns the device, the timer and one model
 * object; the model borrows the device, sends the request, reads the reply and turns it into a
 * weight or a status constant. A read leaves its result in fpUltimoPesoLido and fpUltimaResposta,
 * and OnLePeso is served from there. While monitoring is on, the timer picks up replies that are
 * already waiting, without asking for them. The device has to exist before a model is built and
 * has to outlive it.
 */
#include "printing/balanca.h"

#include <algorithm>
#include <vector>

#include "platform/ao_sair.h"
#include "platform/data_hora.h"
#include "platform/formatar_numero.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "printing/balanca_modelos.h"
#include "printing/numero_dispositivo.h"

namespace pdv {

namespace {

// The ASCII enquiry byte; sent alone, it is the whole request of SolicitarPeso.
constexpr char ENQ = '\x05';

// Keeps its settings and never fires.
class TTimerInerte : public IVIVaTimer {
  public:
    bool Enabled() const override { return FEnabled; }
    void SetEnabled(bool valor) override { FEnabled = valor; }
    int Interval() const override { return FInterval; }
    void SetInterval(int ms) override { FInterval = ms; }
    void SetOnTimer(std::function<void()>) override {}

  private:
    bool FEnabled = false;
    int FInterval = 1000;
};

// The weight as the log shows it: "1,25", "-9", "0".
std::string PesoTexto(double peso) { return FormatarNumero("0.###############", peso); }

}  // namespace

// ---------------------------------------------------------------- TVIVaBALClass

TVIVaBALClass::TVIVaBALClass(TVIVaComponent* AOwner) {
    // A null owner fails this cast too. Building a model also resets the owner's device, so
    // whatever SetDefaultValues covers must be set again after a change of model.
    auto* dono = dynamic_cast<TVIVaBAL*>(AOwner);
    if (dono == nullptr) throw EVIVaBALErro("Essa Classe deve ser instanciada por TVIVaBAL");
    fpDevice = &dono->Device();
    fpDevice->SetDefaultValues();
}

TVIVaBALClass::~TVIVaBALClass() { fpDevice = nullptr; }

void TVIVaBALClass::GravaLog(const std::string& linha, bool traduz) const {
    if (fpArqLOG.empty()) return;
    GravarLinhaLog(fpArqLOG, traduz ? TraduzirBytesLegiveis(linha) : linha, TCarimboLog::Nenhum);
}

std::string TVIVaBALClass::Hora() { return FormatDateTime("hh:nn:ss:zzz", Agora()); }

void TVIVaBALClass::Ativar() {
    if (fpAtivo) return;
    const std::string traco(80, '-');
    GravaLog("\r\n" + traco + "\r\n" + "ATIVAR - " + FormatDateTime("dd/mm/yy hh:nn:ss:zzz", Agora()) +
             " - Modelo: " + fpModeloStr + " - Porta: " + fpDevice->Porta() +
             "         Device: " + fpDevice->DeviceToString(false) + "\r\n" + traco + "\r\n");
    // With an empty port the model becomes active without opening anything. If opening raises,
    // fpAtivo is still false and a later call tries again.
    if (!fpDevice->Porta().empty()) fpDevice->Ativar();
    fpAtivo = true;
    fpUltimaResposta.clear();
    fpUltimoPesoLido = 0;
}

void TVIVaBALClass::Desativar() {
    if (!fpAtivo) return;
    if (!fpDevice->Porta().empty()) fpDevice->Desativar();
    fpAtivo = false;
}

void TVIVaBALClass::EnviarPedido(const std::string& pedido, bool limpar) {
    GravaLog(" - " + Hora() + " TX -> " + pedido, true);
    // Clearing has to come before sending, or it could throw away the reply to this very request.
    if (limpar) fpDevice->Limpar();
    fpDevice->EnviaString(pedido);
}

void TVIVaBALClass::SolicitarPeso() { EnviarPedido(std::string(1, ENQ)); }

std::string TVIVaBALClass::LerResposta(int MillisecTimeOut, const std::string& terminador,
                                       const std::string& prefixoRX) {
    fpUltimaResposta = fpDevice->LeString(MillisecTimeOut, 0, terminador);
    GravaLog(prefixoRX + Hora() + " RX <- " + fpUltimaResposta, true);
    return fpUltimaResposta;
}

void TVIVaBALClass::LerEInterpretar(int MillisecTimeOut) {
    // Reset first, so that a failed read cannot pass off the previous weight or reply as new. If
    // the read raises, the reply stays empty; if only the interpretation raises, the reply is kept
    // for the log.
    fpUltimoPesoLido = 0;
    fpUltimaResposta.clear();
    try {
        LerResposta(MillisecTimeOut);
        fpUltimoPesoLido = InterpretarRepostaPeso(fpUltimaResposta);
    } catch (const std::exception&) {
        fpUltimoPesoLido = kPesoFalhaLeitura;
    }
}

void TVIVaBALClass::LogResultado(const std::string& separador, const std::string& resposta,
                                 const std::string& sufixo) {
    GravaLog("              UltimoPesoLido: " + PesoTexto(fpUltimoPesoLido) + separador + resposta + sufixo,
             true);
}

void TVIVaBALClass::LeSerial(int MillisecTimeOut) {
    LerEInterpretar(MillisecTimeOut);
    LogResultado(" - Resposta: ", fpUltimaResposta);
}

double TVIVaBALClass::LerLinhasConcordantes(int MillisecTimeOut, int linhas) {
    std::vector<double> pesos;
    for (int i = 0; i < linhas; ++i)
        pesos.push_back(InterpretarRepostaPeso(LerResposta(MillisecTimeOut, "\r")));
    // Only the last three lines count, so linhas must be at least 3. With five lines, 1.20, 1.24,
    // 1.25, 1.25, 1.25 gives 1.25, while a final 1.26 gives kPesoInstavel. The time-out applies to
    // each line, not to the whole series.
    const auto n = pesos.size();
    return pesos[n - 3] == pesos[n - 2] && pesos[n - 2] == pesos[n - 1] ? pesos[n - 1] : kPesoInstavel;
}

double TVIVaBALClass::RepetirLeituraPeso(int MillisecTimeOut, bool SolicitarAntes) {
    // Only an unstable weight is read again; a failure, another status or 0 ends the loop. With
    // 2000 ms, a round begun at 1900 with a request reaches 2100 after the pause, still reads for
    // up to 1000 and may end near 3100. A time-out of 0 returns kPesoInstavel without any read.
    const int64_t limite = TickMs() + MillisecTimeOut;
    double resultado = kPesoInstavel;
    while (resultado == kPesoInstavel && TickMs() < limite) {
        if (SolicitarAntes) {
            SolicitarPeso();
            Dormir(200);
        }
        // A floor, not a cap: the last round still waits a whole second.
        const int64_t resta = std::max<int64_t>(limite - TickMs(), 1000);
        LeSerial(static_cast<int>(resta));
        resultado = fpUltimoPesoLido;
    }
    return resultado;
}

double TVIVaBALClass::LePeso(int MillisecTimeOut) {
    if (fpModeloStr == "Generica") return RepetirLeituraPeso(MillisecTimeOut, true);
    // These models are asked once, and an unstable result goes back to the caller. The pause is on
    // top of the time-out.
    SolicitarPeso();
    Dormir(200);
    LeSerial(MillisecTimeOut);
    return fpUltimoPesoLido;
}

double TVIVaBALClass::InterpretarRepostaPeso(const std::string& aResposta) {
    if (aResposta.empty() || (fpPosIni == 0 && fpPosFim == 0)) return 0;
    // fpPosFim is a length, not an end position: with 3 and 5, "ab1.250" yields the field "1.250".
    // A field that is no number is then tried as a status letter.
    const std::string campo = Trim(Copiar(aResposta, fpPosIni, fpPosFim));
    if (auto v = RegraNumero(campo)) return *v;
    return LetrasStatus(campo);
}

// ---- the shared rules ----

std::string TVIVaBALClass::Copiar(const std::string& s, long long pos1, long long contagem) {
    // Positions count from 1. A start below 1 is raised without shortening the count, so 0 and 2
    // on "ABCDE" give "AB"; a count past the end is cut there.
    if (pos1 < 1) pos1 = 1;
    if (contagem <= 0 || pos1 > static_cast<long long>(s.size())) return {};
    return s.substr(static_cast<std::size_t>(pos1 - 1), static_cast<std::size_t>(contagem));
}

long long TVIVaBALClass::Posicao(const std::string& sub, const std::string& s, long long inicio1) {
    // The result counts from 1, with 0 for not found: "a" in "banana" from position 3 gives 4.
    if (sub.empty()) return 0;
    if (inicio1 < 1) inicio1 = 1;
    if (inicio1 > static_cast<long long>(s.size())) return 0;
    const std::size_t p = s.find(sub, static_cast<std::size_t>(inicio1 - 1));
    return p == std::string::npos ? 0 : static_cast<long long>(p) + 1;
}

char TVIVaBALClass::Caractere(const std::string& s, long long pos1) {
    if (pos1 < 1 || pos1 > static_cast<long long>(s.size())) return '\0';
    return s[static_cast<std::size_t>(pos1 - 1)];
}

std::string TVIVaBALClass::Separadores(std::string campo) {
    std::replace(campo.begin(), campo.end(), '.', ',');
    return campo;
}

std::optional<double> TVIVaBALClass::RegraNumero(const std::string& campo, int divisor) {
    const std::string c = Separadores(campo);
    // A separator means that the decimals are already in place, so only bare digits are scaled:
    // "01250" with divisor 1000 and "1.250" with any divisor both give 1.25.
    return LerNumeroDispositivo(c, c.find(',') != std::string::npos ? 1 : divisor);
}

std::optional<double> TVIVaBALClass::LerDecimal(const std::string& campo) {
    return LerNumeroDispositivo(campo);
}

double TVIVaBALClass::LetrasStatus(const std::string& campo) {
    // An empty field yields the NUL character and so 0, the same as an unknown letter.
    switch (Caractere(campo, 1)) {
        case 'I':
            return kPesoInstavel;
        case 'N':
            return kPesoNegativo;
        case 'S':
            return kPesoSobrecarga;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------- TVIVaBAL

TVIVaBAL::TVIVaBAL(TVIVaComponent* AOwner, std::unique_ptr<IVIVaTimer> timer)
    : TVIVaComponent(AOwner), FTimer(timer ? std::move(timer) : std::make_unique<TTimerInerte>()) {
    // The device comes first because the model built at the end takes it from this object. With no
    // timer passed in, the inert one is used and monitoring never fires.
    FDevice = new TVIVaDevice(this);
    FDevice->SetName("VIVaDevice");
    FDevice->SetPorta("COM1");
    FDevice->SetTimeOut(1);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(FIntervalo);
    FTimer->SetOnTimer([this] { TratarTimer(); });
    FBAL = std::make_unique<TVIVaBALClass>(this);
}

TVIVaBAL::~TVIVaBAL() {
    try {
        Desativar();
    } catch (const std::exception&) {
        // Closing a port does not fail in a way the owner could act on here.
    }
    // The callback captures this, so it goes before the members it uses; the model points at the
    // device, so the device goes last.
    FTimer->SetEnabled(false);
    FTimer->SetOnTimer(nullptr);
    FTimer.reset();
    FBAL.reset();
    delete FDevice;
}

std::unique_ptr<TVIVaBALClass> TVIVaBAL::CriarModelo(TVIVaBALModelo modelo, TVIVaBAL* dono) {
    using M = TVIVaBALModelo;
    switch (modelo) {
        case M::balFilizola:
            return std::make_unique<TVIVaBALFilizola>(dono);
        case M::balToledo:
            return std::make_unique<TVIVaBALToledo>(dono);
        case M::balToledo2090:
            return std::make_unique<TVIVaBALToledo2090>(dono);
        case M::balToledo2180:
            return std::make_unique<TVIVaBALToledo2180>(dono);
        case M::balUrano:
            return std::make_unique<TVIVaBALUrano>(dono);
        case M::balLucasTec:
            return std::make_unique<TVIVaBALLucasTec>(dono);
        case M::balMagna:
            return std::make_unique<TVIVaBALMagna>(dono);
        case M::balDigitron:
            return std::make_unique<TVIVaBALDigitron>(dono);
        case M::balMagellan:
            return std::make_unique<TVIVaBALMagellan>(dono);
        case M::balUranoPOP:
            return std::make_unique<TVIVaBALUranoPOP>(dono);
        case M::balLider:
            return std::make_unique<TVIVaBALLider>(dono);
        case M::balRinnert:
            return std::make_unique<TVIVaBALRinnert>(dono);
        case M::balMuller:
            return std::make_unique<TVIVaBALMuller>(dono);
        case M::balSaturno:
            return std::make_unique<TVIVaBALSaturno>(dono);
        case M::balAFTS:
            return std::make_unique<TVIVaBALAFTS>(dono);
        case M::balLibratek:
            return std::make_unique<TVIVaBALLibratek>(dono);
        case M::balMicheletti:
            return std::make_unique<TVIVaBALMicheletti>(dono);
        case M::balAlfa:
            return std::make_unique<TVIVaBALAlfa>(dono);
        // These two use the base class itself, as would a model added to the enumeration but not
        // listed here.
        case M::balNenhum:
        case M::balGenerica:
            break;
    }
    return std::make_unique<TVIVaBALClass>(dono);
}

void TVIVaBAL::SetModelo(TVIVaBALModelo valor) {
    if (valor == FModelo) return;
    if (FAtivo) throw EVIVaBALErro("Não é possível mudar o Modelo com VIVaBAL Ativo");
    // These settings live in the model object, so they are read before it is destroyed.
    const std::string arqLog = FBAL->ArqLOG();
    const int posIni = FBAL->PosIni();
    const int posFim = FBAL->PosFim();
    FBAL.reset();
    FBAL = CriarModelo(valor, this);
    // Positions never set (both 0) leave the new model its own defaults
    // (the Libratek frame has its weight at 7, 9 characters long); positions
    // a caller set carry over.
    if (posIni != 0 || posFim != 0) {
        FBAL->SetPosIni(posIni);
        FBAL->SetPosFim(posFim);
    }
    FBAL->SetArqLOG(arqLog);
    FModelo = valor;
}

void TVIVaBAL::SetIntervalo(int valor) {
    FTimer->SetInterval(valor);
    // Read back, so that FIntervalo holds the value the timer really took. The timer runs only
    // while monitoring is wanted, the scale is active and the interval is above 0.
    FIntervalo = FTimer->Interval();
    FTimer->SetEnabled(FMonitorarBalanca && FAtivo && FIntervalo > 0);
}

void TVIVaBAL::AplicarIntervalo() { SetIntervalo(FIntervalo); }

void TVIVaBAL::SetMonitorarBalanca(bool valor) {
    FMonitorarBalanca = valor;
    AplicarIntervalo();
}

void TVIVaBAL::SetAtivo(bool valor) {
    if (valor)
        Ativar();
    else
        Desativar();
}

void TVIVaBAL::Ativar() {
    if (FAtivo) return;
    FBAL->Ativar();
    // Set before AplicarIntervalo, which would otherwise leave the timer off.
    FAtivo = true;
    AplicarIntervalo();
}

void TVIVaBAL::Desativar() {
    if (!FAtivo) return;
    // Stopped before the port closes, so that no tick reads from a closed device.
    FTimer->SetEnabled(false);
    FBAL->Desativar();
    FAtivo = false;
}

double TVIVaBAL::LePeso(int MillisecTimeOut) {
    // The active and monitoring states come back also when the read raises.
    TAoSair restaurar([this, ativo = FAtivo, monitorar = FMonitorarBalanca] {
        try {
            SetAtivo(ativo);
        } catch (const std::exception&) {
            // Closing the port again cannot be reported from here; the
            // read's own outcome is what the caller gets.
        }
        SetMonitorarBalanca(monitorar);
    });
    // Monitoring pauses so that a tick cannot take the reply meant for this read. The states to
    // restore were captured above, before this line changes them.
    SetMonitorarBalanca(false);
    if (!FAtivo) Ativar();
    const double peso = FBAL->LePeso(MillisecTimeOut);
    // Runs before the restore, so the callback still finds the scale active and monitoring off. It
    // is skipped when the read raises.
    if (OnLePeso) OnLePeso(FBAL->UltimoPesoLido(), FBAL->UltimaResposta());
    return peso;
}

void TVIVaBAL::TratarTimer() {
    // Off during the read and the callback, so that a slow one is not entered again by the next
    // tick.
    FTimer->SetEnabled(false);
    TAoSair religar([&t = *FTimer] { t.SetEnabled(true); });
    // No request is sent here: without waiting bytes the tick ends and OnLePeso is not called.
    if (FDevice->Ativo() && FDevice->BytesParaLer() > 0) {
        FBAL->LeSerial(500);
        if (OnLePeso) OnLePeso(FBAL->UltimoPesoLido(), FBAL->UltimaResposta());
    }
}

}  // namespace pdv
