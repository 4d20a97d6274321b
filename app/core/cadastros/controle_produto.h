// The product register (TfrmProdutoManutencao "Manutenção de Produtos" and
// TfrmProdutoCadastro "Cadastro de Produtos"): the list's new-row defaults,
// id and required fields, and the edit form's tax look-ups filtered by the
// company's regime, its code searches and the GTIN check on OK.
#pragma once

#include <functional>
#include <string>

#include "app/core/cadastros/busca_codigos.h"
#include "app/core/cadastros/controle_cadastro.h"
#include "app/core/cadastros/controle_manutencao.h"
#include "app/core/dados/client_dataset.h"

namespace pdv {

class TControleProdutoManutencao : public TControleManutencao {
  public:
    // cdsRegistros over TB_PRODUTO; the grid shows ID_PRODUTO ("000000"),
    // DESCRICAO and VL_UNITARIO.
    TControleProdutoManutencao(TClientDataSet& registros, IMensagens& mensagens = Mensagens());
    // Focuses the editor of a field that failed the required-field check.
    std::function<void(const TField&)> Focar;
};

class TControleProdutoCadastro {
  public:
    // Asks the company's regime and opens the look-ups; the CST list keeps
    // the rows of that regime (SIMPLES_NACIONAL "S" or "N").
    TControleProdutoCadastro(TDataSet& registro, TControleCadastro& cadastro);

    TClientDataSet cdsOrigem{"cdsOrigem"}, cdsCST{"cdsCST"}, cdsCstPis{"cdsCstPis"},
        cdsCstCofins{"cdsCstCofins"}, cdsUnidade{"cdsUnidade"};

    bool SimplesNacional() const { return simples_; }
    // "Alíquota ICMS" outside Simples Nacional, "Alíquota SN" inside it.
    bool AliquotaICMSHabilitada() const { return !simples_; }
    bool AliquotaSNHabilitada() const { return simples_; }

    // The searches (the views set the dialogs; tests script them).
    std::function<int()> BuscarCFOP;
    std::function<void(TBuscaNCM&)> BuscarNCM;
    std::function<std::string()> BuscarCEST;
    // "CFOP Venda": the chosen code into CFOP (a cancel stores 0).
    void PesquisarCFOP();
    // NCM: code, IPI exception and CEST of the chosen row; a cancel changes nothing.
    void PesquisarNCM();
    // CEST: the chosen code; a cancel changes nothing.
    void PesquisarCEST();

    // Focuses the GTIN editor.
    std::function<void()> FocarGTIN;
    // The GTIN check of OK on the editor's text: a non-empty text that fails
    // focuses the editor and raises EDatabaseError with the check's answer.
    void VerificarGTIN(const std::string& textoGTIN);
    // OK: the GTIN check, then the framework's save.
    TResultadoModal Salvar(const std::string& textoGTIN);

  private:
    void Editar();
    TDataSet& registro_;
    TControleCadastro& cadastro_;
    bool simples_ = false;
};

}  // namespace pdv
