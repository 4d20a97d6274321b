// What the fiscal module found of a document an open sale may already hold
// (a signed NFC-e whose answer was lost, an authorised CF-e the database has
// not taken yet).
#pragma once

namespace pdv {

enum class TAcertoDocumento {
    adEmitido,             // authorised or denied, now stored: the sale is no longer open
    adDesconhecido,        // the authority does not know it: the sale may be cancelled
    adInacessivel,         // the authority could not be asked: nothing changed
    adAguardandoGravacao,  // an authorised CF-e the database still refuses: kept on disk
};

// Why a sale whose authorised CF-e waits for the database can be neither
// cancelled nor sent to the device again.
constexpr const char* kMsgCFeAguardandoGravacao =
    "CF-e autorizado aguardando gravação no banco de dados; a venda não pode ser cancelada nem enviada "
    "novamente.";

}  // namespace pdv
