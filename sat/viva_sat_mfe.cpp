/*
 * Drives an MF-e by turning each SAT operation into a named Integrador command with text
 * parameters. These operations go through Comando, which fills the shared Integrador, sends it and
 * returns the answer unparsed. The VFP-e messages go through OperacaoVFPe instead, which opens and
 * closes the SAT component's command cycle around a typed call. While the object lives, its own
 * session and log handlers sit in the Integrador; the destructor puts the earlier ones back unless
 * the Integrador was destroyed first.
 */
#include "sat/viva_sat_mfe.h"

#include "platform/texto.h"
#include "sat/viva_sat.h"
#include "sat/viva_sat_erro.h"

namespace pdv {

namespace {

constexpr const char* kSemIntegrador = "Componente VIVaIntegrador não atribuido a VIVaSAT";

// Runs in the constructor's initializer list, because FSATDono is a reference and must be bound to
// a real TVIVaSAT before the body starts.
TVIVaSAT& ExigirSAT(TVIVaComponent* AOwner) {
    auto* sat = dynamic_cast<TVIVaSAT*>(AOwner);
    if (!sat) throw EVIVaSATErro("Essa Classe deve ser instanciada por TVIVaSAT");
    return *sat;
}

// Keeps only 0 to 9, so punctuation and letter prefixes disappear: "CFe35-1" becomes "351".
std::string Digitos(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

}  // namespace

// Works in three passes: "<a>", a line break, two blanks and "<b>" become "<a>  <b>", then "<a>
// <b>", then "<a><b>". Runs of blanks inside element text shrink to one as well, and tabs are
// kept.
std::string CompactarXMLEmCDATA(const std::string& xml, const std::string& final) {
    std::string t;
    t.reserve(xml.size());
    for (char c : xml)
        if (c != '\r' && c != '\n') t += c;
    std::string r;
    r.reserve(t.size());
    for (char c : t)
        if (!(c == ' ' && !r.empty() && r.back() == ' ')) r += c;
    // Has to follow the collapsing pass, since the pattern matches exactly one blank between two
    // tags.
    r = SubstituirTexto(r, "> <", "><");
    return "<![CDATA[" + r + final + "]]>";
}

TVIVaSATMFe_integrador_XML::TVIVaSATMFe_integrador_XML(TVIVaComponent* AOwner)
    : TVIVaSATClass(AOwner), FSATDono(ExigirSAT(AOwner)) {
    FIntegrador = FSATDono.Integrador();
    // Thrown before any handler is replaced, so a failed construction leaves the Integrador's
    // handlers as they were.
    if (!FIntegrador) throw EVIVaSATErro(kSemIntegrador);
    // Asks for the notice that lets TratarNotificacao clear FIntegrador when the Integrador is
    // destroyed first.
    FreeNotification(FIntegrador);
    // The old handlers are saved before being replaced: the session lambda falls back on one of
    // them and the destructor restores both.
    FOldOnGetNumeroSessao = FIntegrador->OnGetNumeroSessao;
    FOldOnGravarLog = FIntegrador->OnGravarLog;
    // The SAT session only while a SAT command runs: a VFP-e message the
    // application sends straight through the Integrador must not reuse the
    // last command's number (a late answer to it would be taken for its own).
    FIntegrador->OnGetNumeroSessao = [this](int& NumeroSessao) {
        if (FSATDono.AguardandoResposta())
            NumeroSessao = FSATDono.numeroSessao();
        else if (FOldOnGetNumeroSessao)
            FOldOnGetNumeroSessao(NumeroSessao);
    };
    // Log lines go to the SAT component alone; the handler saved in FOldOnGravarLog is not called
    // while this one is in place.
    FIntegrador->OnGravarLog = [this](const std::string& ALogLine, bool& Tratado) {
        FSATDono.DoLog(ALogLine);
        Tratado = true;
    };
    fpModeloStr = "MFe_Integrador_XML";
}

TVIVaSATMFe_integrador_XML::~TVIVaSATMFe_integrador_XML() {
    if (!FIntegrador) return;
    // Both lambdas capture this, so they must leave the Integrador before the object is gone.
    // Whatever handlers are set at this moment are overwritten by the saved ones.
    FIntegrador->OnGetNumeroSessao = FOldOnGetNumeroSessao;
    FIntegrador->OnGravarLog = FOldOnGravarLog;
    RemoveFreeNotification(FIntegrador);
}

void TVIVaSATMFe_integrador_XML::TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) {
    TVIVaSATClass::TratarNotificacao(AComponent, Operation);
    // Destroyed first: nothing is given back to it.
    if (Operation == opRemove && FIntegrador && AComponent == static_cast<TVIVaComponent*>(FIntegrador))
        FIntegrador = nullptr;
}

// Commands get the Integrador through this check, because the pointer can become null after
// construction.
TVIVaIntegrador& TVIVaSATMFe_integrador_XML::ExigirIntegrador() {
    if (!FIntegrador) throw EVIVaSATErro(kSemIntegrador);
    return *FIntegrador;
}

// The Integrador is cleared before it is filled because successive commands share it. The
// parameter list lives only until the calling statement ends, so it is consumed here and must not
// be stored.
std::string TVIVaSATMFe_integrador_XML::Comando(const char* metodo, TParametros parametros) {
    TVIVaIntegrador& i = ExigirIntegrador();
    i.Clear();
    i.NomeComponente = "MF-e";
    i.NomeMetodo = metodo;
    for (const auto& [nome, valor] : parametros) i.DefinirParametro(nome, valor);
    return i.Enviar(true);
}

std::string TVIVaSATMFe_integrador_XML::AssociarAssinatura(const std::string& CNPJvalue,
                                                           const std::string& assinaturaCNPJs) {
    const std::string codigo = Dono().codigoDeAtivacao();
    return Comando("AssociarAssinatura", {{"codigoDeAtivacao", codigo},
                                          {"cnpjValue", Digitos(CNPJvalue)},
                                          {"assinaturaCNPJs", assinaturaCNPJs}});
}

// The command name sent is "AtivarMFe", not the method's own name; numbers travel as decimal text
// and the CNPJ as digits only.
std::string TVIVaSATMFe_integrador_XML::AtivarSAT(int subComando, const std::string& CNPJ, int cUF) {
    const std::string codigo = Dono().codigoDeAtivacao();
    return Comando("AtivarMFe", {{"subComando", std::to_string(subComando)},
                                 {"codigoDeAtivacao", codigo},
                                 {"CNPJ", Digitos(CNPJ)},
                                 {"cUF", std::to_string(cUF)}});
}

std::string TVIVaSATMFe_integrador_XML::AtualizarSoftwareSAT() {
    return Comando("AtualizarSoftwareMFe", {{"codigoDeAtivacao", Dono().codigoDeAtivacao()}});
}

std::string TVIVaSATMFe_integrador_XML::BloquearSAT() {
    return Comando("BloquearMFe", {{"codigoDeAtivacao", Dono().codigoDeAtivacao()}});
}

std::string TVIVaSATMFe_integrador_XML::CancelarUltimaVenda(const std::string& chave,
                                                            const std::string& dadosCancelamento) {
    const std::string codigo = Dono().codigoDeAtivacao();
    // The key is reduced to its digits, so a "CFe" prefix is not sent, and the XML is compacted
    // into a CDATA section.
    return Comando("CancelarUltimaVenda", {{"codigoDeAtivacao", codigo},
                                           {"chave", Digitos(chave)},
                                           {"dadosCancelamento", CompactarXMLEmCDATA(dadosCancelamento)}});
}

std::string TVIVaSATMFe_integrador_XML::ComunicarCertificadoICPBRASIL(const std::string& certificado) {
    const std::string codigo = Dono().codigoDeAtivacao();
    return Comando("ComunicarCertificadoICPBRASIL",
                   {{"codigoDeAtivacao", codigo}, {"certificado", certificado}});
}

std::string TVIVaSATMFe_integrador_XML::ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao) {
    const std::string codigo = Dono().codigoDeAtivacao();
    // The "|||" ends up inside the CDATA section, right after the XML and before "]]>".
    return Comando(
        "ConfigurarInterfaceDeRedeMFE",
        {{"codigoDeAtivacao", codigo}, {"dadosConfiguracao", CompactarXMLEmCDATA(dadosConfiguracao, "|||")}});
}

std::string TVIVaSATMFe_integrador_XML::ConsultarNumeroSessao(int cNumeroDeSessao) {
    const std::string codigo = Dono().codigoDeAtivacao();
    return Comando("ConsultarNumeroSessao",
                   {{"codigoDeAtivacao", codigo}, {"cNumeroDeSessao", std::to_string(cNumeroDeSessao)}});
}

// The one SAT operation here that sends no parameters, not even the activation code.
std::string TVIVaSATMFe_integrador_XML::ConsultarSAT() { return Comando("ConsultarMFe", {}); }

std::string TVIVaSATMFe_integrador_XML::ConsultarStatusOperacional() {
    return Comando("ConsultarStatusOperacional", {{"codigoDeAtivacao", Dono().codigoDeAtivacao()}});
}

std::string TVIVaSATMFe_integrador_XML::DesbloquearSAT() {
    return Comando("DesbloquearMFe", {{"codigoDeAtivacao", Dono().codigoDeAtivacao()}});
}

std::string TVIVaSATMFe_integrador_XML::EnviarDadosVenda(const std::string& dadosVenda) {
    const std::string codigo = Dono().codigoDeAtivacao();
    // nrDocumento carries the same session number that the OnGetNumeroSessao handler gives the
    // Integrador while a SAT command is waiting.
    return Comando("EnviarDadosVenda", {{"codigoDeAtivacao", codigo},
                                        {"dadosVenda", CompactarXMLEmCDATA(dadosVenda)},
                                        {"nrDocumento", std::to_string(Dono().numeroSessao())}});
}

std::string TVIVaSATMFe_integrador_XML::ExtrairLogs() {
    return Comando("ExtrairLogs", {{"codigoDeAtivacao", Dono().codigoDeAtivacao()}});
}

std::string TVIVaSATMFe_integrador_XML::TesteFimAFim(const std::string& dadosVenda) {
    const std::string codigo = Dono().codigoDeAtivacao();
    return Comando("TesteFimAFim",
                   {{"codigoDeAtivacao", codigo}, {"dadosVenda", CompactarXMLEmCDATA(dadosVenda)}});
}

std::string TVIVaSATMFe_integrador_XML::TrocarCodigoDeAtivacao(
    const std::string& codigoDeAtivacaoOuEmergencia, int opcao, const std::string& novoCodigo) {
    // The fallback is chosen only for an empty code; a given one, activation or emergency, is sent
    // unchanged together with opcao.
    const std::string codigo =
        codigoDeAtivacaoOuEmergencia.empty() ? Dono().codigoDeAtivacao() : codigoDeAtivacaoOuEmergencia;
    // The new code is sent as its own confirmation, so the two fields match in every request and a
    // mistyped code must be caught by the caller.
    return Comando("TrocarCodigoDeAtivacao", {{"codigoDeAtivacao", codigo},
                                              {"opcao", std::to_string(opcao)},
                                              {"novoCodigo", novoCodigo},
                                              {"confNovoCodigo", novoCodigo}});
}

// Runs one VFP-e call as a SAT command: log the name, open the cycle, call the Integrador, close
// the cycle with the answer's XML. The template is defined here because its four users are in this
// file.
template <class Resposta, class Chamada>
std::unique_ptr<Resposta> TVIVaSATMFe_integrador_XML::OperacaoVFPe(const char* nome, Chamada chamada) {
    FSATDono.DoLog(nome);
    // Stays outside the try block: when the start is refused, FinalizaComando must not close the
    // command that is still waiting.
    FSATDono.IniciaComando();
    std::unique_ptr<Resposta> resposta;
    try {
        // ExigirIntegrador is called inside the try block, so a missing Integrador also closes the
        // cycle just opened.
        resposta = chamada(ExigirIntegrador());
    } catch (...) {
        // Ends the cycle with an empty answer before rethrowing; otherwise the SAT component would
        // go on waiting for this command.
        FSATDono.FinalizaComando(std::string());
        throw;
    }
    // A null answer is not an error here: it closes the cycle with empty text and the caller
    // receives null.
    FSATDono.FinalizaComando(resposta ? resposta->XML() : std::string());
    return resposta;
}

std::unique_ptr<TRespostaPagamento> TVIVaSATMFe_integrador_XML::EnviarPagamento(TEnviarPagamento& Pagamento) {
    // The lambda captures by reference, which holds because OperacaoVFPe calls it before returning
    // and does not keep it.
    return OperacaoVFPe<TRespostaPagamento>("EnviarPagamento",
                                            [&](TVIVaIntegrador& i) { return i.EnviarPagamento(Pagamento); });
}

std::unique_ptr<TRespostaStatusPagamento> TVIVaSATMFe_integrador_XML::EnviarStatusPagamento(
    TStatusPagamento& StatusPagamento) {
    return OperacaoVFPe<TRespostaStatusPagamento>("EnviarStatusPagamento", [&](TVIVaIntegrador& i) {
        return i.EnviarStatusPagamento(StatusPagamento);
    });
}

std::unique_ptr<TRespostaVerificarStatusValidador> TVIVaSATMFe_integrador_XML::VerificarStatusValidador(
    TVerificarStatusValidador& AVerificarStatusValidador) {
    return OperacaoVFPe<TRespostaVerificarStatusValidador>(
        "VerificarStatusValidador",
        [&](TVIVaIntegrador& i) { return i.VerificarStatusValidador(AVerificarStatusValidador); });
}

std::unique_ptr<TRetornoRespostaFiscal> TVIVaSATMFe_integrador_XML::RespostaFiscal(
    TRespostaFiscal& ARespostaFiscal) {
    return OperacaoVFPe<TRetornoRespostaFiscal>(
        "RespostaFiscal", [&](TVIVaIntegrador& i) { return i.RespostaFiscal(ARespostaFiscal); });
}

}  // namespace pdv
