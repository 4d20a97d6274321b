// What the fiscal module found of a document an open sale may already hold
// (a signed NFC-e whose answer was lost, a CF-e held after its storing failed).
#pragma once

namespace pdv {

enum class TAcertoDocumento {
    adEmitido,       // authorised or denied, now stored: the sale is no longer open
    adDesconhecido,  // the authority does not know it: the sale may be cancelled
    adInacessivel,   // the authority could not be asked: nothing changed
};

}  // namespace pdv
