/*
 * Carries out the device operations by calling function pointers taken from the maker's library.
 * Each operation follows the same path: Vincular supplies the entry point, the owner supplies the
 * activation code and session number, and TextoDaBiblioteca turns the answer into a string of our
 * own. LoadDLLFunctions binds everything in advance, but an operation also works without it
 * because it binds its own export on demand. DescarregarDLL returns the object to the unbound
 * state, from which the next call loads the library again.
 */
#include "sat/viva_sat_dinamico.h"

#include "platform/texto.h"

namespace pdv {

namespace {

// The library's text is copied at once (it stays the library's); a null
// pointer is an empty answer. Its bytes are in the system code page.
std::string TextoDaBiblioteca(const char* resposta) {
    // The null test has to come first, as a std::string cannot be built from a null pointer. The
    // conversion is always from Windows-1252 and does not consult the configured PaginaDeCodigo.
    return resposta ? Win1252ParaUtf8(resposta) : std::string();
}

}  // namespace

// The base constructor has already set its placeholder name; this replaces it, and the inherited
// ObterModeloStr then returns the new one.
TVIVaSATDinamico::TVIVaSATDinamico(TVIVaComponent* AOwner, const char* modeloStr) : TVIVaSATClass(AOwner) {
    fpModeloStr = modeloStr;
}

// The base destructor cannot reach this class's override, so the release that also clears the
// entry points is called here. The base destructor then makes its own release call.
TVIVaSATDinamico::~TVIVaSATDinamico() { TVIVaSATDinamico::DescarregarDLL(); }

// CarregarFuncaoDLL leaves a bound entry point as it is.
template <class F>
F TVIVaSATDinamico::Vincular(const char* funcao, F& campo) {
    // CarregarFuncaoDLL handles untyped pointers only, so the typed field travels through a void*
    // and back. If binding raises, the assignment below is not reached and the field keeps its
    // null.
    void* p = reinterpret_cast<void*>(campo);
    CarregarFuncaoDLL(funcao, p);
    campo = reinterpret_cast<F>(p);
    return campo;
}

// Binding everything here makes a library that lacks one export fail at Inicializar instead of at
// the first use of that operation.
void TVIVaSATDinamico::LoadDLLFunctions() {
    // The casts in Vincular check nothing: the export name and the field's type must agree with
    // the library's real signature. Several fields share a type, such as those of BloquearSAT and
    // DesbloquearSAT, so the compiler would accept a swapped pair.
    Vincular("AssociarAssinatura", xSAT_AssociarAssinatura);
    Vincular("AtivarSAT", xSAT_AtivarSAT);
    Vincular("AtualizarSoftwareSAT", xSAT_AtualizarSoftwareSAT);
    Vincular("BloquearSAT", xSAT_BloquearSAT);
    Vincular("CancelarUltimaVenda", xSAT_CancelarUltimaVenda);
    Vincular("ComunicarCertificadoICPBRASIL", xSAT_ComunicarCertificadoICPBRASIL);
    Vincular("ConfigurarInterfaceDeRede", xSAT_ConfigurarInterfaceDeRede);
    Vincular("ConsultarNumeroSessao", xSAT_ConsultarNumeroSessao);
    Vincular("ConsultarSAT", xSAT_ConsultarSAT);
    Vincular("ConsultarStatusOperacional", xSAT_ConsultarStatusOperacional);
    Vincular("DesbloquearSAT", xSAT_DesbloquearSAT);
    Vincular("EnviarDadosVenda", xSAT_EnviarDadosVenda);
    Vincular("ExtrairLogs", xSAT_ExtrairLogs);
    Vincular("TesteFimAFim", xSAT_TesteFimAFim);
    Vincular("TrocarCodigoDeAtivacao", xSAT_TrocarCodigoDeAtivacao);
}

void TVIVaSATDinamico::DescarregarDLL() {
    TVIVaSATClass::DescarregarDLL();
    // After the release these addresses may no longer be mapped. Null makes Vincular look the
    // export up again; an old value would be taken as bound and called. A new entry point needs
    // its line here too.
    xSAT_AssociarAssinatura = nullptr;
    xSAT_AtivarSAT = nullptr;
    xSAT_AtualizarSoftwareSAT = nullptr;
    xSAT_BloquearSAT = nullptr;
    xSAT_CancelarUltimaVenda = nullptr;
    xSAT_ComunicarCertificadoICPBRASIL = nullptr;
    xSAT_ConfigurarInterfaceDeRede = nullptr;
    xSAT_ConsultarNumeroSessao = nullptr;
    xSAT_ConsultarSAT = nullptr;
    xSAT_ConsultarStatusOperacional = nullptr;
    xSAT_DesbloquearSAT = nullptr;
    xSAT_EnviarDadosVenda = nullptr;
    xSAT_ExtrairLogs = nullptr;
    xSAT_TesteFimAFim = nullptr;
    xSAT_TrocarCodigoDeAtivacao = nullptr;
}

// Each operation reads the activation code once (it asks the application),
// then the session number, and passes its texts as the bytes they are.

std::string TVIVaSATDinamico::AssociarAssinatura(const std::string& CNPJvalue,
                                                 const std::string& assinaturaCNPJs) {
    // Binding comes first in each operation, so a missing library or export raises before the
    // application is asked for its activation code.
    const auto f = Vincular("AssociarAssinatura", xSAT_AssociarAssinatura);
    // The local string keeps the characters behind c_str() alive until the library has returned
    // and its answer has been copied.
    const std::string codigo = Dono().codigoDeAtivacao();
    return TextoDaBiblioteca(
        f(Dono().numeroSessao(), codigo.c_str(), CNPJvalue.c_str(), assinaturaCNPJs.c_str()));
}

std::string TVIVaSATDinamico::AtivarSAT(int subComando, const std::string& CNPJ, int cUF) {
    const auto f = Vincular("AtivarSAT", xSAT_AtivarSAT);
    const std::string codigo = Dono().codigoDeAtivacao();
    // Here the subcommand goes before the activation code, unlike in the other operations, where
    // the code directly follows the session number.
    return TextoDaBiblioteca(f(Dono().numeroSessao(), subComando, codigo.c_str(), CNPJ.c_str(), cUF));
}

std::string TVIVaSATDinamico::AtualizarSoftwareSAT() {
    const auto f = Vincular("AtualizarSoftwareSAT", xSAT_AtualizarSoftwareSAT);
    const std::string codigo = Dono().codigoDeAtivacao();
    return TextoDaBiblioteca(f(Dono().numeroSessao(), codigo.c_str()));
}

std::string TVIVaSATDinamico::BloquearSAT() {
    const auto f = Vincular("BloquearSAT", xSAT_BloquearSAT);
    const std::string codigo = Dono().codigoDeAtivacao();
    return TextoDaBiblioteca(f(Dono().numeroSessao(), codigo.c_str()));
}

std::string TVIVaSATDinamico::CancelarUltimaVenda(const std::string& chave,
                                                  const std::string& dadosCancelamento) {
    const auto f = Vincular("CancelarUltimaVenda", xSAT_CancelarUltimaVenda);
    const std::string codigo = Dono().codigoDeAtivacao();
    return TextoDaBiblioteca(
        f(Dono().numeroSessao(), codigo.c_str(), chave.c_str(), dadosCancelamento.c_str()));
}

std::string TVIVaSATDinamico::ComunicarCertificadoICPBRASIL(const std::string& certificado) {
    const auto f = Vincular("ComunicarCertificadoICPBRASIL", xSAT_ComunicarCertificadoICPBRASIL);
    const std::string codigo = Dono().codigoDeAtivacao();
    return TextoDaBiblioteca(f(Dono().numeroSessao(), codigo.c_str(), certificado.c_str()));
}

std::string TVIVaSATDinamico::ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao) {
    const auto f = Vincular("ConfigurarInterfaceDeRede", xSAT_ConfigurarInterfaceDeRede);
    const std::string codigo = Dono().codigoDeAtivacao();
    return TextoDaBiblioteca(f(Dono().numeroSessao(), codigo.c_str(), dadosConfiguracao.c_str()));
}

// Two session numbers are sent: the current command's first, the one being asked about last.
// Asking about 1000 during session 1001 calls f(1001, codigo, 1000).
std::string TVIVaSATDinamico::ConsultarNumeroSessao(int cNumeroDeSessao) {
    const auto f = Vincular("ConsultarNumeroSessao", xSAT_ConsultarNumeroSessao);
    const std::string codigo = Dono().codigoDeAtivacao();
    return TextoDaBiblioteca(f(Dono().numeroSessao(), codigo.c_str(), cNumeroDeSessao));
}

std::string TVIVaSATDinamico::ConsultarSAT() {
    // The one operation that sends no activation code, so the application is not asked for it.
    const auto f = Vincular("ConsultarSAT", xSAT_ConsultarSAT);
    return TextoDaBiblioteca(f(Dono().numeroSessao()));
}

std::string TVIVaSATDinamico::ConsultarStatusOperacional() {
    const auto f = Vincular("ConsultarStatusOperacional", xSAT_ConsultarStatusOperacional);
    const std::string codigo = Dono().codigoDeAtivacao();
    return TextoDaBiblioteca(f(Dono().numeroSessao(), codigo.c_str()));
}

std::string TVIVaSATDinamico::DesbloquearSAT() {
    const auto f = Vincular("DesbloquearSAT", xSAT_DesbloquearSAT);
    const std::string codigo = Dono().codigoDeAtivacao();
    return TextoDaBiblioteca(f(Dono().numeroSessao(), codigo.c_str()));
}

// The text is passed as a zero-terminated string, so a zero byte inside dadosVenda would end it
// early for the library.
std::string TVIVaSATDinamico::EnviarDadosVenda(const std::string& dadosVenda) {
    const auto f = Vincular("EnviarDadosVenda", xSAT_EnviarDadosVenda);
    const std::string codigo = Dono().codigoDeAtivacao();
    return TextoDaBiblioteca(f(Dono().numeroSessao(), codigo.c_str(), dadosVenda.c_str()));
}

std::string TVIVaSATDinamico::ExtrairLogs() {
    const auto f = Vincular("ExtrairLogs", xSAT_ExtrairLogs);
    const std::string codigo = Dono().codigoDeAtivacao();
    return TextoDaBiblioteca(f(Dono().numeroSessao(), codigo.c_str()));
}

std::string TVIVaSATDinamico::TesteFimAFim(const std::string& dadosVenda) {
    const auto f = Vincular("TesteFimAFim", xSAT_TesteFimAFim);
    const std::string codigo = Dono().codigoDeAtivacao();
    return TextoDaBiblioteca(f(Dono().numeroSessao(), codigo.c_str(), dadosVenda.c_str()));
}

std::string TVIVaSATDinamico::TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia,
                                                     int opcao, const std::string& novoCodigo) {
    const auto f = Vincular("TrocarCodigoDeAtivacao", xSAT_TrocarCodigoDeAtivacao);
    // The owner is asked for its code only when the argument is empty; a code that was passed in
    // is sent unchanged.
    const std::string codigo =
        codigoDeAtivacaoOuEmergencia.empty() ? Dono().codigoDeAtivacao() : codigoDeAtivacaoOuEmergencia;
    // The new code goes twice: as the new code and as its confirmation.
    return TextoDaBiblioteca(
        f(Dono().numeroSessao(), codigo.c_str(), opcao, novoCodigo.c_str(), novoCodigo.c_str()));
}

// The two final classes differ only in the model name they pass up; binding and calls are
// inherited unchanged.
TVIVaSATDinamico_cdecl::TVIVaSATDinamico_cdecl(TVIVaComponent* AOwner)
    : TVIVaSATDinamico(AOwner, "Emulador_SAT_Dinamico_cdecl") {}

TVIVaSATDinamico_stdcall::TVIVaSATDinamico_stdcall(TVIVaComponent* AOwner)
    : TVIVaSATDinamico(AOwner, "Emulador_SAT_Dinamico") {}

}  // namespace pdv
