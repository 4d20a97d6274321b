// The SAT model of the MF-e (Modelo mfe_Integrador_XML): each SAT operation
// is one Integrador command of the component "MF-e", whose answer is the
// device's return string; the VFP-e messages run inside the SAT component's
// command cycle.
#pragma once

#include <memory>
#include <string>

#include "sat/viva_integrador.h"
#include "sat/viva_sat_class.h"

namespace pdv {

class TVIVaSAT;

class TVIVaSATMFe_integrador_XML : public TVIVaSATClass {
  public:
    // The owner must be the SAT component, with its Integrador linked. The
    // Integrador's session and log handlers are taken over until destruction.
    explicit TVIVaSATMFe_integrador_XML(TVIVaComponent* AOwner);
    ~TVIVaSATMFe_integrador_XML() override;

    // No library is involved.
    void LoadDLLFunctions() override {}
    void DescarregarDLL() override {}

    std::string AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs) override;
    std::string AtivarSAT(int subComando, const std::string& CNPJ, int cUF) override;
    std::string AtualizarSoftwareSAT() override;
    std::string BloquearSAT() override;
    std::string CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento) override;
    std::string ComunicarCertificadoICPBRASIL(const std::string& certificado) override;
    std::string ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao) override;
    std::string ConsultarNumeroSessao(int cNumeroDeSessao) override;
    std::string ConsultarSAT() override;
    std::string ConsultarStatusOperacional() override;
    std::string DesbloquearSAT() override;
    std::string EnviarDadosVenda(const std::string& dadosVenda) override;
    std::string ExtrairLogs() override;
    std::string TesteFimAFim(const std::string& dadosVenda) override;
    // An empty code sends the application's activation code.
    std::string TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                       const std::string& novoCodigo) override;

    // The VFP-e messages as SAT commands: refused while another command
    // waits, logged and answered through the SAT component.
    std::unique_ptr<TRespostaPagamento> EnviarPagamento(TEnviarPagamento& Pagamento);
    std::unique_ptr<TRespostaStatusPagamento> EnviarStatusPagamento(TStatusPagamento& StatusPagamento);
    std::unique_ptr<TRespostaVerificarStatusValidador> VerificarStatusValidador(
        TVerificarStatusValidador& AVerificarStatusValidador);
    std::unique_ptr<TRetornoRespostaFiscal> RespostaFiscal(TRespostaFiscal& ARespostaFiscal);

    // The Integrador in use; null once it was destroyed.
    TVIVaIntegrador* Integrador() const { return FIntegrador; }

  protected:
    void TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) override;

  private:
    using TParametros = std::initializer_list<std::pair<const char*, std::string>>;
    std::string Comando(const char* metodo, TParametros parametros);
    TVIVaIntegrador& ExigirIntegrador();
    template <class Resposta, class Chamada>
    std::unique_ptr<Resposta> OperacaoVFPe(const char* nome, Chamada chamada);

    TVIVaSAT& FSATDono;
    TVIVaIntegrador* FIntegrador = nullptr;
    TVIVaIntegradorGetNumeroSessao FOldOnGetNumeroSessao;
    TVIVaGravarLog FOldOnGravarLog;
};

// XML for a CDATA parameter: line breaks removed, blanks collapsed, "> <"
// joined, wrapped in "<![CDATA[" ... `final` + "]]>".
std::string CompactarXMLEmCDATA(const std::string& xml, const std::string& final = "");

}  // namespace pdv
