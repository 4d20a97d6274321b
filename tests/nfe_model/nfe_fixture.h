// A complete document for the tests of the model, the writers and the reader:
// an NFC-e of layout 4.00 in which every group holds non-default values and
// every collection holds at least two entries (nested ones too: DI with adi,
// volumes with seals), with payments, change, signature values and an
// authorisation protocol.
#pragma once

#include "nfe_model/pcn_nfe.h"

namespace pdv::test {

// Fills `nfe`, which should be a fresh document.
void PreencherNFeCompleta(TNFe& nfe);

}  // namespace pdv::test
