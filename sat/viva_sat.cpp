/*
 * Runs the commands of a SAT device through a replaceable model object and keeps the documents,
 * status and last answer that result. Each command follows one cycle: IniciaComando draws a
 * session number and marks the device busy, an event handler or the model supplies the answer, and
 * FinalizaComando stores it in FResposta and checks its session number. Methods whose answer
 * carries data then decode its fields by position into FCFe, FCFeCanc or FStatus. SetModelo has to
 * come before Inicializar, and Inicializar before any command. A mismatched session makes
 * FinalizaComando start a nested query, after which FResposta holds the retrieved answer.
 */
#include "sat/viva_sat.h"

#include <charconv>
#include <fstream>

#include "fiscal_core/analisador_xml.h"
#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/formatar_numero.h"
#include "platform/log.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "platform/viva_mail.h"
#include "sat/cfe_documento.h"
#include "sat/viva_integrador.h"
#include "sat/viva_sat_dinamico.h"
#include "sat/viva_sat_erro.h"
#include "sat/viva_sat_extrato_class.h"
#include "sat/viva_sat_mfe.h"

namespace pdv {

namespace {

// Sale and cancellation data go to the device in UTF-8 form: program text
// is UTF-8 already, so only the declaration may be missing.
std::string FormaUtf8(const std::string& dados) {
    if (DeclaraUtf8(dados)) return dados;
    return std::string(kDeclaracaoXMLCFe) + dados;
}

// Fourteen digits, year to second; 0 when they are no valid date-time.
TDateTime DataHoraDoStatus(const std::string& s) {
    // The length and digit tests come first because std::stoi throws on text without a number. An
    // impossible part, such as month 13, makes TryEncodeDateTime return nothing and so also ends
    // as the zero date.
    if (s.size() != 14 || !ContemSoDigitos(s)) return TDateTime();
    const auto n = [&](size_t pos, size_t len) { return std::stoi(s.substr(pos, len)); };
    return TryEncodeDateTime(n(0, 4), n(4, 2), n(6, 2), n(8, 2), n(10, 2), n(12, 2)).value_or(TDateTime());
}

// The layout version as the device writes it, "." or "," as the separator;
// -1 when it is no number.
double VersaoDoStatus(const std::string& s) {
    // std::from_chars accepts just "." as the separator, so "0,08" is rewritten before it is read.
    const std::string t = SubstituirTexto(Trim(s), ",", ".");
    double v = 0;
    const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must have been consumed: "0.08x" gives -1, not 0.08.
    if (t.empty() || erro != std::errc() || fim != t.data() + t.size()) return -1;
    return v;
}

// Layout versions are written with two decimals and "." ("0.08").
std::string VersaoComoTexto(double v) {
    char buf[32];
    // std::to_chars does not consult the locale, so the separator stays "." on any system. It
    // writes no terminator, hence the string is built up to the returned pointer.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

}  // namespace

// satNenhum also yields an object, a plain TVIVaSATClass, so the owner need not test FSAT for null
// in each operation.
std::unique_ptr<TVIVaSATClass> CriarModeloSAT(TVIVaSATModelo modelo, TVIVaSAT& dono) {
    switch (modelo) {
        case TVIVaSATModelo::satDinamico_cdecl:
            return std::make_unique<TVIVaSATDinamico_cdecl>(&dono);
        case TVIVaSATModelo::satDinamico_stdcall:
            return std::make_unique<TVIVaSATDinamico_stdcall>(&dono);
        case TVIVaSATModelo::mfe_Integrador_XML:
            return std::make_unique<TVIVaSATMFe_integrador_XML>(&dono);
        case TVIVaSATModelo::satNenhum:
            break;
    }
    return std::make_unique<TVIVaSATClass>(&dono);
}

TVIVaSAT::TVIVaSAT(TVIVaComponent* AOwner) : TVIVaComponent(AOwner) {
    // Both settings objects are held as raw pointers that belong to this component and are deleted
    // in its destructor.
    FConfig = new TVIVaSATConfig(this);
    FConfig->SetName("VIVaSATConfig");
    FConfigArquivos = new TVIVaSATConfigArquivos(this);
    FConfigArquivos->SetName("VIVaSATConfigArquivos");
    FSAT = CriarModeloSAT(TVIVaSATModelo::satNenhum, *this);
}

TVIVaSAT::~TVIVaSAT() {
    // The model object may still release its library; the owned settings go
    // before the members they reach through this owner.
    FSAT.reset();
    delete FConfigArquivos;
    delete FConfig;
}

// --- settings and links ------------------------------------------------

void TVIVaSAT::SetModelo(TVIVaSATModelo AValue) {
    // The checks come before any change, so a refused model leaves the current one working.
    if (AValue == FModelo) return;
    if (FInicializado) throw EVIVaSATErro("Não é possível mudar o Modelo com o SAT Inicializado");
    if (AValue == TVIVaSATModelo::mfe_Integrador_XML && !FIntegrador)
        throw EVIVaSATErro("Componente VIVaIntegrador não atribuido a VIVaSAT");
    // The old model is destroyed before the new one is built, so the two do not hold a device
    // library at the same time.
    FSAT.reset();
    FSAT = CriarModeloSAT(AValue, *this);
    FModelo = AValue;
}

void TVIVaSAT::SetNomeDLL(const std::string& AValue) {
    if (AValue == FNomeDLL) return;
    FNomeDLL = Trim(AValue);
    // A value that ends in "/" is taken as a folder: "lib/" becomes "lib/SAT.DLL", and an empty
    // value becomes "SAT.DLL".
    if (FNomeDLL.empty() || FNomeDLL.back() == '/') FNomeDLL += "SAT.DLL";
}

void TVIVaSAT::SetExtrato(TVIVaSATExtratoClass* AValue) {
    if (AValue == FExtrato) return;
    TVIVaSATExtratoClass* antigo = FExtrato;
    if (antigo) RemoveFreeNotification(antigo);
    // The field changes before DefinirVIVaSAT is called on either receipt, so a call back into
    // this setter finds the new value and returns at the first test.
    FExtrato = AValue;
    // The receipt's setter mirrors these steps and stops at a link already
    // in place, which ends the calls between the two.
    if (antigo && antigo->VIVaSAT()) antigo->DefinirVIVaSAT(nullptr);
    if (AValue) {
        FreeNotification(AValue);
        AValue->DefinirVIVaSAT(this);
    }
}

// The mail component is not owned. The registration makes it report its destruction, upon which
// TratarNotificacao clears the pointer, and the old component is unregistered before the link
// moves on.
void TVIVaSAT::SetMAIL(TVIVaMail* AValue) {
    if (AValue == FMAIL) return;
    if (FMAIL) RemoveFreeNotification(FMAIL);
    FMAIL = AValue;
    if (AValue) FreeNotification(AValue);
}

void TVIVaSAT::SetIntegrador(TVIVaIntegrador* AValue) {
    if (AValue == FIntegrador) return;
    if (FIntegrador) RemoveFreeNotification(FIntegrador);
    FIntegrador = AValue;
    if (AValue) FreeNotification(AValue);
}

// Drops the link to a component that is being destroyed, so later calls find null instead of a
// pointer to a dead object.
void TVIVaSAT::TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) {
    TVIVaComponent::TratarNotificacao(AComponent, Operation);
    if (Operation != opRemove || !AComponent) return;
    // The removed component is in its destructor, past its own class: its
    // kind is the link it was watched for. One link is cleared, in this
    // order.
    const TVIVaComponent* extrato = FExtrato;
    const TVIVaComponent* mail = FMAIL;
    const TVIVaComponent* integrador = FIntegrador;
    if (FExtrato && AComponent == extrato)
        FExtrato = nullptr;
    else if (FMAIL && AComponent == mail)
        FMAIL = nullptr;
    else if (FIntegrador && AComponent == integrador)
        FIntegrador = nullptr;
}

// The code is asked from the handler at each call and not stored here; without a handler it is
// empty. signAC works the same way.
std::string TVIVaSAT::codigoDeAtivacao() {
    std::string chave;
    if (OnGetcodigoDeAtivacao) OnGetcodigoDeAtivacao(chave);
    return chave;
}

std::string TVIVaSAT::signAC() {
    std::string chave;
    if (OnGetsignAC) OnGetsignAC(chave);
    return chave;
}

// --- life cycle --------------------------------------------------------

void TVIVaSAT::SetInicializado(bool AValue) {
    if (AValue)
        Inicializar();
    else
        DesInicializar();
}

void TVIVaSAT::Inicializar() {
    if (FInicializado) return;
    if (FModelo == TVIVaSATModelo::satNenhum) throw EVIVaSATErro("Modelo de SAT não definido");
    // The model starts first: if it throws, FInicializado is still false and Inicializar can be
    // called again.
    FSAT->Inicializar();
    // Session numbers come from the system's secure generator: nothing to
    // seed.
    DoLog("VIVaSAT.Inicializado");
    FInicializado = true;
    // Set directly and not through SetAguardandoResposta, so the change event does not fire here.
    FAguardandoResposta = false;
    FPrefixoCFe = "CFe";
    // With no layout version configured the device is asked for its own; the 0 means that no
    // minimum is demanded. This is a full command, so FInicializado must already be true or
    // IniciaComando would refuse it.
    if (FConfig->infCFe_versaoDadosEnt <= 0) FConfig->infCFe_versaoDadosEnt = VerificarVersaoSAT(0);
}

void TVIVaSAT::DesInicializar() {
    if (!FInicializado) return;
    // The status, the answer and the network data go with the connection; the sale and
    // cancellation documents stay in memory.
    FSAT->DesInicializar();
    DoLog("VIVaSAT.DesInicializado");
    FInicializado = false;
    FStatus.Clear();
    FResposta.Clear();
    FRede.Clear();
}

// --- the command cycle -------------------------------------------------

void TVIVaSAT::SetAguardandoResposta(bool valor) {
    // The event fires on a real change alone, so setting the same value again does not notify the
    // application twice.
    if (valor == FAguardandoResposta) return;
    FAguardandoResposta = valor;
    if (OnAguardandoRespostaChange) OnAguardandoRespostaChange(this);
}

int TVIVaSAT::GerarnumeroSessao() {
    FnumeroSessao = static_cast<int>(AleatorioSeguro(999999));
    // The handler receives the drawn number by reference, and what it leaves there becomes the
    // session number.
    if (OnGetNumeroSessao) OnGetNumeroSessao(FnumeroSessao);
    return FnumeroSessao;
}

void TVIVaSAT::DoLog(const std::string& AString) {
    GravarLinhaLog(OnGravarLog, ArqLOG, AString, TCarimboLog::Ano);
}

void TVIVaSAT::IniciaComando() {
    // Both refusals come before any state changes. A command started while another waits therefore
    // does not overwrite the session number against which the first answer will be checked.
    // Commands are not queued.
    if (!FInicializado) throw EVIVaSATErro("VIVaSAT não foi inicializado corretamente");
    if (FAguardandoResposta)
        throw EVIVaSATErro::CreateFmt("SAT ocupado!\r\nAguardando resposta da sessão %d", FnumeroSessao);
    // Zero means that no stored session is being asked for. ConsultarNumeroSessao sets the real
    // value after this call.
    FSessaoAVerificar = 0;
    GerarnumeroSessao();
    FRespostaComando.clear();
    std::string linha = "NumeroSessao: " + std::to_string(FnumeroSessao);
    if (!FComandoLog.empty()) linha += " - Comando: " + FComandoLog;
    DoLog(linha);
    SetAguardandoResposta(true);
}

std::string TVIVaSAT::FinalizaComando(const std::string& AResult) {
    const uint16_t pagina = FConfig->PaginaDeCodigo();
    // Page 0 leaves the model's answer as it came, with no conversion.
    if (pagina == 0) {
        FRespostaComando = AResult;
    } else {
        // The answer back to the bytes the device sent, read in its code
        // page. Windows-1252 is the one 8-bit table here.
        const std::string bytes = Utf8ParaWin1252(AResult);
        FRespostaComando = pagina == 65001 ? CodificarUtf8(DecodificarUtf8(bytes)) : Win1252ParaUtf8(bytes);
    }
    // The busy mark must be gone before ChecarSessao, because a recovery there starts a command of
    // its own that would otherwise be refused.
    SetAguardandoResposta(false);
    FComandoLog.clear();

    std::string linha = "NumeroSessao: " + std::to_string(FnumeroSessao);
    if (!FRespostaComando.empty()) linha += " - Resposta:" + FRespostaComando;
    DoLog(linha);

    FResposta.SetRetornoStr(FRespostaComando);
    // A recovery leaves the retrieved answer in RespostaComando; the caller
    // still gets this one.
    const std::string resultado = FRespostaComando;
    bool recuperando = false;
    ChecarSessao(recuperando);
    // After a recovery the nested cycle has already handled the error counter and the SEFAZ
    // message for the answer now in FResposta; doing it again would raise the event twice.
    if (!recuperando) {
        FErrosSessaoCount = 0;
        if (OnMensagemSEFAZ && (FResposta.codigoSEFAZ() > 0 || !FResposta.mensagemSEFAZ().empty()))
            OnMensagemSEFAZ(FResposta.codigoSEFAZ(), FResposta.mensagemSEFAZ());
    }
    return resultado;
}

// Compares the session sent (S), the one returned (R) and the one being asked for (V). Say 100 is
// sent and 90 comes back: V is 0, so session 100 is queried under a new number, say 200. If that
// answer carries 100, R equals V and the answer is recovered. If it carries 90 again, session 100
// is queried once more, until the limit is reached.
void TVIVaSAT::ChecarSessao(bool& recuperando) {
    const int S = FnumeroSessao;
    const int R = FResposta.numeroSessao();
    const int V = FSessaoAVerificar;
    if (R == S) {
        // The query was answered under its own number with 11003. During a recovery, which the
        // error counter shows, that ends in an exception; for a query made by the caller it is an
        // ordinary answer.
        if (FResposta.codigoDeRetorno() == 11003 && V > 0 && FErrosSessaoCount > 0)
            throw EVIVaSATErro::CreateFmt("ERRO: SAT nao respondeu a sessao [%d]", V);
        return;
    }
    // Without a query V is 0, so an answer whose session number reads as 0 also passes here, with
    // no log line.
    if (R == V) {
        if (V > 0) DoLog("   Sessao [" + std::to_string(V) + "] recuperada com sucesso");
        return;
    }
    // Repeated tries keep asking for the original session and not for the number of the last
    // query.
    const int consultar = V != 0 ? V : S;
    const std::string M = "ERRO: Sessao retornada pelo SAT [" + std::to_string(R) +
                          "], diferente da enviada [" + std::to_string(S) + "].";
    DoLog("   " + M);
    // With the validation switched off a mismatch is logged and the answer is accepted.
    if (!ValidarNumeroSessaoResposta) return;
    // The counter rises before the comparison: with a limit of 3 there are three queries, and the
    // fourth mismatch throws. It spans the nested calls and returns to 0 when a cycle ends without
    // a recovery.
    if (++FErrosSessaoCount > NumeroTentativasValidarSessao) throw EVIVaSATErro(M);
    DoLog("   Consultando Sessao [" + std::to_string(consultar) +
          "], tentativa: " + std::to_string(FErrosSessaoCount));
    recuperando = true;
    ConsultarNumeroSessao(consultar);
}

template <class Obter>
std::string TVIVaSAT::Executar(const std::string& comando, Obter obter) {
    FComandoLog = comando;
    // This stands outside the try on purpose: a refused start must not reach FinalizaComando,
    // which would clear the busy mark of the command still running.
    IniciaComando();
    std::string resposta;
    try {
        resposta = obter();
    } catch (...) {
        // The cycle ends with the answer obtained so far; an error of its
        // end replaces the first one.
        FinalizaComando(std::string());
        throw;
    }
    // Outside the try as well, so an exception from the session check does not run the end of the
    // cycle a second time.
    return FinalizaComando(resposta);
}

// The handler is asked first and can replace the device. If it is not assigned or leaves the text
// empty, the model is called. The overload below also passes the data on.
std::string TVIVaSAT::PelaResposta(const TVIVaSATEvento& evento, const std::function<std::string()>& modelo) {
    std::string r;
    if (evento) evento(r);
    return r.empty() ? modelo() : r;
}

std::string TVIVaSAT::PelaResposta(const TVIVaSATEventoDados& evento, const std::string& dados,
                                   const std::function<std::string()>& modelo) {
    std::string r;
    if (evento) evento(dados, r);
    return r.empty() ? modelo() : r;
}

// --- answers -------------------------------------------------------------

std::string TVIVaSAT::CampoResposta(size_t indice) const {
    // Positions count from 0, so field 6 needs at least seven fields. A shorter answer ends in an
    // exception instead of a read past the list.
    if (FResposta.RetornoLst().size() <= indice)
        throw EVIVaSATErro::CreateFmt("Resposta do SAT incompleta: campo %d ausente",
                                      static_cast<int>(indice));
    return FResposta.RetornoLst()[indice];
}

void TVIVaSAT::DecodificaRetorno6000() {
    // Other return codes are passed over quietly, so callers can run this after any answer.
    if (FResposta.codigoDeRetorno() != 6000) return;
    std::string xml = Base64Decode(CampoResposta(6));
    // The declaration is put in front when no complete "<?...?>" is found in the text.
    const size_t ini = xml.find("<?");
    if (ini == std::string::npos || xml.find("?>", ini + 2) == std::string::npos)
        xml = std::string(kDeclaracaoXMLCFe) + xml;
    // A CF-e cut short or otherwise unreadable is no authorisation.
    if (const std::string erro = ErroAnaliseXML(xml); !erro.empty())
        throw EVIVaSATErro("CF-e ilegível na resposta do SAT: " + erro);
    // The XML is loaded after it has parsed, so an unreadable answer leaves the previous FCFe in
    // place. The key checks below need the loaded document and so come later.
    FCFe.SetXMLString(xml);
    // Keys are compared by their digits, so a prefix such as "CFe" on one side makes no
    // difference.
    const std::string chave = ExtrairDigitos(FCFe.infCFe.ID);
    if (chave.empty()) throw EVIVaSATErro("CF-e ilegível na resposta do SAT: sem a chave de acesso");
    // The answer names the key of the CF-e it carries.
    if (FResposta.RetornoLst().size() > 8 && !Trim(FResposta.RetornoLst()[8]).empty() &&
        ExtrairDigitos(FResposta.RetornoLst()[8]) != chave)
        throw EVIVaSATErro("A resposta do SAT traz o CF-e de chave " + chave.substr(0, 44) +
                           ", e não o da chave informada na resposta (" +
                           ExtrairDigitos(FResposta.RetornoLst()[8]).substr(0, 44) + ")");
    if (FConfigArquivos->SalvarCFe) {
        // The empty name lets CalcCFeNomeArq build it from the key, and the folder from the issuer
        // and date of FCFe, so this must follow the loading.
        const std::string arquivo = CalcCFeNomeArq(FConfigArquivos->PastaCFeVenda(), "", "", ".xml");
        FCFe.SaveToFile(arquivo);
        DoLog("  Gravando XML Venda recebido: " + arquivo);
    }
}

// Does the same for a cancellation: code 7000 brings it in field 6, and it is loaded into FCFeCanc
// before the file name is taken from it.
void TVIVaSAT::DecodificaRetorno7000() {
    if (FResposta.codigoDeRetorno() != 7000) return;
    FCFeCanc.SetXMLString(Base64Decode(CampoResposta(6)));
    if (FConfigArquivos->SalvarCFeCanc) {
        const std::string arquivo =
            CalcCFeCancNomeArq(FConfigArquivos->PastaCFeCancelamento(), "", "", ".xml");
        FCFeCanc.SaveToFile(arquivo);
        DoLog("  Gravando XML Cancelamento recebido: " + arquivo);
    }
}

void TVIVaSAT::DecodificarStatus() {
    // Each field is read through CampoResposta, so a short answer throws at the first missing
    // position, with the fields before it already stored.
    const auto campo = [&](size_t i) { return CampoResposta(i); };
    // The converters need this flag, but it is not read: for an unknown text the value they return
    // is used.
    bool ok = false;
    // The network fields go into FRede, whose other settings keep their values. Field 8 lies among
    // them but belongs to FStatus, which is why it is skipped here.
    FRede.tipoLan = TextoParaTipoLan(ok, campo(6));
    FRede.lanIP = campo(7);
    FRede.lanMask = campo(9);
    FRede.lanGW = campo(10);
    FRede.lanDNS1 = campo(11);
    FRede.lanDNS2 = campo(12);

    FStatus.Clear();
    FStatus.NSERIE = campo(5);
    FStatus.LAN_MAC = campo(8);
    FStatus.STATUS_LAN = TVIVaSATStatus::StrToStatusLan(ok, campo(13));
    FStatus.NIVEL_BATERIA = TVIVaSATStatus::StrToNivelBateria(ok, campo(14));
    FStatus.MT_TOTAL = campo(15);
    FStatus.MT_USADA = campo(16);
    FStatus.DH_ATUAL = DataHoraDoStatus(campo(17));
    FStatus.VER_SB = campo(18);
    FStatus.VER_LAYOUT = campo(19);
    FStatus.ULTIMO_CFe = campo(20);
    FStatus.LISTA_INICIAL = campo(21);
    // Without LISTA_FINAL (27 fields) the rest comes one field earlier.
    size_t i = 22;
    // i advances with each read, so these lines must keep their order. With 28 fields the list end
    // is field 22 and the state field 27; with 27 fields DH_CFe is field 22 and the state field
    // 26.
    if (FResposta.RetornoLst().size() >= 28) FStatus.LISTA_FINAL = campo(i++);
    FStatus.DH_CFe = DataHoraDoStatus(campo(i++));
    FStatus.DH_ULTIMA = DataHoraDoStatus(campo(i++));
    FStatus.CERT_EMISSAO = DataHoraDoStatus(campo(i++));
    FStatus.CERT_VENCIMENTO = DataHoraDoStatus(campo(i++));
    const std::string estado = Trim(campo(i));
    // The state may come as a number or a name. "3" is cast to the element with that ordinal, "9"
    // falls back to opDESBLOQUEADO, and a name goes through the converter.
    if (!estado.empty() && ContemSoDigitos(estado)) {
        // An ordinal past the last element counts as an unknown text.
        const long long n = TextoParaInteiro(estado).value_or(-1);
        FStatus.ESTADO_OPERACAO = n >= 0 && n <= 4 ? static_cast<TVIVaSATEstadoOperacao>(n)
                                                   : TVIVaSATEstadoOperacao::opDESBLOQUEADO;
    } else {
        FStatus.ESTADO_OPERACAO = TVIVaSATStatus::StrToEstadoOperacao(ok, estado);
    }
}

// --- device operations -------------------------------------------------

std::string TVIVaSAT::AssociarAssinatura(std::string CNPJvalue, const std::string& assinaturaCNPJs) {
    // The punctuation of a formatted CNPJ is removed before the log text and the call are built,
    // so both carry the same digits.
    CNPJvalue = ExtrairDigitos(CNPJvalue);
    return Executar("AssociarAssinatura( " + CNPJvalue + ", " + assinaturaCNPJs + " )",
                    [&] { return FSAT->AssociarAssinatura(CNPJvalue, assinaturaCNPJs); });
}

std::string TVIVaSAT::AtivarSAT(int subComando, std::string CNPJ, int cUF) {
    CNPJ = ExtrairDigitos(CNPJ);
    return Executar(
        "AtivarSAT( " + std::to_string(subComando) + ", " + CNPJ + ", " + std::to_string(cUF) + " )",
        [&] { return FSAT->AtivarSAT(subComando, CNPJ, cUF); });
}

std::string TVIVaSAT::AtualizarSoftwareSAT() {
    return Executar("AtualizarSoftwareSAT", [&] { return FSAT->AtualizarSoftwareSAT(); });
}

std::string TVIVaSAT::BloquearSAT() {
    return Executar("BloquearSAT", [&] { return FSAT->BloquearSAT(); });
}

std::string TVIVaSAT::CancelarUltimaVenda() {
    // The cancellation is built from the sale in FCFe, so that sale must still be in memory; what
    // FCFeCanc held before is lost.
    CFe2CFeCanc();
    const std::string dados = FCFeCanc.GerarXML(true);
    return CancelarUltimaVenda(FCFeCanc.infCFe.chCanc, dados);
}

std::string TVIVaSAT::CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento) {
    const std::string comando = "CancelarUltimaVenda( " + chave + ", " + dadosCancelamento + " )";
    const std::string ch = Trim(chave);
    if (ch.empty()) throw EVIVaSATErro("Parâmetro: \"chave\" não informado");
    std::string dados = Trim(dadosCancelamento);
    if (dados.empty()) throw EVIVaSATErro("Parâmetro: \"dadosCancelamento\" não informado");
    // The declaration is added after the empty test, which would otherwise find text in an empty
    // request.
    dados = FormaUtf8(dados);
    if (FConfigArquivos->SalvarEnvio) {
        // The request is saved before the command cycle starts, so the file exists even if the
        // device is busy or fails. Folder and name come from FCFeCanc, not from the text passed
        // in.
        const std::string arquivo = CalcCFeCancNomeArq(FConfigArquivos->PastaEnvio(), "", "-env", ".xml");
        GravarArquivo(arquivo, dados);
        DoLog("  Gravando XML Cancelamento enviado: " + arquivo);
    }
    const std::string r = Executar(comando, [&] {
        return PelaResposta(OnCancelarUltimaVenda, dados,
                            [&] { return FSAT->CancelarUltimaVenda(ch, dados); });
    });
    DecodificaRetorno7000();
    return r;
}

std::string TVIVaSAT::ComunicarCertificadoICPBRASIL(const std::string& certificado) {
    return Executar("ComunicarCertificadoICPBRASIL( " + certificado + " )",
                    [&] { return FSAT->ComunicarCertificadoICPBRASIL(certificado); });
}

std::string TVIVaSAT::ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao) {
    std::string dados = dadosConfiguracao;
    // An empty argument sends the settings held in FRede. A given text is loaded into FRede before
    // the command runs, so FRede holds it even if the device then refuses.
    if (dados.empty())
        dados = FRede.AsXMLString();
    else
        FRede.SetAsXMLString(dados);
    // The key of the wireless network and the passwords never reach the log.
    const std::string comando =
        "ConfigurarInterfaceDeRede( " + MascararValores(dados, {"codigo", "senha", "proxy_senha"}) + " )";
    return Executar(comando, [&] { return FSAT->ConfigurarInterfaceDeRede(dados); });
}

std::string TVIVaSAT::ConsultarNumeroSessao(int cNumeroDeSessao) {
    FComandoLog = "ConsultarNumeroSessao( " + std::to_string(cNumeroDeSessao) + " )";
    IniciaComando();
    // IniciaComando resets this field and ChecarSessao reads it at the end of the cycle, so it has
    // to be set between the two. Executar leaves no room for that step, so the cycle is written
    // out here.
    FSessaoAVerificar = cNumeroDeSessao;
    std::string resposta;
    try {
        resposta = PelaResposta(OnConsultarNumeroSessao, std::to_string(cNumeroDeSessao),
                                [&] { return FSAT->ConsultarNumeroSessao(cNumeroDeSessao); });
    } catch (...) {
        FinalizaComando(std::string());
        throw;
    }
    const std::string r = FinalizaComando(resposta);
    // The stored answer may belong to a sale or a cancellation; each decoder tests its own code,
    // so at most one of them acts. In a recovery the document is loaded here, and the interrupted
    // sale or cancellation method then decodes the same FResposta again.
    DecodificaRetorno6000();
    DecodificaRetorno7000();
    return r;
}

std::string TVIVaSAT::ConsultarSAT() {
    return Executar("ConsultarSAT",
                    [&] { return PelaResposta(OnConsultarSAT, [&] { return FSAT->ConsultarSAT(); }); });
}

std::string TVIVaSAT::ConsultarStatusOperacional() {
    const std::string r = Executar("ConsultarStatusOperacional", [&] {
        return PelaResposta(OnConsultaStatusOperacional, [&] { return FSAT->ConsultarStatusOperacional(); });
    });
    // Any other code leaves FStatus as the last successful query filled it.
    if (FResposta.codigoDeRetorno() == 10000) DecodificarStatus();
    return r;
}

std::string TVIVaSAT::DesbloquearSAT() {
    return Executar("DesbloquearSAT", [&] { return FSAT->DesbloquearSAT(); });
}

// Sends the sale held in FCFe. When the answer is 6000, the document returned by the device takes
// its place.
std::string TVIVaSAT::EnviarDadosVenda() { return EnviarDadosVenda(FCFe.GerarXML(true)); }

void TVIVaSAT::GravarEnvio(const std::string& xml, const std::string& sufixo, const char* texto) {
    if (!FConfigArquivos->SalvarEnvio) return;
    // The name carries the session number, so this has to run after IniciaComando, which is why
    // callers do it inside the function given to Executar. Session 42 gives the ending "-000042".
    const std::string nome = FConfigArquivos->PrefixoArqCFe + FormatDateTime("yyyymmddhhnnss", Agora()) +
                             "-" + Int64ComZeros(FnumeroSessao, 6);
    const std::string arquivo = CalcCFeNomeArq(FConfigArquivos->PastaEnvio(), nome, sufixo, ".xml");
    GravarArquivo(arquivo, xml);
    DoLog(std::string(texto) + arquivo);
}

std::string TVIVaSAT::EnviarDadosVenda(const std::string& dadosVenda) {
    std::string dados = Trim(dadosVenda);
    const std::string comando = "EnviarDadosVenda( " + dados + " )";
    if (dados.empty()) throw EVIVaSATErro("Parâmetro: \"dadosVenda\" não informado");
    dados = FormaUtf8(dados);
    const std::string r = Executar(comando, [&] {
        GravarEnvio(dados, "-env", "  Gravando XML Venda enviado: ");
        return PelaResposta(OnEnviarDadosVenda, dados, [&] { return FSAT->EnviarDadosVenda(dados); });
    });
    // Reads FResposta and not r: after a recovered session it holds the retrieved answer, while r
    // is still the first one.
    DecodificaRetorno6000();
    return r;
}

std::string TVIVaSAT::ExtrairLogs(std::stringstream& AStream) {
    const std::string r = Executar(
        "ExtrairLogs", [&] { return PelaResposta(OnExtrairLogs, [&] { return FSAT->ExtrairLogs(); }); });
    // The stream is replaced when the device delivered a log; on any other answer its content
    // stays as it was.
    if (FResposta.RetornoLst().size() > 5 && FResposta.codigoDeRetorno() == 15000) {
        const std::string bytes = Base64Decode(FResposta.RetornoLst()[5]);
        // str("") drops the old content, and clear() resets an end or error state from earlier
        // reading, with which the write would fail.
        AStream.str("");
        AStream.clear();
        AStream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return r;
}

void TVIVaSAT::ExtrairLogs(std::vector<std::string>& AStringList) {
    std::stringstream s;
    // The returned text is dropped here, so the outcome of the command has to be read from the
    // stored answer.
    ExtrairLogs(s);
    AStringList = DividirLinhas(TextoParaUtf8(s.str()));
}

void TVIVaSAT::ExtrairLogs(const std::string& NomeArquivo) {
    // The name is tested first, so a call without one does not start a device command.
    if (NomeArquivo.empty()) throw EVIVaSATErro("Nome para Arquivo de Log não especificado");
    std::vector<std::string> linhas;
    ExtrairLogs(linhas);
    std::string texto;
    // The lines are joined again with CR LF, the last one included, whatever line ends the device
    // used.
    for (const auto& l : linhas) texto += l + "\r\n";
    GravarArquivo(NomeArquivo, texto);
}

std::string TVIVaSAT::TesteFimAFim(const std::string& dadosVenda) {
    // The text goes out as given, with no trimming and no added declaration, and no event handler
    // can stand in for the model.
    const std::string r = Executar("TesteFimAFim(" + dadosVenda + " )", [&] {
        GravarEnvio(dadosVenda, "-teste-env", "  Gravando XML TesteFimAFim enviado: ");
        return FSAT->TesteFimAFim(dadosVenda);
    });
    if (FResposta.codigoDeRetorno() == 9000) {
        // The test answer has its document in field 5, one earlier than a sale. It replaces the
        // sale in FCFe, and the suffix "-teste" keeps its file apart from those of real sales.
        FCFe.SetXMLString(Base64Decode(CampoResposta(5)));
        if (FConfigArquivos->SalvarCFe) {
            const std::string arquivo =
                CalcCFeNomeArq(FConfigArquivos->PastaCFeVenda(), "", "-teste", ".xml");
            FCFe.SaveToFile(arquivo);
            DoLog("  Gravando XML TesteFimAFim recebido: " + arquivo);
        }
    }
    return r;
}

std::string TVIVaSAT::TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                             const std::string& novoCodigo) {
    return Executar(
        "TrocarCodigoDeAtivacao(" + MascararSegredo(codigoDeAtivacaoOuEmergencia) + ", " +
            std::to_string(opcao) + ", " + MascararSegredo(novoCodigo) + " )",
        [&] { return FSAT->TrocarCodigoDeAtivacao(codigoDeAtivacaoOuEmergencia, opcao, novoCodigo); });
}

// --- models, files, checks ---------------------------------------------

void TVIVaSAT::InicializaCFe(pcnCFe::TCFe* ACFe) {
    // Without an argument the component's own document is prepared.
    pcnCFe::TCFe& c = ACFe ? *ACFe : FCFe;
    c.Clear();
    c.ide.CNPJ = FConfig->ide_CNPJ;
    c.ide.tpAmb = FConfig->ide_tpAmb;
    c.ide.numeroCaixa = FConfig->ide_numeroCaixa;
    c.ide.signAC = signAC();
    c.ide.modelo = 59;
    c.Emit.CNPJ = FConfig->emit_CNPJ;
    c.Emit.IE = FConfig->emit_IE;
    c.Emit.IM = FConfig->emit_IM;
    c.Emit.cRegTrib = FConfig->emit_cRegTrib;
    c.Emit.cRegTribISSQN = FConfig->emit_cRegTribISSQN;
    c.Emit.indRatISSQN = FConfig->emit_indRatISSQN;
    // Inicializar fills this version from the device when none was configured, so a document
    // prepared before it may carry no valid version.
    c.infCFe.versaoDadosEnt = FConfig->infCFe_versaoDadosEnt;
}

void TVIVaSAT::CFe2CFeCanc() {
    FCFeCanc.Clear();
    FCFeCanc.infCFe.versao = FCFe.infCFe.versao;
    // The key to cancel is the ID of the sale with FPrefixoCFe, which Inicializar sets to "CFe",
    // in front.
    FCFeCanc.infCFe.chCanc = FPrefixoCFe + FCFe.infCFe.ID;
    FCFeCanc.infCFe.SetdEmi(FCFe.ide.dEmi());
    FCFeCanc.infCFe.SethEmi(FCFe.ide.hEmi());
    FCFeCanc.ide.CNPJ = FCFe.ide.CNPJ;
    FCFeCanc.ide.signAC = FCFe.ide.signAC;
    FCFeCanc.ide.numeroCaixa = FCFe.ide.numeroCaixa;
    FCFeCanc.Dest.CNPJCPF = FCFe.Dest.CNPJCPF;
}

bool TVIVaSAT::ValidarDadosVenda(std::string dadosVenda, std::string& msgErro) {
    FComandoLog = "ValidarDadosVenda( " + dadosVenda + " )";
    // Missing input throws, while a document that fails the schema gives false with the reason in
    // msgErro. The device is not used, so this works before Inicializar.
    if (FConfig->ArqSchema.empty()) throw EVIVaSATErro("Config.ArqSchema não informado");
    dadosVenda = Trim(dadosVenda);
    if (dadosVenda.empty()) throw EVIVaSATErro("Parâmetro: \"dadosVenda\" não informado");
    FSSL.SetSSLXmlSignLib(FConfig->XmlSignLib());
    // Emptied before the check, so a message from an earlier call does not stay beside a valid
    // result.
    msgErro.clear();
    return FSSL.Validar(dadosVenda, FConfig->ArqSchema, msgErro);
}

double TVIVaSAT::VerificarVersaoSAT(double VersaoLayout) {
    // The query refreshes FStatus. The code test after it is needed because a failed query would
    // leave the version of an earlier one there.
    ConsultarStatusOperacional();
    if (FResposta.codigoDeRetorno() != 10000)
        throw EVIVaSATErro("VerificarVersaoSAT: Erro ao ConsultarStatusOperacional");
    const double versao = VersaoDoStatus(FStatus.VER_LAYOUT);
    // Covers both a reported version of 0 and the -1 that stands for unreadable text.
    if (versao <= 0) throw EVIVaSATErro("VerificarVersaoSAT: Falha ao ler versão do SAT");
    // A device that reports 0.07 is refused when 0.08 is asked for; with 0 no minimum applies. The
    // result is the device's version, not the one asked for.
    if (VersaoLayout > 0 && versao < VersaoLayout)
        throw EVIVaSATErro("VerificarVersaoSAT: SAT não suporta a versão [" + VersaoComoTexto(VersaoLayout) +
                           "]");
    return versao;
}

std::string TVIVaSAT::NomePelaChave(const std::string& prefixo, const std::string& chave) {
    // The key came from the device (or an answer handler): only its digits
    // go into the name, and the file is written even when they are no
    // access key, so an authorised document is never lost over its name.
    const std::string digitos = ExtrairDigitos(chave);
    if (!DigitosDeTamanho(digitos, 44)) DoLog("  Chave do CF-e recebido inválida: [" + chave + "]");
    return prefixo + digitos;
}

std::string TVIVaSAT::CalcCFeNomeArq(const std::string& Pasta, std::string NomeArquivo,
                                     const std::string& Sufixo, const std::string& Extensao) {
    // The folder depends on the issuer and date in FCFe and is created if needed, so asking for a
    // name also touches the disk.
    const std::string pasta =
        GarantirPasta(FConfigArquivos->CalcPath(Pasta, FCFe.Emit.CNPJ, FCFe.ide.dEmi()));
    if (NomeArquivo.empty()) NomeArquivo = NomePelaChave(FConfigArquivos->PrefixoArqCFe, FCFe.infCFe.ID);
    return pasta + NomeArquivo + Sufixo + Extensao;
}

std::string TVIVaSAT::CalcCFeCancNomeArq(const std::string& Pasta, std::string NomeArquivo,
                                         const std::string& Sufixo, const std::string& Extensao) {
    const std::string pasta =
        GarantirPasta(FConfigArquivos->CalcPath(Pasta, FCFeCanc.Emit.CNPJ, FCFeCanc.ide.dEmi()));
    if (NomeArquivo.empty()) {
        // A cancellation not yet answered by the device has no ID of its own, so its file is named
        // after the key of the sale being cancelled.
        if (!FCFeCanc.infCFe.ID.empty())
            NomeArquivo = NomePelaChave(FConfigArquivos->PrefixoArqCFeCanc, FCFeCanc.infCFe.ID);
        else
            NomeArquivo = FConfigArquivos->PrefixoArqCFeCanc + ExtrairDigitos(FCFeCanc.infCFe.chCanc);
    }
    return pasta + NomeArquivo + Sufixo + Extensao;
}

// --- printing and e-mail -----------------------------------------------

void TVIVaSAT::ImprimirExtrato() {
    if (!FExtrato) throw EVIVaSATErro("Nenhum componente \"VIVaSATExtrato\" associado");
    // An empty ID is taken as no sale loaded, and the receipt component is not called.
    if (FCFe.infCFe.ID.empty()) throw EVIVaSATErro("Nenhum CFe carregado na memória");
    FExtrato->ImprimirExtrato(nullptr);
}

void TVIVaSAT::ImprimirExtratoResumido() {
    if (!FExtrato) throw EVIVaSATErro("Nenhum componente \"VIVaSATExtrato\" associado");
    if (FCFe.infCFe.ID.empty()) throw EVIVaSATErro("Nenhum CFe carregado na memória");
    FExtrato->ImprimirExtratoResumido(nullptr);
}

void TVIVaSAT::ImprimirExtratoCancelamento() {
    if (!FExtrato) throw EVIVaSATErro("Nenhum componente \"VIVaSATExtrato\" associado");
    // Either document is enough here: the cancellation itself or the sale it refers to.
    if (FCFeCanc.infCFe.ID.empty() && FCFe.infCFe.ID.empty())
        throw EVIVaSATErro("Nenhum CFeCanc ou CFe carregado na memória");
    FExtrato->ImprimirExtratoCancelamento(nullptr, nullptr);
}

void TVIVaSAT::EnviarEmail(const std::string& sPara, const std::string& sAssunto, const std::string& NomeArq,
                           const std::vector<std::string>* sMensagem, const std::vector<std::string>* sCC,
                           const std::vector<std::string>* Anexos, std::istream* StreamCFe) {
    if (!FMAIL) throw EVIVaSATErro("Componente VIVaMail não associado");
    // Removes the recipients, text and attachments of the previous message, which would otherwise
    // go out again with this one.
    FMAIL->Clear();
    FMAIL->AddAddress(sPara);
    FMAIL->Subject = sAssunto;
    if (sMensagem) {
        FMAIL->Body = *sMensagem;
        // The plain text version is the same message without its HTML tags, for readers that do
        // not show HTML.
        FMAIL->AltBody = DividirLinhas(RemoverTagsHTML(JuntarTexto(*sMensagem, "\r\n")));
    }
    // NomeArq names the streamed document and has no effect without a stream.
    if (StreamCFe) FMAIL->AddAttachment(*StreamCFe, NomeArq);
    if (Anexos)
        for (const auto& a : *Anexos) FMAIL->AddAttachment(a);
    if (sCC)
        for (const auto& c : *sCC) FMAIL->AddCC(c);
    FMAIL->Send();
}

void TVIVaSAT::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const std::vector<std::string>* sMensagem, const std::vector<std::string>* sCC,
                           const std::vector<std::string>* Anexos) {
    if (!FMAIL) throw EVIVaSATErro("Componente VIVaMail não associado");
    std::string xml = FCFe.XMLOriginal();
    // The XML as it was loaded is preferred, since a newly generated text may differ from what the
    // device signed.
    if (xml.empty()) xml = FCFe.GerarXML(false);
    // The stream lives in this function, which is enough because the call below sends the message
    // before it returns.
    std::istringstream stream(xml);
    const std::vector<std::string> anexos = Anexos ? *Anexos : std::vector<std::string>();
    EnviarEmail(sPara, sAssunto, "AD" + FCFe.infCFe.ID + ".xml", sMensagem, sCC, &anexos, &stream);
}

}  // namespace pdv
