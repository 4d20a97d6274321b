/*
 * Supplies the default behaviour of the three provider families and the XML text handling their
 * signers can share. Defaults that need a real library raise an exception naming the class, while
 * the certificate getters load on demand and answer from cached data. The signer helpers work by
 * searching the text, not by parsing XML, so they depend on the exact spelling of tags and
 * attributes. One inserts the signature block before signing, one reads which digest a signature
 * uses, and one tidies the signed text afterwards.
 */
#include "fiscal_core/dfe_ssl_class.h"

#include <openssl/crypto.h>

#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/texto_xml.h"
#include "fiscal_core/viva_dfe_util.h"
#include "platform/texto.h"

namespace pdv {

// Gives the enumerator's own name, or an empty text for a value outside the enumeration.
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

// The password comes wrapped in an object whose destructor wipes its bytes with OPENSSL_cleanse, a
// wipe the compiler does not optimize away. Keep the object in a short scope, and remember that
// copies taken out of it are not wiped.
TSenhaEmUso TDFeSSLCryptClass::Senha() const { return TSenhaEmUso(FpDFeSSL->Senha()); }

// Does not return, which is why the value-returning methods that call it have no return statement.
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

// Loads nothing and only sets the flag. With this base class the certificate step of a send
// passes, and the certificate getters answer from empty data.
void TDFeSSLCryptClass::CarregarCertificado() { FpCertificadoLido = true; }

void TDFeSSLCryptClass::DescarregarCertificado() {
    // Drops the certificate list along with the data of the loaded certificate, so a list read
    // earlier has to be read again.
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
    // The serial number stands for the whole record: once it is filled, the data is served without
    // loading anything. If a load leaves it empty, the loaded flag keeps later getters from
    // loading again.
    if (FpDadosCertificado.NumeroSerie().empty()) CarregarCertificadoSeNecessario();
}

// This getter and those after it may load the certificate, so even a simple read can be slow or
// raise.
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
    // A send thread gets its transport from here. A concrete transport has to return its own type,
    // or the thread would run the base Enviar, which raises.
    return std::make_unique<TDFeSSLHttpClass>(ADFeSSL);
}

void TDFeSSLHttpClass::ConfigurarHTTP(const std::string&, const std::string&, const std::string&) {
    throw DOREvEZaRererevoz(std::string("Método \"ConfigurarHTTP\" não implementado em: ") + NomeClasse());
}

std::string TDFeSSLHttpClass::Enviar(const std::string&, const std::string&, const std::string&,
                                     const std::string&) {
    // On the direct path this reaches the caller; on a send thread it is swallowed and shows up as
    // a time-out.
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
        // Accepts the word only as the name of a start tag, plain or with a namespace prefix. In
        // an end tag a slash precedes it, so that is passed over.
        if (p == 0 || (ConteudoXML[p - 1] != '<' && ConteudoXML[p - 1] != ':')) continue;
        const size_t fim_tag = ConteudoXML.find('>', p);
        const std::string tag =
            ConteudoXML.substr(p, fim_tag == std::string::npos ? std::string::npos : fim_tag - p);
        const size_t a = tag.find("Algorithm=");
        // "Algorithm=" has 10 characters, so a + 10 is the opening quote, single or double, and
        // the value starts at a + 11. In SignatureMethod Algorithm="X", a is 16, the quote is at
        // 26 and the closing one at 28, which leaves the one character X.
        if (a != std::string::npos && a + 10 < tag.size()) {
            const char aspa = tag[a + 10];
            const size_t fim = tag.find(aspa, a + 11);
            if (fim != std::string::npos) algoritmo = tag.substr(a + 11, fim - a - 11);
        }
        // The first start tag decides, even when it has no readable Algorithm; nome then stays
        // empty and raises below.
        break;
    }
    std::string nome;
    for (const char* ns : {"http://www.w3.org/2000/09/xmldsig#", "http://www.w3.org/2001/04/xmldsig-more#"}) {
        // Tests for a prefix and keeps what follows the "#", such as "rsa-sha256". An identifier
        // from another namespace leaves nome empty and is reported as not recovered, while an
        // unlisted name such as "hmac-sha1" is reported as not supported.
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

std::string TDFeSSLXmlSignClass::IncluirModeloAssinatura(const std::string& ConteudoXML, bool AddX509Data,
                                                         const std::string& docElement,
                                                         const std::string& IdSignature,
                                                         const std::string& IdAttr) {
    const std::string uri = ExtrairURI(ConteudoXML, IdAttr);
    const std::string fim = "</" + docElement + ">";
    // The last end tag is taken, so an inner element of the same name does not attract the
    // signature. The tag must be spelled without blanks, as in "</a>".
    const size_t p = ConteudoXML.rfind(fim);
    if (p == std::string::npos) throw DOREvEZaRererevoz("Não encontrei final do elemento: " + fim);
    // The signature block becomes the last child of docElement. The result ends with that end tag:
    // text after it, such as a final line break, is not carried over.
    return ConteudoXML.substr(0, p) +
           MontarAssinaturaXml(uri, AddX509Data, IdSignature, FpDFeSSL->SSLDgst()) + fim;
}

namespace {

// Start and end (past its end tag) of the element whose Id the first
// Reference names, or of the document element for an empty URI; npos when
// there is none.
std::pair<size_t, size_t> ElementoReferenciado(const std::string& xml) {
    if (xml.find("<Reference URI=\"\"") != std::string::npos) {
        // An empty URI signs the whole document. The loop steps over the declaration, comments and
        // DOCTYPE to the first real element, and the range runs to the last ">".
        size_t ini = xml.find('<');
        while (ini != std::string::npos && ini + 1 < xml.size() &&
               (xml[ini + 1] == '?' || xml[ini + 1] == '!'))
            ini = xml.find('<', ini + 1);
        const size_t fim = xml.rfind('>');
        if (ini == std::string::npos || fim == std::string::npos || fim < ini)
            return {std::string::npos, std::string::npos};
        return {ini, fim + 1};
    }
    const size_t ref = xml.find("<Reference URI=\"#");
    if (ref == std::string::npos) return {std::string::npos, std::string::npos};
    // The searched text is 17 characters long, so ini is the first character of the id. An empty
    // id counts as not found.
    const size_t ini = ref + 17;
    const size_t aspas = xml.find('"', ini);
    if (aspas == std::string::npos || aspas == ini) return {std::string::npos, std::string::npos};
    const std::string id = xml.substr(ini, aspas - ini);
    // The leading space keeps the end of a longer attribute name from matching, and the closing
    // quote keeps id "N1" from matching "N12". The element has to start before its Reference; a
    // match after it is skipped.
    for (const char* forma : {"Id=\"", "id=\"", "ID=\""}) {
        const size_t atributo = xml.find(std::string(" ") + forma + id + "\"");
        if (atributo == std::string::npos || atributo > ref) continue;
        const size_t abre = xml.rfind('<', atributo);
        if (abre == std::string::npos) break;
        size_t fimNome = abre + 1;
        while (fimNome < xml.size() && xml[fimNome] != ' ' && xml[fimNome] != '>' && xml[fimNome] != '\t' &&
               xml[fimNome] != '\r' && xml[fimNome] != '\n')
            ++fimNome;
        // Builds the end tag from the element's name: <inf Id="N1" v="4"> gives "</inf>". The
        // first such tag after the attribute closes the range, so the element must not contain
        // another of its own name.
        const std::string fecha = "</" + xml.substr(abre + 1, fimNome - abre - 1) + ">";
        const size_t f = xml.find(fecha, atributo);
        if (f == std::string::npos) break;
        return {abre, f + fecha.size()};
    }
    return {std::string::npos, std::string::npos};
}

// Removes CR and LF only; blanks and tabs stay.
std::string SemQuebras(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != '\n' && c != '\r') r += c;
    return r;
}

}  // namespace

// Works on a signed text, so the order matters: the signed element is set apart before line breaks
// go, and only then is the signature's key data edited.
std::string TDFeSSLXmlSignClass::NormalizarXMLAssinado(const std::string& ConteudoXML,
                                                       const std::string& X509Certificate) {
    std::string xml = ConteudoXML;
    // A declaration that does not state UTF-8 is dropped; a text without one passes unchanged.
    if (IniciaCom(TrimEsquerda(xml), "<?xml") && !XMLDeclaraUTF8(xml)) xml = XMLSemDeclaracao(xml);

    // The signed element keeps its own line breaks: its digest covers them.
    const auto [ini, fim] = ElementoReferenciado(xml);
    // Without a referenced element every line break goes. Otherwise only the text before and after
    // the element loses them, and the element itself is copied byte for byte.
    if (ini == std::string::npos)
        xml = SemQuebras(xml);
    else
        xml = SemQuebras(xml.substr(0, ini)) + xml.substr(ini, fim - ini) + SemQuebras(xml.substr(fim));

    // The search runs from the end, so with several signatures the last one is edited. A text
    // without a signature value is returned as it stands.
    const size_t sv = xml.rfind("<SignatureValue>");
    if (sv != std::string::npos) {
        if (!X509Certificate.empty()) {
            const std::string certificado = "<X509Certificate>" + X509Certificate + "</X509Certificate>";
            const size_t dados = xml.find("<X509Data>", sv);
            const size_t chave = xml.find("<KeyInfo>", sv);
            // The given certificate replaces everything inside X509Data, so chain certificates go
            // too. Without X509Data it replaces all the content of KeyInfo, including a KeyValue.
            // The offsets 10 and 9 are the lengths of the two start tags.
            if (dados != std::string::npos) {
                const size_t a = dados + 10, b = xml.rfind("</X509Data>");
                if (b != std::string::npos && b >= a) xml = xml.substr(0, a) + certificado + xml.substr(b);
            } else if (chave != std::string::npos) {
                const size_t a = chave + 9, b = xml.rfind("</KeyInfo>");
                if (b != std::string::npos && b >= a)
                    xml = xml.substr(0, a) + "<X509Data>" + certificado + "</X509Data>" + xml.substr(b);
            }
        } else {
            // With no certificate given, the last one in the text is kept: of C1, C2 and C3, the
            // erase runs from the start of C1 to the start of C3. With a single certificate both
            // positions are equal and nothing is removed.
            const size_t primeiro = xml.find("<X509Certificate>", sv);
            const size_t ultimo = xml.rfind("<X509Certificate>");
            if (primeiro != std::string::npos && ultimo > primeiro) xml.erase(primeiro, ultimo - primeiro);
        }
        // Blanks are removed from the signature value to the end of KeyInfo, or to the end of the
        // text without one, because Base64 may come wrapped with them. Tags in this span must
        // carry no attributes, since the blank before an attribute would go too.
        const size_t fimChave = xml.find("</KeyInfo>", sv);
        const size_t ate = fimChave == std::string::npos ? xml.size() : fimChave;
        std::string trecho = xml.substr(sv, ate - sv);
        std::erase(trecho, ' ');
        xml = xml.substr(0, sv) + trecho + xml.substr(ate);
    }
    return xml;
}

}  // namespace pdv
