// The CF-e the simulated device issues: the sale data read with libxml2, the
// values the device computes (gross and net item values, the apportioned
// subtotal discount and surcharge, the taxes, totals and change), the key,
// the QR-code signature and the enveloped XML signature over infCFe.
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cstdio>
#include <memory>

#include "nucleo.h"

namespace satsim {

namespace {

// These identifiers are written into the signature, and Assinar must really do what they name.
// Changing one without changing Canonico, Sha256 or Chaves::Assinar to match gives a signature
// that a verifier rejects.
constexpr const char* kDSig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr const char* kRsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
constexpr const char* kSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";

// Decimals are held in millionths; money in cents.
constexpr int64_t U = 1000000;
// One cent is 10000 millionths, so 12.34 is 12340000 in millionths and 1234 in cents. Both scales
// are plain int64_t, so the compiler does not catch a mix-up.
constexpr int64_t kCentavo = U / 100;

// Lets a refusal thrown halfway through an emission free both the tree being read and the tree
// being built. Node pointers taken from a Doc are valid only while it lives.
struct LiberarDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, LiberarDoc>;

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// ---------------------------------------------------------------------------
// Reading the data sent.

[[noreturn]] void Ausente(const std::string& oque) {
    // Being noreturn, it lets callers test and carry on without a return of their own. The error's
    // retorno stays empty, so the refusal counts as the operation's ordinary content error.
    throw ErroConteudo("1011", "Grupo ou campo obrigatório ausente: " + oque);
}

[[noreturn]] void Invalido(const std::string& oque) {
    throw ErroConteudo("1012", "Conteúdo inválido: " + oque);
}

// A null node gives false, so callers may pass a missing root unchecked. The comparison is on the
// local name; the namespace is not looked at.
bool EhElemento(xmlNodePtr n, const char* nome) {
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, X(nome)) == 0;
}

// Looks at direct children only, and the first match wins when a name is repeated. A null parent
// gives null, so lookups can be chained through an optional group without a test at each step.
xmlNodePtr Filho(xmlNodePtr pai, const char* nome) {
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (EhElemento(n, nome)) return n;
    return nullptr;
}

std::vector<xmlNodePtr> Filhos(xmlNodePtr pai, const char* nome) {
    std::vector<xmlNodePtr> r;
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (EhElemento(n, nome)) r.push_back(n);
    return r;
}

// The first element child, whatever its name (the tax sub-groups).
xmlNodePtr PrimeiroElemento(xmlNodePtr pai) {
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) return n;
    return nullptr;
}

std::string Nome(xmlNodePtr n) { return reinterpret_cast<const char*>(n->name); }

// libxml2 hands over an allocated copy holding the text of the descendants too, which must be
// released with xmlFree. The result is trimmed, so an element holding only blanks should count as
// empty.
std::string Conteudo(xmlNodePtr n) {
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return Aparar(s);
}

// An absent element and an empty one both give an empty string; callers that must tell them apart
// need Filho.
std::string Valor(xmlNodePtr pai, const char* nome) {
    xmlNodePtr n = Filho(pai, nome);
    return n ? Conteudo(n) : std::string();
}

// Unlike Conteudo, the attribute's text is not trimmed, so stray blanks in nItem or chCanc take
// part in the later checks.
std::string Atributo(xmlNodePtr n, const char* nome) {
    xmlChar* c = xmlGetProp(n, X(nome));
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

xmlNodePtr Exigir(xmlNodePtr pai, const char* nome, const std::string& onde) {
    xmlNodePtr n = Filho(pai, nome);
    if (!n) Ausente(onde + nome);
    return n;
}

// Refuses an empty element as well as a missing one, with the same error 1011. `onde` is the path
// put before the name in the message and has to end in a slash.
std::string ExigirValor(xmlNodePtr pai, const char* nome, const std::string& onde) {
    const std::string v = Valor(pai, nome);
    if (v.empty()) Ausente(onde + nome);
    return v;
}

// A plain non-negative decimal with at most `casas` decimals, in millionths.
int64_t Decimal(const std::string& texto, int casas, const std::string& campo) {
    // Works on the text digit by digit, so no binary floating point touches an amount. A sign, an
    // exponent or a comma is refused, as is a decimal too many, even a zero: with casas 2, "1.500"
    // is invalid.
    const auto ponto = texto.find('.');
    const std::string inteiro = texto.substr(0, ponto);
    const std::string fracao = ponto == std::string::npos ? "" : texto.substr(ponto + 1);
    if (!SoDigitos(inteiro) || inteiro.size() > 12 || (ponto != std::string::npos && !SoDigitos(fracao)) ||
        static_cast<int>(fracao.size()) > casas)
        Invalido(campo + " [" + texto + "]");
    // The limit of 12 integer digits keeps the product below 10^18, well inside int64_t.
    int64_t v = std::stoll(inteiro) * U;
    // The first decimal weighs 100000 millionths and each further one a tenth of that: "2.35"
    // gives 2000000 + 300000 + 50000 = 2350000. With more than 6 decimals the weight would reach
    // 0, so casas must not go above 6.
    int64_t peso = U / 10;
    for (char c : fracao) {
        v += (c - '0') * peso;
        peso /= 10;
    }
    return v;
}

// The division is exact because Decimal has already refused a third decimal: "12.34" becomes
// 12340000 and then 1234.
int64_t Centavos(const std::string& texto, const std::string& campo) {
    return Decimal(texto, 2, campo) / kCentavo;
}

// An absent or empty field counts as 0, but one that is present must still be valid. `pai` may be
// null.
int64_t CentavosOpcional(xmlNodePtr pai, const char* nome, const std::string& onde) {
    const std::string v = Valor(pai, nome);
    return v.empty() ? 0 : Centavos(v, onde + nome);
}

// num / den rounded by ABNT NBR 5891: an exact half goes to the even
// neighbour, anything above it up.
int64_t Arredondar(__int128 num, __int128 den) {
    // Works for num >= 0 and den > 0 only. 5/2 gives q = 2 and r = 1, an exact half with q even,
    // so 2; 7/2 gives q = 3, odd, so 4. The 128-bit type is needed because the product of two
    // values in millionths can overflow 64 bits.
    __int128 q = num / den;
    const __int128 r = num % den;
    if (2 * r > den || (2 * r == den && q % 2 == 1)) ++q;
    return static_cast<int64_t>(q);
}

// Pads the cents to two digits, so 5 becomes "0.05". It expects an amount of 0 or more, since the
// remainder of a negative one would print its own sign after the point.
std::string Dinheiro(int64_t centavos) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(centavos / 100),
                  static_cast<long long>(centavos % 100));
    return buf;
}

// Drops what lies beyond the fourth decimal without rounding. Nothing is lost on a value read with
// Decimal at 4 places: 1500000 gives 15000 and then "1.5000".
std::string Quatro(int64_t milionesimos) {
    const int64_t v = milionesimos / 100;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%04lld", static_cast<long long>(v / 10000),
                  static_cast<long long>(v % 10000));
    return buf;
}

// An entry that is present but empty also yields the default, so clearing a value in the
// registration brings the default back.
std::string Estado(const Emissao& e, const char* chave, const char* padrao = "") {
    const auto it = e.estado->find(chave);
    return it == e.estado->end() || it->second.empty() ? padrao : it->second;
}

// ---------------------------------------------------------------------------
// Writing the document.

xmlNodePtr Novo(xmlNodePtr pai, const char* nome, const std::string& texto) {
    // xmlNewTextChild takes raw text and escapes it on output. xmlNewChild expects content that is
    // already escaped, so a name such as "A & B" would break there.
    return xmlNewTextChild(pai, nullptr, X(nome), X(texto.c_str()));
}

xmlNodePtr NovoGrupo(xmlNodePtr pai, const char* nome) { return xmlNewChild(pai, nullptr, X(nome), nullptr); }

void NovoSeHouver(xmlNodePtr pai, const char* nome, const std::string& texto) {
    if (!texto.empty()) Novo(pai, nome, texto);
}

// Copies the listed children of `origem` that are present, in this order.
void Copiar(xmlNodePtr destino, xmlNodePtr origem, std::initializer_list<const char*> nomes) {
    // The output order is that of the list, not that of the data sent; fields outside the list are
    // silently left out.
    for (const char* nome : nomes) NovoSeHouver(destino, nome, Valor(origem, nome));
}

// The document subset of one element and its descendants, as Canonical XML
// 1.0 renders it (the in-scope namespaces of the apex included).
int Visivel(void* raiz, xmlNodePtr no, xmlNodePtr pai) {
    // Namespace declarations carry no parent link that could be followed, so for them, and for
    // attributes, the walk starts at the element libxml2 passes in. The node is visible when
    // `raiz` itself is met on the way up.
    xmlNodePtr n = no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE ? pai : no;
    for (; n; n = n->parent)
        if (n == raiz) return 1;
    return 0;
}

std::string Canonico(xmlDocPtr doc, xmlNodePtr raiz) {
    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
    // Rendering from the whole document instead of a detached copy lets namespaces declared above
    // `raiz` reach the result. SignedInfo depends on this, as its xmlns is declared on Signature.
    if (xmlC14NExecute(doc, Visivel, raiz, XML_C14N_1_0, nullptr, 0, buf) < 0) {
        xmlOutputBufferClose(buf);
        throw std::runtime_error("SAT simulado: falha na canonicalização");
    }
    // The text is copied out before the close, which frees the buffer it points into.
    std::string r(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buf)), xmlOutputBufferGetSize(buf));
    xmlOutputBufferClose(buf);
    return r;
}

// Appends to the root the enveloped signature over the element `inf`, whose
// Id is `id`: RSA-SHA256 over SignedInfo, SHA-256 digest, Canonical XML 1.0.
void Assinar(xmlDocPtr doc, xmlNodePtr inf, const std::string& id, const Chaves& chaves) {
    // Signature becomes a sibling of `inf`, not a child, so adding it does not alter the bytes
    // that are digested. A change made inside `inf` after this call would invalidate the
    // signature.
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    xmlNodePtr sig = xmlNewChild(raiz, nullptr, X("Signature"), nullptr);
    xmlNsPtr ns = xmlNewNs(sig, X(kDSig), nullptr);
    xmlSetNs(sig, ns);
    xmlNodePtr si = xmlNewChild(sig, ns, X("SignedInfo"), nullptr);
    xmlNewProp(xmlNewChild(si, ns, X("CanonicalizationMethod"), nullptr), X("Algorithm"), X(kC14N));
    xmlNewProp(xmlNewChild(si, ns, X("SignatureMethod"), nullptr), X("Algorithm"), X(kRsaSha256));
    xmlNodePtr ref = xmlNewChild(si, ns, X("Reference"), nullptr);
    xmlNewProp(ref, X("URI"), X(("#" + id).c_str()));
    xmlNodePtr trs = xmlNewChild(ref, ns, X("Transforms"), nullptr);
    xmlNewProp(xmlNewChild(trs, ns, X("Transform"), nullptr), X("Algorithm"), X(kEnveloped));
    xmlNewProp(xmlNewChild(trs, ns, X("Transform"), nullptr), X("Algorithm"), X(kC14N));
    xmlNewProp(xmlNewChild(ref, ns, X("DigestMethod"), nullptr), X("Algorithm"), X(kSha256));
    // The order matters from here on: the digest has to be in SignedInfo before SignedInfo is
    // canonicalised and signed, because the signature covers the document only through that
    // digest.
    const std::string digest = Base64(Sha256(Canonico(doc, inf)));
    xmlNewTextChild(ref, ns, X("DigestValue"), X(digest.c_str()));
    const std::string valor = Base64(chaves.Assinar(Canonico(doc, si)));
    xmlNewTextChild(sig, ns, X("SignatureValue"), X(valor.c_str()));
    xmlNodePtr x509 = xmlNewChild(xmlNewChild(sig, ns, X("KeyInfo"), nullptr), ns, X("X509Data"), nullptr);
    xmlNewTextChild(x509, ns, X("X509Certificate"), X(chaves.CertificadoBase64().c_str()));
}

// Without an XML declaration, without indentation, double-quoted.
std::string Serializar(xmlDocPtr doc) {
    xmlBufferPtr buf = xmlBufferCreate();
    // No formatting option is given, because added whitespace inside infCFe or SignedInfo would
    // change their canonical form and the finished signature would no longer verify.
    xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_DECL);
    xmlSaveDoc(ctx, doc);
    // Closing the context flushes what it still holds, so the buffer may be read only after this.
    xmlSaveClose(ctx);
    std::string r(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                  static_cast<size_t>(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    while (!r.empty() && (r.back() == '\n' || r.back() == '\r')) r.pop_back();
    return r;
}

Doc Ler(const std::string& dados, const char* raiz) {
    // No DTD, no entity expansion, no network.
    Doc doc(xmlReadMemory(dados.data(), static_cast<int>(dados.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // Malformed XML and a wrong root share error 1010. The root test also keeps a cancellation
    // from being taken for a sale, and the reverse.
    if (!doc) throw ErroConteudo("1010", "XML malformado");
    xmlNodePtr r = xmlDocGetRootElement(doc.get());
    if (!EhElemento(r, raiz)) throw ErroConteudo("1010", std::string("Elemento raiz diferente de ") + raiz);
    return doc;
}

void ConferirVinculo(xmlNodePtr ide, const Emissao& e) {
    const std::string cnpj = ExigirValor(ide, "CNPJ", "ide/");
    const std::string signAC = ExigirValor(ide, "signAC", "ide/");
    // With no software house registered there is nothing to compare, which gets its own return
    // code instead of a mismatch. Setting retorno replaces the operation's usual content error.
    if (Estado(e, "cnpj_sh").empty()) {
        ErroConteudo erro("1003", "SAT não vinculado ao AC");
        erro.retorno = "003";
        throw erro;
    }
    // Both values must match exactly, character by character, so any difference in how the CNPJ is
    // punctuated is a mismatch.
    if (cnpj != Estado(e, "cnpj_sh") || signAC != Estado(e, "assinatura_sh")) {
        ErroConteudo erro("1004", "Vinculação do AC não confere");
        erro.retorno = "004";
        throw erro;
    }
}

std::string NumeroCaixa(xmlNodePtr ide) {
    const std::string caixa = ExigirValor(ide, "numeroCaixa", "ide/");
    // Checked before the conversion, so stoll gets at most three digits; "7" comes out as "007"
    // and "1000" is refused.
    if (!SoDigitos(caixa) || caixa.size() > 3) Invalido("ide/numeroCaixa [" + caixa + "]");
    return Zeros(std::stoll(caixa), 3);
}

// The identity comes from the device's registration, never from the sale data; IE and IM alone are
// chosen by the caller. A sale passes what it received, a cancellation what was stored with the
// last sale.
void Emitente(xmlNodePtr emit, const Emissao& e, const std::string& ie, const std::string& im) {
    Novo(emit, "CNPJ", Estado(e, "cnpj"));
    Novo(emit, "xNome", Estado(e, "xNome", "EMPRESA DO SAT SIMULADO"));
    NovoSeHouver(emit, "xFant", Estado(e, "xFant"));
    xmlNodePtr ender = NovoGrupo(emit, "enderEmit");
    for (const char* campo : {"xLgr", "nro", "xCpl", "xBairro", "xMun"})
        NovoSeHouver(ender, campo, Estado(e, campo));
    const std::string cep = Digitos(Estado(e, "CEP"));
    // Going through a number drops the leading zeros, and the padding to 8 digits puts them back,
    // so 01310100 stays whole.
    if (!cep.empty()) Novo(ender, "CEP", Zeros(std::stoll(cep), 8));
    Novo(emit, "IE", ie);
    NovoSeHouver(emit, "IM", im);
}

void Documento(xmlNodePtr pai, const std::string& documento) {
    // Length alone decides: 11 characters make a CPF and any other length that is not empty a
    // CNPJ. Without a buyer's document the group stays empty.
    if (documento.size() == 11)
        Novo(pai, "CPF", documento);
    else if (!documento.empty())
        Novo(pai, "CNPJ", documento);
}

std::string AssinaturaQRCode(const DocumentoEmitido& d, const Chaves& chaves) {
    // The fields and their order are what a checker of the QR code must rebuild. All four must
    // already be set in `d`; without a buyer the text ends in a bare "|".
    return Base64(chaves.Assinar(d.chave + "|" + d.timestamp + "|" + d.vCFe + "|" + d.cpfCnpj));
}

// A group of totals, written when one of them is above 0.
void GrupoDeTotais(xmlNodePtr pai, const char* grupo,
                   std::initializer_list<std::pair<const char*, int64_t>> valores) {
    // The group is all or nothing: a single amount above 0 writes every line, zeros as "0.00", and
    // otherwise the group is absent altogether.
    bool algum = false;
    for (const auto& v : valores) algum = algum || v.second > 0;
    if (!algum) return;
    xmlNodePtr t = NovoGrupo(pai, grupo);
    for (const auto& [nome, valor] : valores) Novo(t, nome, Dinheiro(valor));
}

// A document of the device: its root and infCFe, the key and the moment of
// this emission.
struct NovoDocumento {
    // Owns the tree that `inf` and `qr` point into. Moving the structure is fine, since the nodes
    // stay where they are on the heap.
    Doc doc;
    xmlNodePtr inf = nullptr;
    xmlNodePtr qr = nullptr;  // assinaturaQRCODE, filled at the end
    std::string id;
};

// Fills the key and the moment in `d` first, since IdeDoSAT and AssinaturaQRCode read them from
// there. The attributes other than versao are left to the caller, as a sale and a cancellation
// differ in them.
NovoDocumento Iniciar(const char* raiz, const Emissao& e, DocumentoEmitido& d) {
    NovoDocumento n;
    n.doc.reset(xmlNewDoc(X("1.0")));
    xmlNodePtr r = xmlNewNode(nullptr, X(raiz));
    xmlDocSetRootElement(n.doc.get(), r);
    n.inf = NovoGrupo(r, "infCFe");
    d.chave = MontarChave(Estado(e, "cuf", "35"), e.agora, Estado(e, "cnpj"),
                          Estado(e, "numero_serie", "900000001"), e.nCFe, e.cNF);
    n.id = "CFe" + d.chave;
    d.timestamp = Carimbo(e.agora);
    // The first 8 characters of the stamp are the date and the other 6 the time: 20240305143000
    // splits into 20240305 and 143000.
    d.dEmi = d.timestamp.substr(0, 8);
    d.hEmi = d.timestamp.substr(8);
    xmlNewProp(n.inf, X("versao"), X(Estado(e, "versao_layout", "0.07").c_str()));
    return n;
}

// ide from cUF to cDV, as the device fills it.
void IdeDoSAT(xmlNodePtr ide, const Emissao& e, const DocumentoEmitido& d) {
    Novo(ide, "cUF", Zeros(std::stoll(Estado(e, "cuf", "35")), 2));
    Novo(ide, "cNF", Zeros(e.cNF, 6));
    Novo(ide, "mod", "59");
    Novo(ide, "nserieSAT", Zeros(std::stoll(Estado(e, "numero_serie", "900000001")), 9));
    Novo(ide, "nCFe", Zeros(e.nCFe, 6));
    Novo(ide, "dEmi", d.dEmi);
    Novo(ide, "hEmi", d.hEmi);
    // Position 43, counted from 0, is the 44th and last digit of the key, the one MontarChave
    // appends as check digit.
    Novo(ide, "cDV", d.chave.substr(43));
}

// The rest of ide from the data sent: the software house, its signature, an
// empty assinaturaQRCODE and the register.
void IdeDoAC(NovoDocumento& n, xmlNodePtr ide, xmlNodePtr entrada) {
    Novo(ide, "CNPJ", Valor(entrada, "CNPJ"));
    Novo(ide, "signAC", Valor(entrada, "signAC"));
    // The element is created empty to hold its place between signAC and numeroCaixa; its text
    // depends on the total, which is not known yet. Concluir fills it through n.qr.
    n.qr = Novo(ide, "assinaturaQRCODE", "");
    Novo(ide, "numeroCaixa", NumeroCaixa(entrada));
}

// The QR-code signature, the XML signature and the text.
void Concluir(NovoDocumento& n, DocumentoEmitido& d, const Emissao& e) {
    // The QR-code signature goes in before the XML signature because it lies inside infCFe and is
    // covered by the digest. Base64 holds no "&" or "<", so xmlNodeSetContent can take it
    // unescaped.
    d.assinaturaQRCODE = AssinaturaQRCode(d, *e.chaves);
    xmlNodeSetContent(n.qr, X(d.assinaturaQRCODE.c_str()));
    Assinar(n.doc.get(), n.inf, n.id, *e.chaves);
    d.xml = Serializar(n.doc.get());
}

// ---------------------------------------------------------------------------
// The values of the items.

struct Item {
    // These point into the tree of the sale data, not the new document, and are valid while that
    // tree lives.
    xmlNodePtr det = nullptr, prod = nullptr, imposto = nullptr;
    bool servico = false;
    // All amounts are in cents. The first pass of EmitirVenda fills vProd to base, Ratear the two
    // shares, and the second pass vItem and the taxes, which are worked out from vItem where they
    // depend on the item's value.
    int64_t vProd = 0, vDesc = 0, vOutro = 0, base = 0, vRatDesc = 0, vRatAcr = 0, vItem = 0;
    int64_t vICMS = 0, vPIS = 0, vCOFINS = 0, vPISST = 0, vCOFINSST = 0, vBCISS = 0, vISSQN = 0;
};

// The value of a PIS or COFINS group: base × rate or quantity × amount per
// unit, to the cent.
struct NomesContribuicao {
    const char* perc;   // pPIS / pCOFINS
    const char* valor;  // vPIS / vCOFINS
};

int64_t Contribuicao(xmlNodePtr origem, xmlNodePtr destino, const NomesContribuicao& n,
                     const std::string& onde, bool exigeAliq, bool exigeQtde) {
    const std::string vBC = Valor(origem, "vBC"), perc = Valor(origem, n.perc);
    const std::string qBC = Valor(origem, "qBCProd"), vAliq = Valor(origem, "vAliqProd");
    // The sub-group's name may force one way of calculating. When it forces neither, quantity is
    // used only if both of its fields are filled; otherwise the rate applies, and a missing field
    // is reported as vBC or the rate.
    const bool qtde = exigeQtde || (!exigeAliq && !qBC.empty() && !vAliq.empty());
    int64_t valor = 0;
    if (qtde) {
        if (qBC.empty()) Ausente(onde + "qBCProd");
        if (vAliq.empty()) Ausente(onde + "vAliqProd");
        const __int128 q = Decimal(qBC, 4, onde + "qBCProd"), a = Decimal(vAliq, 4, onde + "vAliqProd");
        // Both factors are in millionths, so the product is divided by 10^6 × 10^4 to reach cents:
        // 10 units at 0.0512 give 51.2 cents, rounded to 0.51.
        valor = Arredondar(q * a, static_cast<__int128>(U) * kCentavo);
        Novo(destino, "qBCProd", qBC);
        Novo(destino, "vAliqProd", vAliq);
    } else {
        if (vBC.empty()) Ausente(onde + "vBC");
        if (perc.empty()) Ausente(onde + n.perc);
        const __int128 b = Centavos(vBC, onde + "vBC"), p = Decimal(perc, 4, onde + n.perc);
        // The rate is a fraction, not a percentage: 100.00 at 0.0165 is 10000 × 16500 / 1000000 =
        // 165 cents, or 1.65. The base is taken as sent and is not compared with the item's value.
        valor = Arredondar(b * p, U);
        Novo(destino, "vBC", vBC);
        Novo(destino, n.perc, perc);
    }
    Novo(destino, n.valor, Dinheiro(valor));
    return valor;
}

// PIS or COFINS with its sub-group (Aliq, Qtde, NT, SN, Outr).
int64_t GrupoContribuicao(xmlNodePtr imposto, xmlNodePtr destino, const char* grupo,
                          const NomesContribuicao& n) {
    const std::string onde = std::string("det/imposto/") + grupo + "/";
    xmlNodePtr g = Exigir(imposto, grupo, "det/imposto/");
    xmlNodePtr sub = PrimeiroElemento(g);
    if (!sub) Ausente(onde + "(subgrupo)");
    // The kind is what follows the group's name, so PISAliq gives "Aliq" and COFINSNT gives "NT".
    // One routine can thus serve both contributions.
    const std::string nome = Nome(sub), tipo = nome.substr(std::string(grupo).size());
    xmlNodePtr saida = NovoGrupo(NovoGrupo(destino, grupo), nome.c_str());
    const std::string cst = ExigirValor(sub, "CST", onde + nome + "/");
    Novo(saida, "CST", cst);
    const std::string ondeSub = onde + nome + "/";
    if (tipo == "Aliq") return Contribuicao(sub, saida, n, ondeSub, true, false);
    if (tipo == "Qtde") return Contribuicao(sub, saida, n, ondeSub, false, true);
    if (tipo == "Outr") return Contribuicao(sub, saida, n, ondeSub, false, false);
    // These kinds carry a CST and no amount, so they add nothing to the totals.
    if (tipo == "NT" || tipo == "SN") return 0;
    Invalido(onde + nome);
}

int64_t GrupoST(xmlNodePtr imposto, xmlNodePtr destino, const char* grupo, const NomesContribuicao& n) {
    // The group is optional, unlike PIS and COFINS themselves: when it is absent, nothing is
    // written and the amount is 0.
    xmlNodePtr g = Filho(imposto, grupo);
    if (!g) return 0;
    return Contribuicao(g, NovoGrupo(destino, grupo), n, std::string("det/imposto/") + grupo + "/", false,
                        false);
}

void Icms(Item& it, xmlNodePtr destino) {
    xmlNodePtr g = Filho(it.imposto, "ICMS");
    if (!g) return;
    xmlNodePtr saida = NovoGrupo(destino, "ICMS");
    xmlNodePtr sub = PrimeiroElemento(g);
    if (!sub) return;
    const std::string nome = Nome(sub), onde = "det/imposto/ICMS/" + nome + "/";
    xmlNodePtr s = NovoGrupo(saida, nome.c_str());
    Novo(s, "Orig", ExigirValor(sub, "Orig", onde));
    // The sub-group's name decides which code is mandatory, CST or CSOSN; a name outside these
    // four is refused.
    if (nome == "ICMS00" || nome == "ICMS40") {
        Novo(s, "CST", ExigirValor(sub, "CST", onde));
    } else if (nome == "ICMSSN102" || nome == "ICMSSN900") {
        Novo(s, "CSOSN", ExigirValor(sub, "CSOSN", onde));
    } else {
        Invalido("det/imposto/ICMS/" + nome);
    }
    if (nome == "ICMS00" || nome == "ICMSSN900") {
        const std::string p = ExigirValor(sub, "pICMS", onde);
        // Here the rate is a percentage, hence the extra 100 in the divisor: 10.00 at 18.00 is
        // 1000 × 18000000 / 10^8 = 180 cents. The base is vItem, after the apportioned discount
        // and surcharge, so it must be set before this call.
        it.vICMS = Arredondar(static_cast<__int128>(it.vItem) * Decimal(p, 2, onde + "pICMS"),
                              static_cast<__int128>(U) * 100);
        Novo(s, "pICMS", p);
        Novo(s, "vICMS", Dinheiro(it.vICMS));
    }
}

void Issqn(Item& it, xmlNodePtr destino) {
    // Not tested for null, since EmitirVenda calls this only for items in which it found the ISSQN
    // group.
    xmlNodePtr g = Filho(it.imposto, "ISSQN");
    const std::string onde = "det/imposto/ISSQN/";
    const int64_t deducao = Centavos(ExigirValor(g, "vDeducISSQN", onde), onde + "vDeducISSQN");
    const std::string aliq = ExigirValor(g, "vAliq", onde);
    // The tax falls on the item's value less the deduction. With vItem 100.00, a deduction of
    // 20.00 and 5.00 percent, the base is 80.00 and the tax 4.00.
    it.vBCISS = it.vItem - deducao;
    if (it.vBCISS < 0) Invalido(onde + "vDeducISSQN maior que o valor do item");
    it.vISSQN = Arredondar(static_cast<__int128>(it.vBCISS) * Decimal(aliq, 2, onde + "vAliq"),
                           static_cast<__int128>(U) * 100);
    xmlNodePtr s = NovoGrupo(destino, "ISSQN");
    Novo(s, "vDeducISSQN", Dinheiro(deducao));
    Novo(s, "vBC", Dinheiro(it.vBCISS));
    Novo(s, "vAliq", aliq);
    Novo(s, "vISSQN", Dinheiro(it.vISSQN));
    Copiar(s, g, {"cMunFG", "cListServ", "cServTribMun"});
    Novo(s, "cNatOp", ExigirValor(g, "cNatOp", onde));
    Novo(s, "indIncFisc", ExigirValor(g, "indIncFisc", onde));
}

// The subtotal discount or surcharge over the items' values, in proportion,
// the remainder on the last item.
void Ratear(std::vector<Item*>& itens, int64_t total, int64_t Item::*campo) {
    // Leaving early on 0 matters: a sale without discount or surcharge must pass even when no item
    // takes part or all of them are worth 0.
    if (total == 0) return;
    int64_t soma = 0;
    for (const Item* it : itens) soma += it->base;
    if (soma <= 0) Invalido("total/DescAcrEntr sem itens para ratear");
    int64_t distribuido = 0;
    for (size_t i = 0; i < itens.size(); ++i) {
        // Each share is cut down to the cent and the last item takes what is left, so the shares
        // add up exactly to the total: 1.00 over three items of equal value gives 0.33, 0.33 and
        // 0.34.
        const int64_t parte =
            i + 1 == itens.size()
                ? total - distribuido
                : static_cast<int64_t>(static_cast<__int128>(total) * itens[i]->base / soma);
        itens[i]->*campo = parte;
        distribuido += parte;
    }
}

}  // namespace

int DigitoModulo11(std::string_view digitos) {
    // Weights run from 2 to 9 and start again, counted from the rightmost digit. For "12" the sum
    // is 2 × 2 + 1 × 3 = 7, and 11 - 7 gives 4.
    int soma = 0, peso = 2;
    for (size_t i = digitos.size(); i-- > 0;) {
        soma += (digitos[i] - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so both become 0.
    const int dv = 11 - soma % 11;
    return dv >= 10 ? 0 : dv;
}

std::string MontarChave(const std::string& cUF, const std::tm& agora, const std::string& cnpj,
                        const std::string& serie, int nCFe, int cNF) {
    // The widths 2 + 2 + 2 + 14 + 2 + 9 + 6 + 6 make 43 digits, and the check digit the 44th. The
    // text fields must be numeric: stoll throws on an empty one. tm_year counts from 1900 and
    // tm_mon from 0.
    const std::string base = Zeros(std::stoll(cUF), 2) + Zeros((agora.tm_year + 1900) % 100, 2) +
                             Zeros(agora.tm_mon + 1, 2) + Zeros(std::stoll(cnpj), 14) + "59" +
                             Zeros(std::stoll(serie), 9) + Zeros(nCFe, 6) + Zeros(cNF, 6);
    return base + std::to_string(DigitoModulo11(base));
}

// Works in two passes over the items. The first validates and values them all, then the subtotal
// amounts are apportioned, and the second writes the items with their taxes and gathers the
// totals. Any refusal is thrown, so the caller gets a complete signed document or none.
DocumentoEmitido EmitirVenda(const std::string& dadosVenda, const Emissao& e) {
    Doc entrada = Ler(dadosVenda, "CFe");
    xmlNodePtr inf = Exigir(xmlDocGetRootElement(entrada.get()), "infCFe", "");
    const std::string versaoDadosEnt = Atributo(inf, "versaoDadosEnt");
    if (versaoDadosEnt.empty()) Ausente("infCFe/versaoDadosEnt");
    xmlNodePtr ide = Exigir(inf, "ide", "infCFe/");
    xmlNodePtr emit = Exigir(inf, "emit", "infCFe/");
    xmlNodePtr dest = Exigir(inf, "dest", "infCFe/");
    xmlNodePtr total = Exigir(inf, "total", "infCFe/");
    xmlNodePtr pgto = Exigir(inf, "pgto", "infCFe/");
    ConferirVinculo(ide, e);

    const std::string cnpjEmit = ExigirValor(emit, "CNPJ", "emit/");
    const std::string ie = ExigirValor(emit, "IE", "emit/");
    const std::string indRat = ExigirValor(emit, "indRatISSQN", "emit/");
    // Compared as text, without removing punctuation. Since the CNPJ sent is not empty, passing
    // this test also proves that the device has one registered, which MontarChave needs.
    if (cnpjEmit != Estado(e, "cnpj")) throw ErroConteudo("1013", "CNPJ do emitente difere do CNPJ do SAT");
    // The IE is compared by its digits alone, so punctuation does not matter, and only when the
    // device has one registered.
    if (!Estado(e, "IE").empty() && Digitos(ie) != Digitos(Estado(e, "IE")))
        throw ErroConteudo("1013", "IE do emitente difere da IE do SAT");

    // The items' values first: the apportionment needs them all.
    std::vector<Item> itens;
    for (xmlNodePtr det : Filhos(inf, "det")) {
        Item it;
        it.det = det;
        it.prod = Exigir(det, "prod", "det/");
        it.imposto = Exigir(det, "imposto", "det/");
        const std::string nItem = Atributo(det, "nItem");
        if (!SoDigitos(nItem)) Invalido("det/nItem [" + nItem + "]");
        // The presence of ISSQN makes the item a service. That decides its tax, its totals group
        // and whether it may stay out of the apportionment.
        it.servico = Filho(it.imposto, "ISSQN") != nullptr;
        for (const char* campo : {"cProd", "xProd", "CFOP", "uCom", "qCom", "vUnCom", "indRegra"})
            ExigirValor(it.prod, campo, "det/prod/");
        const std::string regra = Valor(it.prod, "indRegra");
        if (regra != "A" && regra != "T") Invalido("det/prod/indRegra [" + regra + "]");
        const __int128 bruto = static_cast<__int128>(Decimal(Valor(it.prod, "qCom"), 4, "det/prod/qCom")) *
                               Decimal(Valor(it.prod, "vUnCom"), 3, "det/prod/vUnCom");
        const __int128 porCentavo = static_cast<__int128>(U) * kCentavo;
        // Rule A rounds and any other value, here T, cuts off. 1.5 × 3.33 is 4.995, or 499.5
        // cents: A gives 5.00, as 499 is odd, and T gives 4.99.
        it.vProd = regra == "A" ? Arredondar(bruto, porCentavo) : static_cast<int64_t>(bruto / porCentavo);
        it.vDesc = CentavosOpcional(it.prod, "vDesc", "det/prod/");
        it.vOutro = CentavosOpcional(it.prod, "vOutro", "det/prod/");
        // The value before the subtotal amounts, and the weight of the item in Ratear. It can be 0
        // but not negative, so a discount may at most consume the whole item.
        it.base = it.vProd - it.vDesc + it.vOutro;
        if (it.base < 0) Invalido("det/prod/vDesc maior que o valor do item");
        itens.push_back(it);
    }
    if (itens.empty()) Ausente("infCFe/det");
    if (itens.size() > 500) Invalido("mais de 500 itens");

    xmlNodePtr descAcr = Filho(total, "DescAcrEntr");
    // descAcr may be null here; the lookups pass the null along and the amount becomes 0.
    const int64_t vDescSubtot = CentavosOpcional(descAcr, "vDescSubtot", "total/DescAcrEntr/");
    const int64_t vAcresSubtot = CentavosOpcional(descAcr, "vAcresSubtot", "total/DescAcrEntr/");
    // Pointers into `itens` may be taken because the vector no longer grows; a push_back after
    // this point could leave them dangling.
    std::vector<Item*> rateados;
    for (Item& it : itens)
        if (!(it.servico && indRat == "N")) rateados.push_back(&it);
    int64_t somaRateada = 0;
    for (const Item* it : rateados) somaRateada += it->base;
    // Compared with the items that take part, not with the whole sale: services left out through
    // indRat "N" do not raise the limit.
    if (vDescSubtot > somaRateada) Invalido("total/DescAcrEntr/vDescSubtot maior que o subtotal");
    // Both amounts are shared in proportion to the same base, so the order of the two calls does
    // not matter.
    Ratear(rateados, vDescSubtot, &Item::vRatDesc);
    Ratear(rateados, vAcresSubtot, &Item::vRatAcr);

    // The document. versao before versaoDadosEnt: the program's reader
    // takes the first occurrence of an attribute's name.
    DocumentoEmitido d;
    NovoDocumento n = Iniciar("CFe", e, d);
    xmlNodePtr oInf = n.inf;
    xmlNewProp(oInf, X("versaoDadosEnt"), X(versaoDadosEnt.c_str()));
    xmlNewProp(oInf, X("versaoSB"), X("010000"));
    xmlNewProp(oInf, X("Id"), X(n.id.c_str()));
    xmlNodePtr oIde = NovoGrupo(oInf, "ide");
    IdeDoSAT(oIde, e, d);
    Novo(oIde, "tpAmb", Estado(e, "ambiente", "2"));
    IdeDoAC(n, oIde, ide);

    xmlNodePtr oEmit = NovoGrupo(oInf, "emit");
    Emitente(oEmit, e, ie, Valor(emit, "IM"));
    Novo(oEmit, "cRegTrib", Estado(e, "cRegTrib", "1"));
    NovoSeHouver(oEmit, "cRegTribISSQN", Valor(emit, "cRegTribISSQN"));
    Novo(oEmit, "indRatISSQN", indRat);

    xmlNodePtr oDest = NovoGrupo(oInf, "dest");
    // A CNPJ takes precedence when both documents are sent. The value is kept in `d` as well,
    // because the QR-code signature includes it.
    d.cpfCnpj = Digitos(Valor(dest, "CNPJ").empty() ? Valor(dest, "CPF") : Valor(dest, "CNPJ"));
    Documento(oDest, d.cpfCnpj);
    NovoSeHouver(oDest, "xNome", Valor(dest, "xNome"));
    if (xmlNodePtr entrega = Filho(inf, "entrega"))
        Copiar(NovoGrupo(oInf, "entrega"), entrega, {"xLgr", "nro", "xCpl", "xBairro", "xMun", "UF"});

    int64_t tICMS = 0, tProd = 0, tDesc = 0, tPIS = 0, tCOFINS = 0, tPISST = 0, tCOFINSST = 0, tOutro = 0;
    int64_t sBC = 0, sISS = 0, sPIS = 0, sCOFINS = 0, sPISST = 0, sCOFINSST = 0, vCFe = 0;
    const NomesContribuicao pis{"pPIS", "vPIS"}, cofins{"pCOFINS", "vCOFINS"};
    for (Item& it : itens) {
        // Must come first in this pass: ICMS, ISSQN and the sale's total all start from vItem.
        it.vItem = it.base - it.vRatDesc + it.vRatAcr;
        xmlNodePtr oDet = NovoGrupo(oInf, "det");
        xmlNewProp(oDet, X("nItem"), X(Atributo(it.det, "nItem").c_str()));
        xmlNodePtr p = NovoGrupo(oDet, "prod");
        Copiar(p, it.prod, {"cProd", "cEAN", "xProd", "NCM", "CEST", "CFOP", "uCom"});
        // The quantity is rewritten with four decimals, so "1.5" goes out as "1.5000", while the
        // unit price is copied as it was sent.
        Novo(p, "qCom", Quatro(Decimal(Valor(it.prod, "qCom"), 4, "det/prod/qCom")));
        Novo(p, "vUnCom", Valor(it.prod, "vUnCom"));
        Novo(p, "vProd", Dinheiro(it.vProd));
        Novo(p, "indRegra", Valor(it.prod, "indRegra"));
        if (it.vDesc > 0) Novo(p, "vDesc", Dinheiro(it.vDesc));
        if (it.vOutro > 0) Novo(p, "vOutro", Dinheiro(it.vOutro));
        Novo(p, "vItem", Dinheiro(it.vItem));
        if (it.vRatDesc > 0) Novo(p, "vRatDesc", Dinheiro(it.vRatDesc));
        if (it.vRatAcr > 0) Novo(p, "vRatAcr", Dinheiro(it.vRatAcr));
        for (xmlNodePtr obs : Filhos(it.prod, "obsFiscoDet")) {
            xmlNodePtr o = NovoGrupo(p, "obsFiscoDet");
            xmlNewProp(o, X("xCampoDet"), X(Atributo(obs, "xCampoDet").c_str()));
            Novo(o, "xTextoDet", Valor(obs, "xTextoDet"));
        }

        xmlNodePtr imp = NovoGrupo(oDet, "imposto");
        const std::string lei = Valor(it.imposto, "vItem12741");
        if (!lei.empty()) Novo(imp, "vItem12741", Dinheiro(Centavos(lei, "det/imposto/vItem12741")));
        if (it.servico)
            Issqn(it, imp);
        else
            Icms(it, imp);
        it.vPIS = GrupoContribuicao(it.imposto, imp, "PIS", pis);
        it.vPISST = GrupoST(it.imposto, imp, "PISST", pis);
        it.vCOFINS = GrupoContribuicao(it.imposto, imp, "COFINS", cofins);
        it.vCOFINSST = GrupoST(it.imposto, imp, "COFINSST", cofins);
        NovoSeHouver(oDet, "infAdProd", Valor(it.det, "infAdProd"));

        // Goods and services both enter the total of the CF-e, and only their breakdown is split.
        // The shares from Ratear already add up exactly, so the subtotal amounts need no further
        // correction here.
        vCFe += it.vItem;
        // A service's contributions go to ISSQNtot and those of goods to ICMSTot, so no amount is
        // counted in both groups.
        if (it.servico) {
            sBC += it.vBCISS;
            sISS += it.vISSQN;
            sPIS += it.vPIS;
            sCOFINS += it.vCOFINS;
            sPISST += it.vPISST;
            sCOFINSST += it.vCOFINSST;
        } else {
            tICMS += it.vICMS;
            tProd += it.vProd;
            tDesc += it.vDesc;
            tPIS += it.vPIS;
            tCOFINS += it.vCOFINS;
            tPISST += it.vPISST;
            tCOFINSST += it.vCOFINSST;
            tOutro += it.vOutro;
        }
    }

    xmlNodePtr oTotal = NovoGrupo(oInf, "total");
    GrupoDeTotais(oTotal, "ICMSTot",
                  {{"vICMS", tICMS},
                   {"vProd", tProd},
                   {"vDesc", tDesc},
                   {"vPIS", tPIS},
                   {"vCOFINS", tCOFINS},
                   {"vPISST", tPISST},
                   {"vCOFINSST", tCOFINSST},
                   {"vOutro", tOutro}});
    // The text kept in `d` is the one written to the document, so the total signed for the QR code
    // matches it to the character.
    d.vCFe = Dinheiro(vCFe);
    Novo(oTotal, "vCFe", d.vCFe);
    GrupoDeTotais(oTotal, "ISSQNtot",
                  {{"vBC", sBC},
                   {"vISS", sISS},
                   {"vPIS", sPIS},
                   {"vCOFINS", sCOFINS},
                   {"vPISST", sPISST},
                   {"vCOFINSST", sCOFINSST}});
    if (vDescSubtot > 0 || vAcresSubtot > 0) {
        xmlNodePtr t = NovoGrupo(oTotal, "DescAcrEntr");
        if (vDescSubtot > 0) Novo(t, "vDescSubtot", Dinheiro(vDescSubtot));
        if (vAcresSubtot > 0) Novo(t, "vAcresSubtot", Dinheiro(vAcresSubtot));
    }
    const std::string lei = Valor(total, "vCFeLei12741");
    // This informative amount is written even when the sale sends none, as "0.00".
    Novo(oTotal, "vCFeLei12741", Dinheiro(lei.empty() ? 0 : Centavos(lei, "total/vCFeLei12741")));

    xmlNodePtr oPgto = NovoGrupo(oInf, "pgto");
    int64_t pago = 0;
    const auto mps = Filhos(pgto, "MP");
    if (mps.empty()) Ausente("pgto/MP");
    for (xmlNodePtr mp : mps) {
        const std::string cMP = ExigirValor(mp, "cMP", "pgto/MP/");
        static const char* const validos[] = {"01", "02", "03", "04", "05", "10", "11", "12", "13", "99"};
        bool ok = false;
        // Compared as text, so the leading zero is required: "1" is refused where "01" passes.
        for (const char* v : validos) ok = ok || cMP == v;
        if (!ok) Invalido("pgto/MP/cMP [" + cMP + "]");
        const int64_t vMP = Centavos(ExigirValor(mp, "vMP", "pgto/MP/"), "pgto/MP/vMP");
        pago += vMP;
        xmlNodePtr o = NovoGrupo(oPgto, "MP");
        Novo(o, "cMP", cMP);
        Novo(o, "vMP", Dinheiro(vMP));
        NovoSeHouver(o, "cAdmC", Valor(mp, "cAdmC"));
    }
    // Checked before the change is worked out, which therefore cannot be negative: 50.00 paid on
    // 42.30 leaves 7.70, and an exact payment 0.00.
    if (pago < vCFe) throw ErroConteudo("1014", "Pagamentos não cobrem o total do CF-e");
    Novo(oPgto, "vTroco", Dinheiro(pago - vCFe));

    if (xmlNodePtr adic = Filho(inf, "infAdic")) {
        xmlNodePtr o = NovoGrupo(oInf, "infAdic");
        NovoSeHouver(o, "infCpl", Valor(adic, "infCpl"));
        for (xmlNodePtr obs : Filhos(adic, "obsFisco")) {
            xmlNodePtr g = NovoGrupo(o, "obsFisco");
            xmlNewProp(g, X("xCampo"), X(Atributo(obs, "xCampo").c_str()));
            Novo(g, "xTexto", Valor(obs, "xTexto"));
        }
    }

    d.ie = ie;
    d.im = Valor(emit, "IM");
    // Must stay after the last element is added to infCFe, since anything written there later
    // would fall outside the digest. It also needs d.vCFe and d.cpfCnpj, both set above.
    Concluir(n, d, e);
    return d;
}

// The request supplies only chCanc and the software house's data. The sale's date, total, buyer
// and registrations are read from the "ultima_" entries of the state, which must describe the sale
// being cancelled.
DocumentoEmitido EmitirCancelamento(const std::string& chave, const std::string& dadosCancelamento,
                                    const Emissao& e) {
    Doc entrada = Ler(dadosCancelamento, "CFeCanc");
    xmlNodePtr inf = Exigir(xmlDocGetRootElement(entrada.get()), "infCFe", "");
    const std::string chCanc = Atributo(inf, "chCanc");
    if (chCanc.empty()) Ausente("infCFe/chCanc");
    xmlNodePtr ide = Exigir(inf, "ide", "infCFe/");
    ConferirVinculo(ide, e);
    // The key arrives twice, as an argument and inside the XML, and the two must agree before
    // anything is built.
    if (chCanc != chave) throw ErroConteudo("1022", "chCanc difere da chave informada");

    DocumentoEmitido d;
    NovoDocumento n = Iniciar("CFeCanc", e, d);
    xmlNodePtr oInf = n.inf;
    xmlNewProp(oInf, X("Id"), X(n.id.c_str()));
    xmlNewProp(oInf, X("chCanc"), X(chCanc.c_str()));
    // The sale's emission, then the cancellation's own in ide.
    Novo(oInf, "dEmi", Estado(e, "ultima_dEmi"));
    Novo(oInf, "hEmi", Estado(e, "ultima_hEmi"));
    xmlNodePtr oIde = NovoGrupo(oInf, "ide");
    IdeDoSAT(oIde, e, d);
    IdeDoAC(n, oIde, ide);

    Emitente(NovoGrupo(oInf, "emit"), e, Estado(e, "ultima_ie"), Estado(e, "ultima_im"));
    // The buyer and the total are taken over as stored, so the cancellation's QR-code signature
    // covers the same values as the sale but under its own new key and time.
    d.cpfCnpj = Estado(e, "ultima_dest");
    Documento(NovoGrupo(oInf, "dest"), d.cpfCnpj);
    d.vCFe = Estado(e, "ultima_vCFe", "0.00");
    Novo(NovoGrupo(oInf, "total"), "vCFe", d.vCFe);

    Concluir(n, d, e);
    return d;
}

bool LerConfiguracaoRede(const std::string& xml, Valores& campos, std::string& mascarado) {
    // Read directly and not through Ler, because a document that does not parse is an ordinary
    // false here and not a refusal by exception.
    Doc doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!EhElemento(raiz, "config")) return false;
    for (xmlNodePtr n = raiz->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        const std::string nome = Nome(n);
        if (nome == "codigo" || nome == "senha" || nome == "proxy_senha") {
            // The secrets are overwritten in the tree itself and skipped, so they reach neither
            // `campos` nor the text serialised below. A new secret element has to be added to this
            // test, or it will show up in both.
            xmlNodeSetContent(n, X("******"));
            continue;
        }
        campos[nome] = Conteudo(n);
    }
    // Has to follow the loop, as the masking is done in the tree. On a false return `mascarado`
    // and `campos` are left as the caller passed them.
    mascarado = Serializar(doc.get());
    return true;
}

}  // namespace satsim
