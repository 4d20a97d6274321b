// The base of the SAT device models: the fifteen device operations and the
// library handling as virtual operations. By itself it performs no command
// (the model of satNenhum): every operation raises "not implemented".
#pragma once

#include <string>

#include "platform/biblioteca.h"
#include "platform/componente.h"
#include "sat/viva_sat_dono.h"

namespace pdv {

class TVIVaSATClass : public TVIVaComponent {
  public:
    // The owner must be the SAT component.
    explicit TVIVaSATClass(TVIVaComponent* AOwner);
    ~TVIVaSATClass() override;

    std::string ModeloStr() { return ObterModeloStr(); }

    virtual std::string ObterModeloStr();
    virtual void LoadDLLFunctions();
    // Releases the library this object loaded, if any.
    virtual void DescarregarDLL();
    // Binds one export of the library named by the owner's NomeDLL into
    // `pontoDeEntrada` (nothing when it is already bound); the library is
    // loaded at the first binding and kept until DescarregarDLL.
    virtual void CarregarFuncaoDLL(const std::string& funcao, void*& pontoDeEntrada);
    virtual void Inicializar();
    virtual void DesInicializar();

    // The device operations; each returns the device's answer text.
    virtual std::string AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs);
    virtual std::string AtivarSAT(int subComando, const std::string& CNPJ, int cUF);
    virtual std::string AtualizarSoftwareSAT();
    virtual std::string BloquearSAT();
    virtual std::string CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento);
    virtual std::string ComunicarCertificadoICPBRASIL(const std::string& certificado);
    virtual std::string ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao);
    virtual std::string ConsultarNumeroSessao(int cNumeroDeSessao);
    virtual std::string ConsultarSAT();
    virtual std::string ConsultarStatusOperacional();
    virtual std::string DesbloquearSAT();
    virtual std::string EnviarDadosVenda(const std::string& dadosVenda);
    virtual std::string ExtrairLogs();
    virtual std::string TesteFimAFim(const std::string& dadosVenda);
    virtual std::string TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                               const std::string& novoCodigo);

  protected:
    IVIVaSATDono& Dono() const { return FDono; }
    [[noreturn]] void ErroNaoImplementado(const char* operacao);

    std::string fpModeloStr;

  private:
    IVIVaSATDono& FDono;
    TBiblioteca FBiblioteca;
};

}  // namespace pdv
