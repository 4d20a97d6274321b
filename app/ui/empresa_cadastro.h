// The company form (TfrmEmpresaCadastro, "Cadastro de Empresa"), opened
// modally from "Dados da Empresa", and the readers of the company row.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <memory>

#include "app/core/cadastros/controle_empresa_cadastro.h"
#include "app/ui/form_basico_cadastro.h"

namespace pdv {

namespace detalhe {
// Made before the form's base, which binds to its dataset.
struct TComControleEmpresa {
    TControleEmpresaCadastro FControle;
};
}  // namespace detalhe

class TfrmEmpresaCadastro : private detalhe::TComControleEmpresa, public TfrmBasicoCadastro {
  public:
    explicit TfrmEmpresaCadastro(QWidget* owner = nullptr, IMensagens& mensagens = Mensagens());

    TControleEmpresaCadastro& Empresa() { return FControle; }

    // The company row with its city's state, owned by the caller (see
    // TControleEmpresaCadastro).
    static std::unique_ptr<TQuery> GetDadosEmpresa();
    static bool GetIsEmpresaSimplesNacional();

    QLineEdit *edtRazaoSocial, *edtCNPJ, *edtFone, *edtEndereco, *edtNumero, *edtComplemento, *edtBairro,
        *edtCEP, *edtUF, *edtIE, *edtNomeFantasia, *edtIM, *edtCNAE;
    QComboBox *cbxCidade, *cbxCRT;
};

}  // namespace pdv
