/*
 * Derives the holder's name, the document number and the certifying authority from a certificate's
 * subject and issuer texts. The setters run these derivations when the text changes, and a part
 * that cannot be found comes out empty.
 */
#include "fiscal_core/dados_certificado.h"

#include "fiscal_core/viva_validador.h"
#include "platform/texto.h"

namespace pdv {

void TDadosCertificado::Clear() { *this = TDadosCertificado(); }

void TDadosCertificado::SetSubjectName(const std::string& v) {
    // Writing the same subject again keeps a name or document number set separately in the
    // meantime; a different subject overwrites both.
    if (v == FSubjectName) return;
    FSubjectName = v;
    FRazaoSocial = RazaoSocialDoSubject(v);
    FCNPJ = CNPJDoSubject(v);
}

void TDadosCertificado::SetIssuerName(const std::string& v) {
    if (v == FIssuerName) return;
    FIssuerName = v;
    FCertificadora = CertificadoraDoIssuer(v);
}

// ICP-Brasil subjects carry "CN=<holder>:<CNPJ or CPF>".
std::string CNPJDoSubject(const std::string& subject) {
    const size_t cn = subject.find("CN=");
    if (cn == std::string::npos) return {};
    // Searched from after "CN=", so a colon in an earlier part of the subject is not taken.
    const size_t dois_pontos = subject.find(':', cn + 3);
    if (dois_pontos == std::string::npos) return {};
    const std::string doc =
        ExtrairDigitos(EsquerdaTexto(std::string_view(subject).substr(dois_pontos + 1), 14));
    // Digits that form neither a valid CNPJ nor a valid CPF are dropped rather than returned.
    return ChecarCNPJ(doc).empty() || ChecarCPF(doc).empty() ? doc : std::string();
}

std::string RazaoSocialDoSubject(const std::string& subject) {
    const size_t cn = subject.find("CN=");
    if (cn == std::string::npos) return {};
    const size_t ini = cn + 3;
    size_t fim = subject.find(':', ini);
    // Without a colon the name ends at the next comma, or at the end of the text: "CN=LOJA, O=X"
    // gives "LOJA".
    if (fim == std::string::npos) fim = subject.find(',', ini);
    return subject.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
}

std::string CertificadoraDoIssuer(const std::string& issuer) {
    const size_t cn = issuer.find("CN=");
    if (cn == std::string::npos) return {};
    const size_t ini = cn + 3;
    size_t fim = issuer.find("RFB", ini);
    if (fim == std::string::npos) fim = issuer.find(',', ini);
    // "CN=AC Exemplo RFB v5" gives "AC Exemplo", the space before "RFB" being trimmed.
    return Trim(issuer.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini));
}

}  // namespace pdv
