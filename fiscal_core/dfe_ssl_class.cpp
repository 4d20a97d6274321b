#include "fiscal_core/dfe_ssl_class.h"

#include <openssl/crypto.h>

#include "fiscal_core/dfe_ssl.h"
#include "platform/texto.h"

namespace pdv {

std::string NomeDgst(TSSLDgst d) {
    switch (d) {
        case TSSLDgst::dgstMD2:
            return "dgstMD2";
        case TSSLDgst::dgstMD4:
            return "dgstMD4";
        case TSSLDgst::dgstMD5:
            return "dgstMD5";
        case TSSLDgst::dgstRMD160:
            return "dgstRMD160";
        case TSSLDgst::dgstSHA:
            return "dgstSHA";
        case TSSLDgst::dgstSHA1:
            return "dgstSHA1";
        case TSSLDgst::dgstSHA256:
            return "dgstSHA256";
        case TSSLDgst::dgstSHA512:
            return "dgstSHA512";
    }
    return {};
}

// --- certificate and crypto ----------------------------------------------

TSenhaEmUso::~TSenhaEmUso() { OPENSSL_cleanse(senha_.data(), senha_.size()); }

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL* ADFeSSL) : FpDFeSSL(ADFeSSL) {}

TSenhaEmUso TDFeSSLCryptClass::Senha() const { return TSenhaEmUso(FpDFeSSL->Senha()); }

void TDFeSSLCryptClass::NaoSuportado(const std::string& operacao) const {
    throw DOREvEZaRererevoz("\"" + operacao + "\" não suportado em: " + NomeClasse());
}

std::string TDFeSSLCryptClass::ObterCertPFXData() { return FpDFeSSL->DadosPFX(); }

void TDFeSSLCryptClass::Clear() {
    FpDadosCertificado.Clear();
    FpListaCertificados.Clear();
}

std::string TDFeSSLCryptClass::CalcHash(std::istream&, TSSLDgst, bool) { NaoSuportado("CalcHash"); }

bool TDFeSSLCryptClass::ValidarHash(std::istream&, TSSLDgst, const std::string&, bool) {
    NaoSuportado("ValidarHash");
}

void TDFeSSLCryptClass::CarregarCertificado() { FpCertificadoLido = true; }

void TDFeSSLCryptClass::DescarregarCertificado() {
    Clear();
    FpCertificadoLido = false;
}

std::string TDFeSSLCryptClass::SelecionarCertificado() { NaoSuportado("SelecionarCertificado"); }

void TDFeSSLCryptClass::LerCertificadosStore() { NaoSuportado("LerCertificadosStore"); }

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const std::string&) {
    NaoSuportado("CarregarCertificadoPublico");
}

void TDFeSSLCryptClass::CarregarCertificadoSeNecessario() {
    if (!FpCertificadoLido) CarregarCertificado();
}

void TDFeSSLCryptClass::GarantirDadosCertificado() {
    if (FpDadosCertificado.NumeroSerie().empty()) CarregarCertificadoSeNecessario();
}

std::string TDFeSSLCryptClass::CertNumeroSerie() {
    GarantirDadosCertificado();
    return FpDadosCertificado.NumeroSerie();
}
std::string TDFeSSLCryptClass::CertIssuerName() {
    GarantirDadosCertificado();
    return FpDadosCertificado.IssuerName();
}
std::string TDFeSSLCryptClass::CertCertificadora() {
    GarantirDadosCertificado();
    return FpDadosCertificado.Certificadora();
}
TDateTime TDFeSSLCryptClass::CertDataVenc() {
    GarantirDadosCertificado();
    return FpDadosCertificado.DataVenc();
}
std::string TDFeSSLCryptClass::CertSubjectName() {
    GarantirDadosCertificado();
    return FpDadosCertificado.SubjectName();
}
std::string TDFeSSLCryptClass::CertRazaoSocial() {
    GarantirDadosCertificado();
    return FpDadosCertificado.RazaoSocial();
}
std::string TDFeSSLCryptClass::CertCNPJ() {
    GarantirDadosCertificado();
    return FpDadosCertificado.CNPJ();
}
TSSLTipoCertificado TDFeSSLCryptClass::CertTipo() {
    GarantirDadosCertificado();
    return FpDadosCertificado.Tipo();
}

// --- HTTP transport ------------------------------------------------------

std::unique_ptr<TDFeSSLHttpClass> TDFeSSLHttpClass::NovaInstancia(TDFeSSL* ADFeSSL) const {
    return std::make_unique<TDFeSSLHttpClass>(ADFeSSL);
}

void TDFeSSLHttpClass::ConfigurarHTTP(const std::string&, const std::string&, const std::string&) {
    throw DOREvEZaRererevoz(std::string("Método \"ConfigurarHTTP\" não implementado em: ") + NomeClasse());
}

std::string TDFeSSLHttpClass::Enviar(const std::string&, const std::string&, const std::string&,
                                     const std::string&) {
    throw DOREvEZaRererevoz(std::string("Método \"Enviar\" não implementado em: ") + NomeClasse());
}

// --- XML signer ----------------------------------------------------------

std::string TDFeSSLXmlSignClass::Assinar(const std::string&, const std::string&, const std::string&,
                                         const std::string&, const std::string&, const std::string&,
                                         const std::string&) {
    throw DOREvEZaRererevoz(std::string(NomeClasse()) + ".Assinar, não implementado");
}

bool TDFeSSLXmlSignClass::Validar(const std::string&, const std::string&, std::string& MsgErro) {
    MsgErro.clear();
    throw DOREvEZaRererevoz(std::string("\"Validar\" não suportado em: ") + NomeClasse());
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const std::string&, std::string&, const std::string&,
                                              const std::string&, const std::string&, const std::string&,
                                              const std::string&) {
    throw DOREvEZaRererevoz(std::string("\"ValidarAssinatura\" não suportado em: ") + NomeClasse());
}

TSSLDgst TDFeSSLXmlSignClass::ObterDigestDaAssinatura(const std::string& ConteudoXML) {
    // The Algorithm attribute of the first SignatureMethod element.
    std::string algoritmo;
    for (size_t p = ConteudoXML.find("SignatureMethod"); p != std::string::npos;
         p = ConteudoXML.find("SignatureMethod", p + 1)) {
        if (p == 0 || (ConteudoXML[p - 1] != '<' && ConteudoXML[p - 1] != ':')) continue;
        const size_t fim_tag = ConteudoXML.find('>', p);
        const std::string tag =
            ConteudoXML.substr(p, fim_tag == std::string::npos ? std::string::npos : fim_tag - p);
        const size_t a = tag.find("Algorithm=");
        if (a != std::string::npos && a + 10 < tag.size()) {
            const char aspa = tag[a + 10];
            const size_t fim = tag.find(aspa, a + 11);
            if (fim != std::string::npos) algoritmo = tag.substr(a + 11, fim - a - 11);
        }
        break;
    }
    std::string nome;
    for (const char* ns : {"http://www.w3.org/2000/09/xmldsig#", "http://www.w3.org/2001/04/xmldsig-more#"}) {
        if (algoritmo.rfind(ns, 0) == 0) {
            nome = algoritmo.substr(std::string(ns).size());
            break;
        }
    }
    nome = MinusculasPt(nome);
    if (nome.empty()) throw DOREvEZaRererevoz("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
    if (nome == "rsa-sha1") return TSSLDgst::dgstSHA1;
    if (nome == "rsa-sha256") return TSSLDgst::dgstSHA256;
    if (nome == "rsa-sha512") return TSSLDgst::dgstSHA512;
    throw DOREvEZaRererevoz("Digest Algorithm, \"" + nome + "\" não suportado");
}

}  // namespace pdv
