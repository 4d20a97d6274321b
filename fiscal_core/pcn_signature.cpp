#include "fiscal_core/pcn_signature.h"

#include <algorithm>

#include "fiscal_core/entidades_xml.h"

namespace pdv {

namespace {

constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

std::string ComAlgoritmo(const std::string& elemento, const std::string& algoritmo) {
    return elemento + " Algorithm=\"" + algoritmo + "\"/";
}

}  // namespace

void TSignature::Clear() {
    URI.clear();
    DigestValue.clear();
    SignatureValue.clear();
    X509Certificate.clear();
}

void TSignature::Assign(const TSignature& Source) {
    if (&Source == this) return;
    URI = Source.URI;
    DigestValue = Source.DigestValue;
    SignatureValue = Source.SignatureValue;
    X509Certificate = Source.X509Certificate;
}

bool TSignature::GerarXML() {
    // Each block is written by a fresh writer with the caller's options: in a
    // writer kept from the block before, the path of open groups (where its
    // self-closing tags and the groups opened with attributes stay) would
    // grow at every regeneration.
    std::vector<std::string> alertas = std::move(Gerador.ListaDeAlertas);
    {
        TGerador bloco;
        bloco.Opcoes = Gerador.Opcoes;
        bloco.Prefixo = Gerador.Prefixo;
        bloco.IgnorarTagNivel = Gerador.IgnorarTagNivel;
        Gerador = std::move(bloco);
    }
    Gerador.Opcoes.TagVaziaNoFormatoResumido = false;
    // Self-closing tags raise the level like start tags; these entries bring
    // the following lines back. The Transform entry matches only the
    // Canonical XML transform, not the enveloped-signature one.
    Gerador.IgnorarTagIdentacao =
        "|Reference URI|SignatureMethod|Transform Algorithm=\"http://www.w3.org/TR/|/Transforms|/Reference|";

    // The values may come from a document read back from outside: escaped,
    // so that markup in them cannot break the document (Base64 is unchanged).
    auto campo = [this](const char* id, const char* tag, const std::string& valor, const char* descricao) {
        Gerador.wCampo(TpcnTipoCampo::tcStr, id, tag, 0, 999, 1, EscaparXML(valor), descricao, false);
    };

    Gerador.wGrupo("Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"", "XS01");
    // SignedInfo is what the signature value signs, blanks and line breaks
    // included, and the signers sign it without them: indented, it would
    // no longer match. So it stays on one line, at its own level.
    const bool identar = Gerador.Opcoes.IdentarXML;
    if (identar) {
        const int brancos = Gerador.Opcoes.TamanhoIdentacao * Gerador.Opcoes.NivelIdentacao;
        Gerador.ArquivoFormatoXML.append(static_cast<std::size_t>(std::max(brancos, 0)), ' ');
    }
    Gerador.Opcoes.IdentarXML = false;
    Gerador.wGrupo("SignedInfo", "XS02");
    Gerador.wGrupo(ComAlgoritmo("CanonicalizationMethod", kC14N), "XS03");
    Gerador.wGrupo(ComAlgoritmo("SignatureMethod", "http://www.w3.org/2000/09/xmldsig#rsa-sha1"), "XS05");
    Gerador.wGrupo("Reference URI=\"" + EscaparXML(PrefixoReferencia + URI) + "\"", "XS07");
    Gerador.wGrupo("Transforms", "XS10");
    Gerador.wGrupo(ComAlgoritmo("Transform", "http://www.w3.org/2000/09/xmldsig#enveloped-signature"),
                   "SX12");
    Gerador.wGrupo(ComAlgoritmo("Transform", kC14N), "SX12");
    Gerador.wGrupo("/Transforms");
    Gerador.wGrupo(ComAlgoritmo("DigestMethod", "http://www.w3.org/2000/09/xmldsig#sha1"), "XS15");
    campo("XS17", "DigestValue", DigestValue, "Digest Value");
    Gerador.wGrupo("/Reference");
    Gerador.wGrupo("/SignedInfo");
    Gerador.Opcoes.IdentarXML = identar;
    if (identar) Gerador.ArquivoFormatoXML += "\r\n";
    campo("XS18", "SignatureValue", SignatureValue, "Signature Value");
    Gerador.wGrupo("KeyInfo", "XS19");
    Gerador.wGrupo("X509Data", "XS20");
    campo("XS21", "X509Certificate", X509Certificate, "X509 Certificate");
    Gerador.wGrupo("/X509Data");
    Gerador.wGrupo("/KeyInfo");
    Gerador.wGrupo("/Signature");

    // The list is kept from call to call; an alert it holds already (the
    // same value written again) is not given twice.
    for (std::string& a : Gerador.ListaDeAlertas)
        if (std::find(alertas.begin(), alertas.end(), a) == alertas.end()) alertas.push_back(std::move(a));
    Gerador.ListaDeAlertas = std::move(alertas);
    return Gerador.ListaDeAlertas.empty();
}

bool GerarTagAssinaturaNoModo(TpcnTagAssinatura modo, const TSignature& assinatura) {
    const bool d = !assinatura.DigestValue.empty(), s = !assinatura.SignatureValue.empty(),
               c = !assinatura.X509Certificate.empty();
    switch (modo) {
        case TpcnTagAssinatura::taSempre:
            return true;
        case TpcnTagAssinatura::taNunca:
            return false;
        case TpcnTagAssinatura::taSomenteSeAssinada:
            return d && s && c;
        case TpcnTagAssinatura::taSomenteParaNaoAssinada:
            return !d && !s && !c;
    }
    return false;
}

}  // namespace pdv
