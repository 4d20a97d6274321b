// The tax-rate register: the list (TfrmIBPTManutencao, "Manutençã da tabela
// IBPT") over TB_IBPT with its "Atualizar Tabela" action, and the edit
// form's key rule and CEST search (TfrmIBPTCadastro).
#pragma once

#include <functional>
#include <string>

#include "app/core/cadastros/controle_cadastro.h"
#include "app/core/cadastros/controle_manutencao.h"
#include "app/core/dados/client_dataset.h"

namespace pdv {

class TControleIBPTManutencao : public TControleManutencao {
  public:
    // cdsRegistros over dspIBPT (by TIPO, ID_CODIGO, EXTIPI); grid columns
    // ID_CODIGO, EXTIPI, CEST and the four rates (",#0.00%").
    TControleIBPTManutencao(TClientDataSet& registros, IMensagens& mensagens = Mensagens());

    TAcao ActAtualizarTabela{"ActAtualizarTabela", "Atualizar Tabela"};
    static constexpr const char* kDicaAtualizarTabela = "Atualizar dados utilizando tabela externa";
    // The update dialog (the view sets it): true when it closed with OK.
    std::function<bool()> Atualizar;
    std::function<void(const TField&)> Focar;
};

class TControleIBPTCadastro {
  public:
    TControleIBPTCadastro(TDataSet& registro, TControleCadastro& cadastro)
        : registro_(registro), cadastro_(cadastro) {}
    // ID_CODIGO, EXTIPI and TIPO only on a new row.
    bool ChaveHabilitada() const { return cadastro_.IsNovoCadastro(); }
    std::function<std::string()> BuscarCEST;
    // The chosen CEST into CEST; an empty answer changes nothing.
    void PesquisarCEST();

  private:
    TDataSet& registro_;
    TControleCadastro& cadastro_;
};

}  // namespace pdv
