// What the NF-e component suites share: a program folder of their own (the
// secrets key file and the day's log live there) and a fixed clock.
#pragma once

#include <gtest/gtest.h>

#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "platform/segredo.h"
#include "tests/support/test_support.h"

namespace pdv::test {

class NFeTeste : public ::testing::Test {
  protected:
    NFeTeste() {
        DefinirPathApp(app_.str() + "/");
        DefinirArquivoChaveSegredo("");
    }
    ~NFeTeste() override { DefinirArquivoChaveSegredo(""); }

    std::string App() const { return app_.str() + "/"; }

    TempDir app_;
    TRelogioTeste relogio_{EncodeDateTime(2026, 3, 9, 14, 30, 0)};
    TRelogioInstalado instalado_{relogio_};
};

}  // namespace pdv::test
