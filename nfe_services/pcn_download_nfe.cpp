/*
 * Writes the request for complete NF-e by access key and reads the answer into the retNFe items.
 * LerXml reads the status fields of each retNFe group through Leitor, then hands the group's raw
 * text to LerDocumento, which searches it for the form in which the document came. Compressed
 * parts pass through Inflar, and procNFe receives the document in whichever form it arrived. The
 * helpers report bad content by raising, and the catch in LerXml turns that into false.
 */
#include "nfe_services/pcn_download_nfe.h"

#include <exception>

#include "fiscal_core/codigos_fiscais.h"
#include "fiscal_core/texto_xml.h"
#include "nfe_model/pcn_nfe_identificacao.h"
#include "nfe_services/pcn_mensagem.h"
#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/errors.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

constexpr std::string_view kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string SemDeclaracao(std::string texto) { return SubstituirTexto(texto, std::string(kDeclaracao), ""); }

// The text between `inicio` and the next `fim`; "" when either is missing.
std::string Entre(const std::string& texto, const std::string& inicio, const std::string& fim) {
    return TextoEntreMarcas(texto, inicio, fim);
}

std::string Inflar(const std::string& base64) { return DescomprimirDocumento(Base64Decode(base64)); }

// "yyyy-mm-ddThh:nn:ss", the offset ignored; too short raises.
TDateTime DataHoraEmissao(const std::string& texto) {
    // The 19 is the length of that pattern. An absent dhEmi arrives here as an empty string, so it
    // raises as well and ends the whole reading with false.
    if (texto.size() < 19) throw EConvertError("dhEmi inválido: \"" + texto + "\"");
    // Takes t characters from position p. In "2024-03-05T09:07:02-03:00", n(5, 2) is 3 and n(17,
    // 2) is 2. stoi raises when the piece does not start with a number.
    const auto n = [&](std::size_t p, std::size_t t) { return std::stoi(texto.substr(p, t)); };
    return EncodeDateTime(n(0, 4), n(5, 2), n(8, 2), n(11, 2), n(14, 2), n(17, 2));
}

// The content of the first element named exactly `nome` (its start tag may
// carry attributes), up to its end tag in any letter case.
bool ConteudoDoElemento(const std::string& grupo, const std::string& nome, std::string& conteudo) {
    std::size_t p = 0;
    while ((p = grupo.find("<" + nome, p)) != std::string::npos) {
        // The character after the name decides whether the match is exact. A search for procNFe
        // meets the Z in <procNFeZip>, moves past it and goes on looking.
        const char c = p + nome.size() + 1 < grupo.size() ? grupo[p + nome.size() + 1] : '\0';
        if (c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
        p += nome.size() + 1;
    }
    if (p == std::string::npos) return false;
    const std::size_t inicio = grupo.find('>', p);
    if (inicio == std::string::npos) return false;
    // fim is found in this copy but used to cut grupo, so the copy must keep every byte position.
    // Changing only ASCII letters does that.
    const std::string maiusculo = MaiusculasAscii(grupo);
    const std::size_t fim = maiusculo.find("</" + MaiusculasAscii(nome), inicio);
    if (fim == std::string::npos) return false;
    conteudo = grupo.substr(inicio + 1, fim - inicio - 1);
    return true;
}

// Fills the item from one retNFe group. A group with none of the known forms, such as a refused
// key, leaves the document fields empty and raises nothing, so its cStat and xMotivo are still
// reported.
void LerDocumento(const std::string& grupo, TRetNFeCollectionItem& item) {
    std::string plano;
    // The whole gzip'd form is tested before the plain one. The name procNFeGrupoZip does not
    // contain procNFeZip, so the split form does not enter here and has its own test below.
    if (grupo.find("procNFeZip") != std::string::npos) {
        item.NFeZip = Inflar(Entre(grupo, "<procNFeZip>", "</procNFeZip"));
        item.dhEmi = DataHoraEmissao(Entre(item.NFeZip, "<dhEmi>", "</dhEmi"));
        item.procNFe = SemDeclaracao(item.NFeZip);
    } else if (ConteudoDoElemento(grupo, "procNFe", plano)) {
        item.dhEmi = DataHoraEmissao(Entre(grupo, "<dhEmi>", "</dhEmi"));
        item.procNFe = SemDeclaracao(plano);
    }
    if (grupo.find("<procNFeGrupoZip") != std::string::npos) {
        item.NFeZip = Inflar(Entre(grupo, "<NFeZip>", "</NFeZip"));
        item.dhEmi = DataHoraEmissao(Entre(item.NFeZip, "<dhEmi>", "</dhEmi"));
        item.ProtNFeZip = Inflar(Entre(grupo, "<protNFeZip>", "</protNFeZip"));
        std::string versao;
        // versao=" has 8 characters and the 4 after it are the version, so versao="4.00" gives
        // 4.00. When the attribute is not found, versao stays empty.
        const auto v = item.NFeZip.find("versao=\"");
        if (v != std::string::npos && item.NFeZip.find("\">", v + 8) != std::string::npos)
            versao = item.NFeZip.substr(v + 8, 4);
        const auto p = item.ProtNFeZip.find("<protNFe");
        // The search starts at p so that the end tag found lies after the start tag. The 10 below
        // is the length of </protNFe>: with p at 38 and f at 500, 472 characters are taken, end
        // tag included.
        const auto f = item.ProtNFeZip.find("</protNFe>", p == std::string::npos ? 0 : p);
        const std::string prot = p == std::string::npos || f == std::string::npos
                                     ? std::string()
                                     : item.ProtNFeZip.substr(p, f + 10 - p);
        // Document and protocol came apart, so the nfeProc envelope that normally holds both is
        // built here.
        item.procNFe = "<nfeProc versao=\"" + versao + "\" xmlns=\"" + kNamespaceNFe + "\">" + item.NFeZip +
                       prot + "</nfeProc>";
    }
}

}  // namespace

bool TDownloadNFe::GerarXML() {
    using enum TpcnTipoCampo;
    mensagem::AbrirRaiz(Gerador, "downloadNFe", Versao);
    Gerador.wCampo(tcStr, "JP03", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb),
                   "Identificação do Ambiente");
    Gerador.wCampo(tcStr, "JP04", "xServ", 12, 12, 1, "DOWNLOAD NFE", "Descrição do serviço");
    // Punctuation is dropped once, so the value written and the value checked are the same digits.
    // The field is written even when the check fails, and the alert makes the result false.
    const std::string cnpj = ExtrairDigitos(CNPJ);
    Gerador.wCampo(tcStr, "JP05", "CNPJ", 14, 14, 1, cnpj, "CNPJ(MF)");
    if (!CNPJValido(cnpj)) Gerador.wAlerta("JP05", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
    for (const auto& c : Chaves) Gerador.wCampo(tcStr, "JP06", "chNFe", 44, 44, 1, c.chNFe);
    if (Chaves.Count() > 10)
        Gerador.wAlerta("JP06", "chNFe", "Numero do item",
                        "Número de ocorrências maior que o máximo permitido - Máximo 10");
    if (Chaves.Count() == 0)
        Gerador.wAlerta("JP06", "chNFe", "Numero do item",
                        "Número de ocorrências menor que o mínimo permitido - Mínimo 1");
    Gerador.wGrupo("/downloadNFe");
    return Gerador.ListaDeAlertas.empty();
}

std::string TDownloadNFe::ObterNomeArquivo() const {
    return FormatDateTime("yyyymmddhhnnss", Agora()) + "-ped-down-nfe.xml";
}

bool TRetDownloadNFe::LerXml() {
    XML = Leitor.Arquivo;
    try {
        if (Leitor.rExtrai(1, "retDownloadNFe").empty()) return false;
        LerCabecalho(Leitor);
        // The answer's offset is needed only for the call, as the class keeps dhResp without one.
        std::optional<int> offset;
        Leitor.DataHora("dhResp", dhResp, offset);
        for (int i = 1;; ++i) {
            const std::string grupo = Leitor.rExtrai(2, "retNFe", "", i);
            if (grupo.empty()) break;
            // Added before it is read, so when a later step raises, this item stays in retNFe with
            // the fields read so far.
            TRetNFeCollectionItem& item = retNFe.Add();
            item.chNFe = Leitor.Texto("chNFe");
            item.cStat = Leitor.Inteiro("cStat");
            item.xMotivo = Leitor.Texto("xMotivo");
            LerDocumento(grupo, item);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TRetDownloadNFe::LerXMLFromFile(const std::string& CaminhoArquivo) {
    Leitor.Arquivo = LerArquivoTexto(CaminhoArquivo);
    return LerXml();
}

}  // namespace pdv
