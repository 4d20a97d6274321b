/*
 * Runs the cancellation and the correction letter of an issued document. The base form builds the
 * layout both share, and each derived form owns a controller, fills it from the widgets in
 * accept() and closes only when Confirmar() returns true. The static functions create a form on
 * the stack with the running program's fiscal module and connection and tell whether exec() ended
 * as accepted.
 */
#include "app/ui/nfe_eventos.h"

#include <QApplication>
#include <QGridLayout>

#include "app/core/dados/datamodule_conexao.h"
#include "platform/texto.h"

namespace pdv {

TdtmNotaEletronica& NotaEletronicaAtual() {
    if (!dtmNotaEletronica) throw std::runtime_error("O módulo fiscal não foi iniciado.");
    return *dtmNotaEletronica;
}

TConexao& ConexaoAtual() {
    if (!dtmConnection) throw std::runtime_error("A conexão com o banco de dados não foi iniciada.");
    return dtmConnection->ADConexaoBD;
}

TfrmNfeEventoBase::TfrmNfeEventoBase(QWidget* owner, int ASerie, int ANumero, const char* rotuloTexto,
                                     IMensagens& mensagens)
    : TfrmBasicoBranco(owner), mensagens_(mensagens) {
    // Kept for the derived forms, which add to it: the base takes columns 0 and 1 of rows 0 to 3.
    grade_ = new QGridLayout(pnlConteudo);
    edtSerie = new QLineEdit(QString::fromStdString(Int64ComZeros(ASerie, 3)), pnlConteudo);
    edtNumero = new QLineEdit(QString::fromStdString(Int64ComZeros(ANumero, 9)), pnlConteudo);
    for (QLineEdit* e : {edtSerie, edtNumero}) {
        // A read-only field can still take the focus; the policy also keeps it out of the Tab
        // order and unaffected by clicks.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    mmoTexto = new TMemoLinha(TControleNfeEvento::kMaximoTexto, pnlConteudo);
    mmoTexto->setObjectName("mmoTexto");
    grade_->addWidget(new QLabel("Série", pnlConteudo), 0, 0);
    grade_->addWidget(new QLabel("Número", pnlConteudo), 0, 1);
    grade_->addWidget(edtSerie, 1, 0);
    grade_->addWidget(edtNumero, 1, 1);
    grade_->addWidget(new QLabel(QString::fromUtf8(rotuloTexto), pnlConteudo), 2, 0, 1, 2);
    grade_->addWidget(mmoTexto, 3, 0, 1, 2);
    resize(520, 300);
}

TfrmNfeCancelar::TfrmNfeCancelar(QWidget* owner, TdtmNotaEletronica& nota, TConexao& conexao, int ASerie,
                                 int ANumero, IMensagens& mensagens)
    : TfrmNfeEventoBase(owner, ASerie, ANumero, "Justificativa", mensagens),
      Controle(nota, conexao, ASerie, ANumero, mensagens) {
    setWindowTitle("Cancelar Nota Eletrônica");
    // The base constructor has already created the memo. The callback holds this, which is valid
    // for as long as Controle, a member of the same form.
    Controle.FocarTexto = [this] { mmoTexto->setFocus(Qt::OtherFocusReason); };
}

void TfrmNfeCancelar::accept() {
    ExecutarProtegido(
        [this] {
            // Copied at each OK, so a second try after a refusal works with the text as it then
            // stands.
            Controle.Justificativa = mmoTexto->Texto();
            if (Controle.Confirmar()) TfrmBasicoBranco::accept();
        },
        mensagens_);
}

bool TfrmNfeCancelar::Cancelar(int ASerie, int ANumero) {
    TfrmNfeCancelar f(QApplication::activeWindow(), NotaEletronicaAtual(), ConexaoAtual(), ASerie, ANumero);
    return f.exec() == QDialog::Accepted;
}

TfrmNfeCartaCorrecao::TfrmNfeCartaCorrecao(QWidget* owner, TdtmNotaEletronica& nota, TConexao& conexao,
                                           int ASerie, int ANumero, IMensagens& mensagens)
    : TfrmNfeEventoBase(owner, ASerie, ANumero, "Correção", mensagens),
      Controle(nota, conexao, ASerie, ANumero, mensagens) {
    setWindowTitle("Carta de Correção da NF-e");
    Controle.FocarTexto = [this] { mmoTexto->setFocus(Qt::OtherFocusReason); };
    edtSequencia = new QSpinBox(pnlConteudo);
    // The range also binds values set from code: a Sequencia of 0 would show as 1 and one of 120
    // as 99, and accept() would pass on the number shown.
    edtSequencia->setRange(1, 99);
    Grade()->addWidget(new QLabel("Sequência", pnlConteudo), 0, 2);
    Grade()->addWidget(edtSequencia, 1, 2);
    // The first row below the base's layout; each note takes one row across the three columns.
    int linha = 4;
    // Inside the loop nota is a text and hides the fiscal module parameter of the same name.
    for (const char* nota : TControleNfeCartaCorrecao::kNotas) {
        auto* l = new QLabel(QString::fromUtf8(nota).replace("\r\n", "\n"), pnlConteudo);
        l->setWordWrap(true);
        Grade()->addWidget(l, linha++, 0, 1, 3);
    }
    resize(620, 460);
}

void TfrmNfeCartaCorrecao::showEvent(QShowEvent* e) {
    TfrmNfeEventoBase::showEvent(e);
    // A dialog can be shown again after being hidden; preparing it a second time would overwrite
    // what was typed.
    if (preparado_) return;
    // Set before the attempt, so a preparation that fails is not repeated at the next showing.
    preparado_ = true;
    ExecutarProtegido(
        [this] {
            // Goes first because the widgets take Correcao and Sequencia as it leaves them; if it
            // throws, both widgets keep their initial contents.
            Controle.Preparar();
            mmoTexto->SetTexto(Controle.Correcao);
            edtSequencia->setValue(Controle.Sequencia);
        },
        mensagens_);
    mmoTexto->setFocus(Qt::OtherFocusReason);
}

void TfrmNfeCartaCorrecao::accept() {
    ExecutarProtegido(
        [this] {
            // The reverse of showEvent(): the widgets now overwrite the controller's text and
            // sequence before it confirms.
            Controle.Correcao = mmoTexto->Texto();
            Controle.Sequencia = edtSequencia->value();
            if (Controle.Confirmar()) TfrmBasicoBranco::accept();
        },
        mensagens_);
}

bool TfrmNfeCartaCorrecao::CartaCorrecao(int ASerie, int ANumero) {
    TfrmNfeCartaCorrecao f(QApplication::activeWindow(), NotaEletronicaAtual(), ConexaoAtual(), ASerie,
                           ANumero);
    return f.exec() == QDialog::Accepted;
}

}  // namespace pdv
