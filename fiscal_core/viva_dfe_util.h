// Utilities of the fiscal-document writers, signers and receipt printers:
// the 44-digit access key, grouped and dotted renderings, the import, export,
// drawback and RECOPI number checks, the signature template and the
// municipality lookups in the statistics institute's files.
#pragma once

#include <string>

#include "fiscal_core/dfe_excecao.h"
#include "platform/data_hora.h"

namespace pdv {

// The key: cUF(2) AAMM(4) CNPJ/CPF(14) mod(2) serie(3) nNF(9) tpEmis(1)
// cNF(8) cDV(1). A numeric code of 0 or -1 is drawn at random (1..99999998),
// -2 gives 00000000, below -2 raises DOREvEZaRererevoz. Fields too long keep
// their first digits.
std::string MontarChaveAcesso(int codigoUF, TDateTime dataEmissao, const std::string& cnpjCpf, int serie,
                              int numero, int tipoEmissao, int codigoNumerico, int modelo);
// The key's digits in groups of four separated by one blank.
std::string AgruparChaveAcesso(const std::string& chave);
// nnn.nnn.nnn of the text padded with "0" to 9 characters.
std::string FormatarNumeroDFe(const std::string& numero);

// Import document (DI): 12 digits starting with a year near the current one.
bool NumeroDIAnoValido(const std::string& numero);
// Import document: 11 or 12 digits, "2" or "4", year, modulo-11 digit.
bool NumeroDIValido(const std::string& numero);
// Export registration (RE).
bool NumeroREValido(const std::string& numero);
// Drawback act (9 digits, or 11 whose first two are dropped).
bool NumeroDrawbackValido(const std::string& numero);
bool NumeroRECOPIValido(const std::string& numero);
bool NVEValido(const std::string& nve);

// The text holds a signature element ("<signature", any case).
bool XmlAssinado(const std::string& xml);
// The empty Signature element that the signers fill, pointing at
// "#" + `uri`; RSA-SHA256 and RSA-SHA512 for those digests, else RSA-SHA1.
std::string MontarAssinaturaXml(const std::string& uri, bool incluirCertificado,
                                const std::string& atributosExtras = {},
                                TSSLDgst digest = TSSLDgst::dgstSHA1);
// The value of the first `atributo` (default "Id") in double quotes;
// DOREvEZaRererevoz when a quote is missing.
std::string ExtrairURI(const std::string& xml, const std::string& atributo = {});

// Lookups in "MunIBGE-UF" + state code + ".txt" of `pasta` (PathApp +
// "MunIBGE/" when empty); "" and 0 when the file is missing.
std::string NomeMunicipio(const std::string& uf, int codigo, const std::string& pasta = {});
int CodigoMunicipio(const std::string& nome, const std::string& uf, const std::string& pasta = {});

}  // namespace pdv
