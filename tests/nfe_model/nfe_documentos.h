// Whole documents for the writer and reader tests, and the independent
// checks they pass: the complete NFC-e and NF-e, the two catalogues that hold
// every group the writer emits, signing and verification by xmlsec1, and the
// national schemas by xmllint.
#pragma once

#include <string>

#include "nfe_model/pcn_nfe.h"

namespace pdv::test {

// The complete NFC-e: anonymous consumer, Simples Nacional, cash with change
// and a card payment.
void MontarNFCeCompleta(TNFe& nfe);
// The complete NF-e: company recipient, carrier and volumes, invoice with
// instalments, a boleto payment and additional information.
void MontarNFeCompleta(TNFe& nfe);
// Items of the normal regime covering every ICMS group the layout has, both
// IPITrib forms and IPINT, II, each PIS and COFINS form with their ST groups,
// a service, the interstate and returned-tax groups and every product group.
void MontarCatalogoRegimeNormal(TNFe& nfe);
// Items of the Simples Nacional with every ICMSSN group.
void MontarCatalogoSimples(TNFe& nfe);
// The QR text of version 2 for the document's key, in the schema's form.
void PreencherQrCode(TNFe& nfe);

// The protocol of an authorised document in the document's procNFe, for its
// key and signature digest.
void Autorizar(TNFe& nfe);

// The national schemas, assembled once for the test program.
const std::string& PastaSchemas();
// xmllint must accept the text against the schema file of PastaSchemas().
void ConferirSchema(const std::string& xml, const std::string& arquivoSchema);
// Signs the text (the infNFe Id) with the company certificate; the signed text.
std::string Assinar(const std::string& xml);
// xmlsec1 must verify the text's signature against the test CA.
void ConferirAssinatura(const std::string& xml);
// The signature values of a signed text into the document's model.
void LerAssinatura(const std::string& assinado, TNFe& nfe);

}  // namespace pdv::test
