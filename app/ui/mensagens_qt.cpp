/*
 * Shows messages and questions as modal boxes and turns the clicked button into the answer.
 * Mostrar serves the three one-button messages, while the two questions build their own boxes.
 * They share Pai, which picks the parent window, and janelaPrincipal, its last resort.
 */
#include "app/ui/mensagens_qt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace pdv {

namespace {

// A QPointer turns null by itself when the window is destroyed, so a later box gets no parent
// instead of a dangling one.
QPointer<QWidget> janelaPrincipal;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The box's parent: the window on top (a modal dialog over the main window),
// else the main window.
QWidget* Pai() {
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    if (QWidget* w = QApplication::activeWindow()) return w;
    return janelaPrincipal;
}

void Mostrar(QMessageBox::Icon icone, const std::string& titulo, const std::string& texto) {
    QMessageBox box(icone, Q(titulo), Q(texto), QMessageBox::NoButton, Pai());
    // The button is added with its own text, not as a standard button, because Qt would label a
    // standard one by the installed translation.
    QPushButton* ok = box.addButton("OK", QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

}  // namespace

void TMensagensQt::DefinirJanelaPrincipal(QWidget* janela) { janelaPrincipal = janela; }
QWidget* TMensagensQt::JanelaPrincipal() { return janelaPrincipal; }

void TMensagensQt::MsgAvisar(const std::string& titulo, const std::string& texto) {
    Mostrar(QMessageBox::Warning, titulo, texto);
}
void TMensagensQt::MsgErro(const std::string& titulo, const std::string& texto) {
    Mostrar(QMessageBox::Critical, titulo, texto);
}
void TMensagensQt::MsgInformar(const std::string& titulo, const std::string& texto) {
    Mostrar(QMessageBox::Information, titulo, texto);
}

// True only for "Sim". The default button, which Enter presses, follows padrao, but Esc or closing
// the box counts as "Não" even when padrao is Primeiro.
bool TMensagensQt::MsgConfirmar(const std::string& titulo, const std::string& texto, TBotaoPadrao padrao) {
    QMessageBox box(QMessageBox::Question, Q(titulo), Q(texto), QMessageBox::NoButton, Pai());
    QPushButton* sim = box.addButton("Sim", QMessageBox::YesRole);
    QPushButton* nao = box.addButton("Não", QMessageBox::NoRole);
    box.setDefaultButton(padrao == TBotaoPadrao::Primeiro ? sim : nao);
    box.setEscapeButton(nao);
    box.exec();
    return box.clickedButton() == sim;
}

TRespostaTripla TMensagensQt::MsgSimNaoCancelar(const std::string& titulo, const std::string& texto,
                                                TRespostaTripla padrao) {
    QMessageBox box(QMessageBox::Question, Q(titulo), Q(texto), QMessageBox::NoButton, Pai());
    QPushButton* sim = box.addButton("Sim", QMessageBox::YesRole);
    QPushButton* nao = box.addButton("Não", QMessageBox::NoRole);
    QPushButton* cancelar = box.addButton("Cancelar", QMessageBox::RejectRole);
    // Enter takes the answer given by padrao, whereas Esc and closing the box lead to Cancelar
    // whatever the default is.
    box.setDefaultButton(padrao == TRespostaTripla::Sim   ? sim
                         : padrao == TRespostaTripla::Nao ? nao
                                                          : cancelar);
    box.setEscapeButton(cancelar);
    box.exec();
    if (box.clickedButton() == sim) return TRespostaTripla::Sim;
    if (box.clickedButton() == nao) return TRespostaTripla::Nao;
    // Whatever is neither "Sim" nor "Não" ends as Cancelar, so an unanswered question never passes
    // for a decision.
    return TRespostaTripla::Cancelar;
}

}  // namespace pdv
