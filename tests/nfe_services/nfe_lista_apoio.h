// What the document-list suites share: a component that signs with the
// company test certificate and validates against the national schemas, and
// documents filled from the writer tests' fixtures.
#pragma once

#include <string>
#include <vector>

#include "nfe_services/notas_fiscais.h"
#include "nfe_services/viva_nfe.h"
#include "tests/nfe_services/nfe_teste.h"

namespace pdv::test {

// The CNPJ of the company test certificate.
inline const char* const kCNPJCertificado = "12345678000195";
inline const char* const kCSCTeste = "CSC-TESTE-9f2c41d7e08b";

// An NFC-e 4.00 component in SP, homologation, signing with libxml2 and
// OpenSSL, saving under App() + "docs/".
void ConfigurarComponente(TVIVaNFe& nfe, const std::string& pastaApp);

// A new document of the list, filled as the writer tests' NFC-e (model 65)
// or NF-e (model 55), issued by the certificate's company.
NotaFiscal& NovaNFCe(TVIVaNFe& nfe);
NotaFiscal& NovaNFe(TVIVaNFe& nfe);

// Every file below a folder, recursively (regular files only).
std::vector<std::string> ArquivosEm(const std::string& pasta);

}  // namespace pdv::test
