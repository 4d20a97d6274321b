// The XML Signature block that closes a signed fiscal document: the four
// values a signed document carries and the block written with the fixed
// algorithms of the fiscal layouts. The cryptography itself belongs to the
// XML signer.
#pragma once

#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_gerador.h"

namespace pdv {

class TSignature {
  public:
    TSignature() = default;
    virtual ~TSignature() = default;
    // A copy takes the four values, never the writer (as Assign).
    TSignature(const TSignature& outro) { Assign(outro); }
    TSignature& operator=(const TSignature& outro) {
        Assign(outro);
        return *this;
    }

    // The writer the block is written with.
    TGerador Gerador;
    // The referenced identifier without "#" and without the prefix.
    std::string URI;
    std::string DigestValue;
    std::string SignatureValue;
    std::string X509Certificate;
    // Put before URI in the Reference: "#NFe" for the NF-e, "#" for events
    // and voidings, whose identifiers carry their own prefix. Set by the
    // writer that owns the block; Assign leaves it alone.
    std::string PrefixoReferencia = "#NFe";

    // The four values; the writer and the reference prefix are no part of them.
    bool operator==(const TSignature& o) const {
        return URI == o.URI && DigestValue == o.DigestValue && SignatureValue == o.SignatureValue &&
               X509Certificate == o.X509Certificate;
    }

    void Clear();
    virtual void Assign(const TSignature& Source);
    // Rewrites Gerador.ArquivoFormatoXML with the block; true when
    // Gerador.ListaDeAlertas is empty (it is never cleared here, and an alert
    // it holds already is not added again).
    bool GerarXML();
};

// Whether a document writer writes the block under `modo`: always, never,
// only when the digest, the signature and the certificate are all filled, or
// only when all three are empty.
bool GerarTagAssinaturaNoModo(TpcnTagAssinatura modo, const TSignature& assinatura);

}  // namespace pdv
