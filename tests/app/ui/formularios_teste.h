// Helpers of the Qt form tests: showing a window, acting on the modal dialog
// that a call is about to open, and typing into a line editor.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/core/aplicacao/mensagens.h"
#include "tests/app/apoio/cadastro_teste.h"

namespace pdv::test {

inline void Mostrar(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Runs `f` on the modal dialog of class T once it shows.
template <class T>
void NoModal(std::function<void(T&)> f) {
    QTimer::singleShot(0, [f] {
        T* t = nullptr;
        for (int i = 0; i < 200 && !(t = dynamic_cast<T*>(QApplication::activeModalWidget())); ++i)
            QTest::qWait(10);
        ASSERT_NE(t, nullptr);
        f(*t);
    });
}

inline void Digitar(QWidget* w, const QString& texto) {
    auto* e = qobject_cast<QLineEdit*>(w);
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, texto);
}

// The demo database with its data modules, the scripted message boxes
// installed as the process-wide ones.
struct TFormulariosTeste : TCadastroTeste {
    void SetUp() override {
        TCadastroTeste::SetUp();
        DefinirMensagens(&msgs);
    }
    void TearDown() override { DefinirMensagens(nullptr); }
};

}  // namespace pdv::test
