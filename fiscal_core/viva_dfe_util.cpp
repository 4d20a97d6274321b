/*
 * Builds and checks the numbers and texts that fiscal documents carry, as free functions that keep
 * no state of their own between calls. The number checks first reduce the input to its digits,
 * then test the length and, where the number has them, a two-digit year against the system clock
 * and modulo-11 check digits, so punctuation is ignored and an answer may change with the date.
 * The signature template is plain text with empty elements. Both municipality lookups read the
 * state's file again on each call and stop at the first line that fits.
 */
#include "fiscal_core/viva_dfe_util.h"

#include <vector>

#include "fiscal_core/estados_uf.h"
#include "fiscal_core/viva_validador.h"
#include "platform/arquivos.h"
#include "platform/errors.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

int AnoAtualDoisDigitos() { return DecodeDateTime(Agora()).Ano % 100; }

// Compares the two digits at `de` with the current year, `margem` years either way: in a year
// ending in 25, a margin of 1 accepts 24 to 26. Callers check the length first, because std::stoi
// throws on an empty piece.
bool AnoProximo(const std::string& digitos, std::size_t de, int margem) {
    int ano = std::stoi(digitos.substr(de, 2));
    int atual = AnoAtualDoisDigitos();
    return ano >= atual - margem && ano <= atual + margem;
}

int Mod11(const std::string& digitos, int pesoInicial = 2, int pesoFinal = 9) {
    return std::stoi(CalcularDigitoMod11(digitos, pesoInicial, pesoFinal));
}

// The lines of a state's municipality file; none when it is missing.
std::vector<std::string> LinhasMunicipios(const std::string& uf, const std::string& pasta) {
    // "\r\n" has to be replaced before the lone "\r", or each Windows line end would become two
    // breaks with an empty line between them.
    std::string base = pasta.empty() ? PathApp() + "MunIBGE" : pasta;
    std::string arquivo = IncluirBarra(base) + "MunIBGE-UF" + std::to_string(UFSiglaParaCodigo(uf)) + ".txt";
    if (!ArquivoExiste(arquivo)) return {};
    std::string texto = SubstituirTexto(SubstituirTexto(LerArquivoTexto(arquivo), "\r\n", "\n"), "\r", "\n");
    std::vector<std::string> linhas = DividirTexto(texto, "\n");
    // A line break at the end of the file leaves one empty last piece, which is no municipality.
    if (!linhas.empty() && linhas.back().empty()) linhas.pop_back();
    return linhas;
}

}  // namespace

std::string MontarChaveAcesso(int codigoUF, TDateTime dataEmissao, const std::string& cnpjCpf, int serie,
                              int numero, int tipoEmissao, int codigoNumerico, int modelo) {
    if (codigoNumerico < -2) throw DOREvEZaRererevoz::Create("Código Numérico inválido, Chave não Gerada");
    // -1 is turned into 0 before the tests below, so it takes the same random draw as 0; -2 has
    // its own branch because its zero must survive without a draw.
    if (codigoNumerico == -1) codigoNumerico = 0;
    if (codigoNumerico == -2) {
        codigoNumerico = 0;
    } else if (codigoNumerico == 0) {
        // The numeric code keeps keys from being guessed: it comes from the
        // system's secure generator, uniform over 1..99999998.
        codigoNumerico = static_cast<int>(AleatorioSeguro(99999998)) + 1;
    }
    // The widths add up to 2+4+14+2+3+9+1+8 = 43 digits, and the check digit computed over them is
    // the 44th. Order and padding are part of the key: an 11-digit CPF gets "000" in front to fill
    // the 14 places of a CNPJ.
    std::string chave = Int64ComZeros(codigoUF, 2) + FormatDateTime("yymm", dataEmissao) +
                        CompletarAEsquerda(ExtrairDigitos(cnpjCpf), 14, U'0') + Int64ComZeros(modelo, 2) +
                        Int64ComZeros(serie, 3) + Int64ComZeros(numero, 9) + Int64ComZeros(tipoEmissao, 1) +
                        Int64ComZeros(codigoNumerico, 8);
    return chave + CalcularDigitoMod11(chave);
}

std::string AgruparChaveAcesso(const std::string& chave) {
    std::string d = ExtrairDigitos(chave);
    std::string out;
    // substr shortens the last group when fewer than four digits are left, and Trim drops the
    // blank after it: 44 digits give 11 groups and 54 characters.
    for (std::size_t i = 0; i < d.size(); i += 4) out += d.substr(i, 4) + " ";
    return Trim(out);
}

std::string FormatarNumeroDFe(const std::string& numero) {
    return PreencherMascara(CompletarAEsquerda(Trim(numero), 9, U'0'), "***.***.***");
}

bool NumeroDIAnoValido(const std::string& numero) {
    std::string d = ExtrairDigitos(numero);
    return d.size() == 12 && AnoProximo(d, 0, 1);
}

// The kind is the first digit, so the year sits at positions 1 and 2 here, not at 0 as in the
// other checks. The last digit must be the modulo-11 digit of the 10 or 11 before it.
bool NumeroDIValido(const std::string& numero) {
    std::string d = ExtrairDigitos(numero);
    if (d.size() != 11 && d.size() != 12) return false;
    if (d[0] != '2' && d[0] != '4') return false;
    if (!AnoProximo(d, 1, 1)) return false;
    return Mod11(d.substr(0, d.size() - 1)) == d.back() - '0';
}

bool NumeroREValido(const std::string& numero) {
    std::string d = ExtrairDigitos(numero);
    if (d.size() != 12 || !AnoProximo(d, 0, 1)) return false;
    int sequencia = std::stoi(d.substr(9, 3));
    return sequencia >= 1 && sequencia <= 999;
}

bool NumeroDrawbackValido(const std::string& numero) {
    std::string d = ExtrairDigitos(numero);
    // The prefix goes before the year test, which expects the year at the start of the nine
    // digits; the margin is two years here, against one in the other checks.
    if (d.size() == 11) d = d.substr(2);
    if (d.size() != 9 || !AnoProximo(d, 0, 2)) return false;
    return Mod11(d.substr(0, 8)) == d[8] - '0';
}

// Digits 19 and 20 are both check digits: the first covers the 18 before it, the second covers
// those 18 and the first check digit, so they have to be computed in that order.
bool NumeroRECOPIValido(const std::string& numero) {
    std::string d = ExtrairDigitos(numero);
    if (d.size() != 20) return false;
    // Weights 1 upwards from the rightmost digit, without cycling.
    return Mod11(d.substr(0, 18), 1, 18) == d[18] - '0' && Mod11(d.substr(0, 19), 1, 19) == d[19] - '0';
}

bool NVEValido(const std::string&) { return true; }

bool XmlAssinado(const std::string& xml) {
    // Any letter case, without a lower-case copy of what may be a large text.
    constexpr std::string_view marca = "<signature";
    // Most tags are told apart by their first letter.
    for (std::size_t p = xml.find('<'); p != std::string::npos; p = xml.find('<', p + 1))
        if (p + 1 < xml.size() && (xml[p + 1] == 's' || xml[p + 1] == 'S') &&
            IgualSemCaixa(std::string_view(xml).substr(p, marca.size()), marca))
            return true;
    return false;
}

std::string MontarAssinaturaXml(const std::string& uri, bool incluirCertificado,
                                const std::string& atributosExtras, TSSLDgst digest) {
    const char* c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    std::string metodoAssinatura = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
    std::string metodoDigest = "http://www.w3.org/2000/09/xmldsig#sha1";
    if (digest == TSSLDgst::dgstSHA256) {
        metodoAssinatura = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
        metodoDigest = "http://www.w3.org/2001/04/xmlenc#sha256";
    } else if (digest == TSSLDgst::dgstSHA512) {
        metodoAssinatura = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
        metodoDigest = "http://www.w3.org/2001/04/xmlenc#sha512";
    }
    // `atributosExtras` is joined straight to the namespace attribute, so it must bring its own
    // leading blank.
    std::string s = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"" + atributosExtras + ">";
    s += "<SignedInfo>";
    s += std::string("<CanonicalizationMethod Algorithm=\"") + c14n + "\" />";
    s += "<SignatureMethod Algorithm=\"" + metodoAssinatura + "\" />";
    // An empty `uri` writes URI="", which in XML signatures means the whole document holding the
    // signature.
    s += "<Reference URI=\"" + (uri.empty() ? std::string() : "#" + uri) + "\">";
    s += "<Transforms>";
    // This transform takes the Signature element out of the digested content; otherwise filling in
    // the signature would change the digest it covers.
    s += "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />";
    s += std::string("<Transform Algorithm=\"") + c14n + "\" />";
    s += "</Transforms>";
    s += "<DigestMethod Algorithm=\"" + metodoDigest + "\" />";
    s += "<DigestValue></DigestValue>";
    s += "</Reference></SignedInfo>";
    s += "<SignatureValue></SignatureValue>";
    s += "<KeyInfo>";
    if (incluirCertificado) s += "<X509Data><X509Certificate></X509Certificate></X509Data>";
    s += "</KeyInfo></Signature>";
    return s;
}

// Searches the raw text, case-sensitively and without parsing: <infNFe Id="NFe35"> gives NFe35. A
// missing attribute returns "", while a missing quote raises.
std::string ExtrairURI(const std::string& xml, const std::string& atributo) {
    std::string procurado = (atributo.empty() ? std::string("Id") : atributo) + "=";
    std::size_t p = xml.find(procurado);
    if (p == std::string::npos) return {};
    std::size_t abre = xml.find('"', p + procurado.size());
    if (abre == std::string::npos)
        throw DOREvEZaRererevoz::Create("Não encontrei inicio do URI: aspas inicial");
    std::size_t fecha = xml.find('"', abre + 1);
    if (fecha == std::string::npos)
        throw DOREvEZaRererevoz::Create("Não encontrei inicio do URI: aspas final");
    return xml.substr(abre + 1, fecha - abre - 1);
}

std::string NomeMunicipio(const std::string& uf, int codigo, const std::string& pasta) {
    std::string texto = std::to_string(codigo);
    for (const std::string& linha : LinhasMunicipios(uf, pasta)) {
        std::size_t p = linha.find(texto);
        // Cuts the code out of the line and trims the rest, so "3550308 São Paulo" with code
        // 3550308 gives "São Paulo".
        if (p != std::string::npos) return Trim(std::string(linha).erase(p, texto.size()));
    }
    return {};
}

// The name is compared as a prefix, with accents removed and in upper case on both sides, so "sao
// paulo" finds "São Paulo".
int CodigoMunicipio(const std::string& nome, const std::string& uf, const std::string& pasta) {
    std::string procurado = MaiusculasPt(RemoverAcentos(nome));
    for (const std::string& linha : LinhasMunicipios(uf, pasta)) {
        // The name starts at column 9, after the code and one separator.
        if (!IniciaCom(CopiarTexto(MaiusculasPt(RemoverAcentos(linha)), 9, TamanhoTexto(linha)), procurado))
            continue;
        std::string codigo = Trim(CopiarTexto(linha, 1, 7));
        // Checked before std::stoi, which would accept "12AB" as 12.
        if (!ContemSoDigitos(codigo)) throw EConvertError("'" + codigo + "' não é um número inteiro válido");
        return std::stoi(codigo);
    }
    return 0;
}

}  // namespace pdv
