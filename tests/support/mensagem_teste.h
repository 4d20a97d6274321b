// The message of the exception a test expects.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace pdv::test {

// The message of the E that `f` raises; a failure when it raises none.
template <class E, class F>
std::string MensagemDe(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    ADD_FAILURE() << "nenhuma exceção do tipo esperado";
    return {};
}

}  // namespace pdv::test
