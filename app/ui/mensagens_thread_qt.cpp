/*
 * Passes each message or question to destino_ on the application's main thread and holds the
 * caller until it is answered. All five methods go through NoThreadPrincipal, and the two
 * questions set their default answer beforehand for the case where nothing runs.
 */
#include "app/ui/mensagens_thread_qt.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <functional>

#include "app/core/venda/trabalhos_estoque.h"

namespace pdv {

namespace {

// Runs `f` on the main thread and waits for it; false (and nothing run) when
// the program is ending.
bool NoThreadPrincipal(const std::function<void()>& f) {
    QCoreApplication* app = QCoreApplication::instance();
    // Tested before queuing: once the main event loop has stopped, a blocking call would wait for
    // an answer that never comes.
    if (!app || QCoreApplication::closingDown() || TrabalhosEstoqueEncerrando()) return false;
    // A blocking queued call to the caller's own thread would deadlock, so here `f` runs directly.
    if (QThread::currentThread() == app->thread()) {
        f();
        return true;
    }
    // The worker stays blocked until `f` has returned, which is why the callers' lambdas may
    // capture their arguments and result by reference.
    return QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
}

}  // namespace

void TMensagensThreadQt::MsgAvisar(const std::string& titulo, const std::string& texto) {
    NoThreadPrincipal([&] { destino_->MsgAvisar(titulo, texto); });
}
void TMensagensThreadQt::MsgErro(const std::string& titulo, const std::string& texto) {
    NoThreadPrincipal([&] { destino_->MsgErro(titulo, texto); });
}
void TMensagensThreadQt::MsgInformar(const std::string& titulo, const std::string& texto) {
    NoThreadPrincipal([&] { destino_->MsgInformar(titulo, texto); });
}
bool TMensagensThreadQt::MsgConfirmar(const std::string& titulo, const std::string& texto,
                                      TBotaoPadrao padrao) {
    // Stands as the answer when no box is shown: Primeiro gives true, any other default false.
    bool r = padrao == TBotaoPadrao::Primeiro;
    NoThreadPrincipal([&] { r = destino_->MsgConfirmar(titulo, texto, padrao); });
    return r;
}
TRespostaTripla TMensagensThreadQt::MsgSimNaoCancelar(const std::string& titulo, const std::string& texto,
                                                      TRespostaTripla padrao) {
    TRespostaTripla r = padrao;
    NoThreadPrincipal([&] { r = destino_->MsgSimNaoCancelar(titulo, texto, padrao); });
    return r;
}

}  // namespace pdv
