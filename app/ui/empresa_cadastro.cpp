/*
 * Builds the company form by creating one editor per listed field of the controller's company
 * dataset and binding it through Vinculos, so no code here copies values between row and editors.
 * The controller sends the focus back through its Focar callback. Two static readers query the
 * company over the global connection and need no form.
 */
#include "app/ui/empresa_cadastro.h"

#include <QFormLayout>

#include "app/core/dados/datamodule_conexao.h"

namespace pdv {

TfrmEmpresaCadastro::TfrmEmpresaCadastro(QWidget* owner, IMensagens& mensagens)
    : TfrmBasicoCadastro(FControle.cdsEmpresa, owner, mensagens) {
    setObjectName("frmEmpresaCadastro");
    setWindowTitle("Cadastro de Empresa");
    RegistrarDataSet(FControle.cdsEmpresa);
    auto* form = new QFormLayout(tabCadastro);
    // The object name comes from the field name, so CNPJ gives edtCNPJ.
    auto texto = [&](const char* rotulo, const std::string& campo, const QString& mascara = {}) {
        auto* e = new QLineEdit(tabCadastro);
        e->setObjectName(QString("edt") + QString::fromStdString(campo));
        form->addRow(rotulo, e);
        Vinculos->Texto(e, campo, mascara);
        return e;
    };
    auto lista = [&](const char* rotulo, const std::string& campo, TDataSet& ds, const char* chave,
                     const char* exibido) {
        auto* c = new QComboBox(tabCadastro);
        c->setObjectName(QString("cbx") + QString::fromStdString(campo));
        form->addRow(rotulo, c);
        Vinculos->Lookup(c, campo, ds, chave, exibido);
        return c;
    };
    edtRazaoSocial = texto("Razão Social", "RAZAO_SOCIAL");
    // COD_IBGE is the key looked up for CIDADE, while the user sees CIDADE_UF.
    cbxCidade = lista("Cidade", "CIDADE", FControle.cdsCidades, "COD_IBGE", "CIDADE_UF");
    edtCNPJ = texto("CNPJ", "CNPJ", "00.000.000/0000-00");
    edtFone = texto("Telefone", "FONE", "(00) 0000.0000");
    edtEndereco = texto("Endereço", "ENDERECO");
    edtNumero = texto("Número", "NUMERO");
    edtComplemento = texto("Complemento", "COMPLEMENTO");
    edtBairro = texto("Bairro", "BAIRRO");
    edtCEP = texto("CEP", "CEP", "00.000-000");
    edtUF = texto("UF", "look_UF");
    edtUF->setEnabled(false);
    edtIE = texto("Inscr.Estadual", "IE");
    edtNomeFantasia = texto("Nome Fantasia", "NOME_FANTASIA");
    edtIM = texto("Inscr.Municipal", "IM");
    cbxCRT = lista("CRT", "CRT", FControle.cdsCRT, "ID_CRT", "DESCRICAO");
    edtCNAE = texto("CNAE", "CNAE");
    // The controller knows only the field; the bindings find the editor that shows it.
    FControle.Focar = [this](TField& f) { Vinculos->Focar(f); };
}

std::unique_ptr<TQuery> TfrmEmpresaCadastro::GetDadosEmpresa() {
    // The connection module must exist before this call, as it is dereferenced at once.
    return TControleEmpresaCadastro::GetDadosEmpresa(dtmConnection->ADConexaoBD);
}

bool TfrmEmpresaCadastro::GetIsEmpresaSimplesNacional() {
    return TControleEmpresaCadastro::GetIsEmpresaSimplesNacional(dtmConnection->ADConexaoBD);
}

}  // namespace pdv
