/*
 * Gives the device models their common ground: every operation fails with an error that names the
 * operation and the model, and one library object serves all bindings. Inicializar and
 * DesInicializar only forward to the virtual LoadDLLFunctions and DescarregarDLL, so a derived
 * model changes start and stop by overriding those two. Entry points belong to the derived class,
 * which passes each one to CarregarFuncaoDLL to be filled in.
 */
#include "sat/viva_sat_class.h"

#include "platform/arquivos.h"
#include "sat/viva_sat_erro.h"

namespace pdv {

TVIVaSATClass::TVIVaSATClass(TVIVaComponent* AOwner)
    : TVIVaComponent(AOwner),
      fpModeloStr("Não Definido"),
      FDono(ExigirDonoSAT(AOwner, "Essa Classe deve ser instanciada por TVIVaSAT")) {}

// A virtual call here would no longer reach a derived override, so a class that overrides
// DescarregarDLL has to call its own version from its own destructor.
TVIVaSATClass::~TVIVaSATClass() { TVIVaSATClass::DescarregarDLL(); }

std::string TVIVaSATClass::ObterModeloStr() { return fpModeloStr; }

// ModeloStr goes through the virtual ObterModeloStr, so the message names the derived model. The
// throw is unconditional, which lets the operations below have no return statement.
void TVIVaSATClass::ErroNaoImplementado(const char* operacao) {
    throw EVIVaSATErro::CreateFmt("Procedure: %s \r\n não implementada para o SAT: %s", operacao,
                                  ModeloStr().c_str());
}

void TVIVaSATClass::LoadDLLFunctions() { ErroNaoImplementado("LoadDLLFunctions"); }

void TVIVaSATClass::DescarregarDLL() { FBiblioteca.Descarregar(); }

void TVIVaSATClass::CarregarFuncaoDLL(const std::string& funcao, void*& pontoDeEntrada) {
    // A bound entry point returns before NomeDLL is read, so a changed name has no effect on it
    // until the pointer is cleared.
    if (pontoDeEntrada) return;
    const std::string arquivo = FDono.NomeDLL();
    // A bare name is left to the system's library search.
    if (arquivo.find('/') != std::string::npos && !ArquivoExiste(arquivo))
        throw EVIVaSATErro("Arquivo não encontrado: " + arquivo);
    // A failed load and a failed lookup both end as a null pointer, so the caller sees the single
    // EVIVaSATErro below instead of EBibliotecaErro.
    try {
        if (!FBiblioteca.Carregada()) FBiblioteca.Carregar(arquivo);
        pontoDeEntrada = FBiblioteca.SimboloOpcional(funcao);
    } catch (const EBibliotecaErro&) {
        pontoDeEntrada = nullptr;
    }
    if (!pontoDeEntrada)
        throw EVIVaSATErro::CreateFmt("Erro ao carregar a função: %s na Biblioteca: %s", funcao.c_str(),
                                      arquivo.c_str());
}

void TVIVaSATClass::Inicializar() { LoadDLLFunctions(); }

void TVIVaSATClass::DesInicializar() { DescarregarDLL(); }

std::string TVIVaSATClass::AssociarAssinatura(const std::string&, const std::string&) {
    ErroNaoImplementado("AssociarAssinatura");
}
std::string TVIVaSATClass::AtivarSAT(int, const std::string&, int) { ErroNaoImplementado("AtivarSAT"); }
std::string TVIVaSATClass::AtualizarSoftwareSAT() { ErroNaoImplementado("AtualizarSoftwareSAT"); }
std::string TVIVaSATClass::BloquearSAT() { ErroNaoImplementado("BloquearSAT"); }
std::string TVIVaSATClass::CancelarUltimaVenda(const std::string&, const std::string&) {
    ErroNaoImplementado("CancelarUltimaVenda");
}
std::string TVIVaSATClass::ComunicarCertificadoICPBRASIL(const std::string&) {
    ErroNaoImplementado("ComunicarCertificadoICPBRASIL");
}
std::string TVIVaSATClass::ConfigurarInterfaceDeRede(const std::string&) {
    ErroNaoImplementado("ConfigurarInterfaceDeRede");
}
std::string TVIVaSATClass::ConsultarNumeroSessao(int) { ErroNaoImplementado("ConsultarNumeroSessao"); }
std::string TVIVaSATClass::ConsultarSAT() { ErroNaoImplementado("ConsultarSAT"); }
std::string TVIVaSATClass::ConsultarStatusOperacional() { ErroNaoImplementado("ConsultarStatusOperacional"); }
std::string TVIVaSATClass::DesbloquearSAT() { ErroNaoImplementado("DesbloquearSAT"); }
std::string TVIVaSATClass::EnviarDadosVenda(const std::string&) { ErroNaoImplementado("EnviarDadosVenda"); }
std::string TVIVaSATClass::ExtrairLogs() { ErroNaoImplementado("ExtrairLogs"); }
std::string TVIVaSATClass::TesteFimAFim(const std::string&) { ErroNaoImplementado("TesteFimAFim"); }
std::string TVIVaSATClass::TrocarCodigoDeAtivacao(const std::string&, int, const std::string&) {
    ErroNaoImplementado("TrocarCodigoDeAtivacao");
}

}  // namespace pdv
