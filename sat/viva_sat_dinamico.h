// The SAT models that drive the device through its maker's shared library:
// fifteen exports, each returning a zero-terminated text that the library
// owns. Linux on x86-64 has one calling convention, so the cdecl and stdcall
// models make the same calls; both stay, with their names, because stored
// configurations and the screens name them.
#pragma once

#include <cstdint>
#include <string>

#include "sat/viva_sat_class.h"

namespace pdv {

// What the two library models share: the entry points, their binding and the
// calls.
class TVIVaSATDinamico : public TVIVaSATClass {
  public:
    ~TVIVaSATDinamico() override;

    // Binds the fifteen exports in their fixed order; the first failure
    // raises and leaves the later entry points unbound.
    void LoadDLLFunctions() override;
    // Releases the library and forgets every entry point.
    void DescarregarDLL() override;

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

  protected:
    TVIVaSATDinamico(TVIVaComponent* AOwner, const char* modeloStr);

  private:
    using TTexto = const char*;
    using TSessao = const char* (*)(int32_t);
    using TSessaoCodigo = const char* (*)(int32_t, TTexto);
    using TSessaoCodigoTexto = const char* (*)(int32_t, TTexto, TTexto);
    using TSessaoCodigoTextoTexto = const char* (*)(int32_t, TTexto, TTexto, TTexto);
    using TAtivar = const char* (*)(int32_t, int32_t, TTexto, TTexto, int32_t);
    using TSessaoCodigoInteiro = const char* (*)(int32_t, TTexto, int32_t);
    using TTrocarCodigo = const char* (*)(int32_t, TTexto, int32_t, TTexto, TTexto);

    // The entry point, bound first when it is not yet.
    template <class F>
    F Vincular(const char* funcao, F& campo);

    TSessaoCodigoTextoTexto xSAT_AssociarAssinatura = nullptr;
    TAtivar xSAT_AtivarSAT = nullptr;
    TSessaoCodigo xSAT_AtualizarSoftwareSAT = nullptr;
    TSessaoCodigo xSAT_BloquearSAT = nullptr;
    TSessaoCodigoTextoTexto xSAT_CancelarUltimaVenda = nullptr;
    TSessaoCodigoTexto xSAT_ComunicarCertificadoICPBRASIL = nullptr;
    TSessaoCodigoTexto xSAT_ConfigurarInterfaceDeRede = nullptr;
    TSessaoCodigoInteiro xSAT_ConsultarNumeroSessao = nullptr;
    TSessao xSAT_ConsultarSAT = nullptr;
    TSessaoCodigo xSAT_ConsultarStatusOperacional = nullptr;
    TSessaoCodigo xSAT_DesbloquearSAT = nullptr;
    TSessaoCodigoTexto xSAT_EnviarDadosVenda = nullptr;
    TSessaoCodigo xSAT_ExtrairLogs = nullptr;
    TSessaoCodigoTexto xSAT_TesteFimAFim = nullptr;
    TTrocarCodigo xSAT_TrocarCodigoDeAtivacao = nullptr;
};

class TVIVaSATDinamico_cdecl : public TVIVaSATDinamico {
  public:
    // "Emulador_SAT_Dinamico_cdecl".
    explicit TVIVaSATDinamico_cdecl(TVIVaComponent* AOwner);
};

class TVIVaSATDinamico_stdcall : public TVIVaSATDinamico {
  public:
    // "Emulador_SAT_Dinamico".
    explicit TVIVaSATDinamico_stdcall(TVIVaComponent* AOwner);
};

}  // namespace pdv
