/*
 * Forwards the three dialog requests of a POS payment to the static entry points of the matching
 * forms. The window active at the moment of each call becomes the owner, and the two forms that
 * read lists also get the connection held by reference.
 */
#include "app/ui/mfe_dialogos_pos_qt.h"

#include <QApplication>

#include "app/ui/mfe_aguardar_pos.h"
#include "app/ui/mfe_digitacao_pos.h"
#include "app/ui/mfe_selecionar_pos.h"

namespace pdv {

TPOSR TMFeDialogosPOSQt::SelecionarPOS() {
    return TfrmMFESelecionarPOS::SelecionarPOS(QApplication::activeWindow(), FConexao);
}

bool TMFeDialogosPOSQt::AguardarPOS(const std::string& ADescricaoPOS, const std::string& ANumeroSeriePOS,
                                    const Currency& AValor) {
    return TfrmMFEAguardarPOS::AguardarPOS(QApplication::activeWindow(), ADescricaoPOS, ANumeroSeriePOS,
                                           AValor);
}

TPOSDigitado TMFeDialogosPOSQt::ShowDigitacaoPOS(const Currency& AValor) {
    return TfrmMFEDigitacaoPOS::ShowDigitacaoPOS(QApplication::activeWindow(), FConexao, AValor);
}

}  // namespace pdv
