/*
 * Writes the request that voids a range of document numbers and reads it back together with its
 * answer. TinutNFe::LerXMLFromString takes the request and signature from the text, then gives the
 * same text to a temporary TRetInutNFe and copies the outcome into RetInutNFe. GerarXML rebuilds
 * ID from the request fields and repeats the signature values if a read supplied them. The file
 * name is taken from ID, so it needs a GerarXML or a read beforehand.
 */
#include "nfe_services/pcn_inut_nfe.h"

#include <exception>

#include "fiscal_core/codigos_fiscais.h"
#include "fiscal_core/estados_uf.h"
#include "nfe_services/pcn_mensagem.h"
#include "platform/arquivos.h"
#include "platform/texto.h"

namespace pdv {

// Each rExtrai selects the group that the following reads search, so the order of the extractions
// decides which fields are found.
bool TRetInutNFe::LerXml() {
    try {
        // A stored request with its answer: the request's identifier.
        const bool comPedido = !Leitor.rExtrai(1, "inutNFe").empty();
        // Read while inutNFe is still the selected group; the next extraction would move away from
        // it.
        if (comPedido) Id = Leitor.rAtributo("Id=").ComoTexto();
        // An answer without its retInutNFe is its infInut; behind a request,
        // the first infInut is the request's own and no answer.
        if (Leitor.rExtrai(1, "retInutNFe").empty() &&
            Leitor.rExtrai(1, "infInut", "", comPedido ? 2 : 1).empty())
            return false;
        // Reads from the group chosen above: retInutNFe if present, since the second extraction is
        // then not tried, else the answer's infInut.
        LerCabecalho(Leitor);
        ano = Leitor.Inteiro("ano");
        CNPJ = Leitor.Texto("CNPJ");
        Modelo = Leitor.Inteiro("mod");
        Serie = Leitor.Inteiro("serie");
        nNFIni = Leitor.Inteiro("nNFIni");
        nNFFin = Leitor.Inteiro("nNFFin");
        LerRecebimento(Leitor);
        nProt = Leitor.Texto("nProt");
        // The first infInut is the request's in a stored request with its
        // answer; a bare answer's has no justification.
        if (!Leitor.rExtrai(1, "infInut").empty()) xJust = Leitor.Texto("xJust");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TinutNFe::GerarXML() {
    using enum TpcnTipoCampo;
    // With cUF 35, ano 2024, modelo 55, serie 1 and numbers 10 to 20 this is "ID", "35", "24", the
    // CNPJ, "55", "001", "000000010" and "000000020". A year given as 24 is padded to "0024" and
    // yields the same "24".
    ID = "ID" + Int64ComZeros(cUF, 2) + CopiarTexto(Int64ComZeros(ano, 4), 3, 2) + ExtrairDigitos(CNPJ) +
         Int64ComZeros(modelo, 2) + Int64ComZeros(serie, 3) + Int64ComZeros(nNFIni, 9) +
         Int64ComZeros(nNFFin, 9);

    // Discards the text of any earlier request before opening the root.
    mensagem::AbrirRaiz(Gerador, "inutNFe", Versao);
    Gerador.wGrupo("infInut Id=\"" + ID + "\"");
    // 43 is 2 + 2 + 2 + 14 + 2 + 3 + 9 + 9. The numbers are zero-padded, so a shorter result
    // points to a CNPJ with missing digits; the alert does not stop the writing.
    if (TamanhoTexto(ID) < 43) Gerador.wAlerta("DP04", "ID", "", "ID de inutilização inválido");
    Gerador.wCampo(tcStr, "DP05", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb),
                   "Identificação do Ambiente");
    Gerador.wCampo(tcStr, "DP06", "xServ", 10, 10, 1, "INUTILIZAR", "Descrição do serviço");
    Gerador.wCampo(tcInt, "DP07", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
    if (!UFCodigoValido(cUF))
        Gerador.wAlerta("DP07", "cUF", "Código do UF (Unidade da Federação)", "Conteúdo inválido");
    // The element holds the year's last two digits, as the identifier does;
    // 2000 itself gives "00".
    if (ano >= 2000) ano -= 2000;
    // The field itself was reduced, so after this call 2024 reads as 24; a second call still
    // builds the same ID.
    Gerador.wCampo(tcInt, "DP08", "ano", 2, 2, 1, ano, "Ano");
    Gerador.wCampo(tcStr, "DP09", "CNPJ", 14, 14, 1, ExtrairDigitos(CNPJ), "CNPJ(MF)");
    if (!CNPJValido(CNPJ)) Gerador.wAlerta("DP09", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
    Gerador.wCampo(tcInt, "DP10", "mod", 2, 2, 1, modelo, "Modelo");
    Gerador.wCampo(tcInt, "DP11", "serie", 1, 3, 1, serie, "Série do Documento Fiscal");
    Gerador.wCampo(tcInt, "DP12", "nNFIni", 1, 9, 1, nNFIni, "Numero inicial");
    Gerador.wCampo(tcInt, "DP13", "nNFFin", 1, 9, 1, nNFFin, "Numero final");
    // Equal numbers pass, which voids a single document.
    if (nNFFin < nNFIni)
        Gerador.wAlerta("DP13", "nNFFin", "Numero final", "O numero final não pode ser menor que o inicial");
    Gerador.wCampo(tcStr, "CP14", "xJust", 15, 255, 1, xJust, "Justificativa");
    Gerador.wGrupo("/infInut");

    // Written after infInut is closed, because the signature refers to that element and stands
    // beside it.
    if (!signature.URI.empty()) {
        // The identifier carries its own "ID" prefix.
        signature.PrefixoReferencia = "#";
        signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
        signature.GerarXML();
        Gerador.wTexto(signature.Gerador.ArquivoFormatoXML);
    }
    Gerador.wGrupo("/inutNFe");
    return Gerador.ListaDeAlertas.empty();
}

// Drops the "ID" letters, leaving 41 digits for a full identifier.
std::string TinutNFe::ObterNomeArquivo() const { return ExtrairDigitos(ID) + "-ped-inu.xml"; }

bool TinutNFe::LerXML(const std::string& CaminhoArquivo) {
    return LerXMLFromString(LerArquivoTexto(CaminhoArquivo));
}

bool TinutNFe::LerXMLFromString(const std::string& AXML) {
    try {
        Leitor.Arquivo = AXML;
        // The first infInut is the request's in a stored document, but the answer's own in a bare
        // answer. With none, the request fields keep their earlier values.
        if (!Leitor.rExtrai(1, "infInut").empty()) {
            ID = Leitor.rAtributo("Id=").ComoTexto();
            Versao = Leitor.Versao();
            tpAmb = Leitor.Codigo(TextoParaTipoAmbiente, "tpAmb");
            cUF = Leitor.Inteiro("cUF");
            ano = Leitor.Inteiro("ano");
            CNPJ = Leitor.Texto("CNPJ");
            modelo = Leitor.Inteiro("mod");
            serie = Leitor.Inteiro("serie");
            nNFIni = Leitor.Inteiro("nNFIni");
            nNFFin = Leitor.Inteiro("nNFFin");
            xJust = Leitor.Texto("xJust");
        }
        if (!Leitor.rExtrai(1, "Signature").empty()) {
            // Kept without its "#", so that the block written again carries
            // the reference it was signed with.
            std::string uri = Leitor.rAtributo("URI=", "<Reference").ComoTexto();
            // "#ID35..." is kept as "ID35...", and GerarXML puts the "#" back through
            // PrefixoReferencia.
            if (IniciaCom(uri, "#")) uri.erase(0, 1);
            signature.URI = uri;
            signature.DigestValue = Leitor.Texto("DigestValue");
            signature.SignatureValue = Leitor.Texto("SignatureValue");
            signature.X509Certificate = Leitor.Texto("X509Certificate");
        }

        TRetInutNFe resposta;
        resposta.Leitor.Arquivo = AXML;
        // The copies below run even if this is false, so RetInutNFe then receives whatever was
        // read up to that point.
        const bool lido = resposta.LerXml();
        // Only when the request part gave no identifier are it and the environment taken from the
        // answer's reader.
        if (ID.empty()) {
            ID = resposta.Id;
            tpAmb = resposta.tpAmb;
        }
        // The header but its version, and the receipt time.
        const std::string versao = RetInutNFe.versao;
        // The cast copies just the header base, leaving RetInutNFe's own reader alone; the version
        // it overwrites is put back next.
        static_cast<TCabecalhoResposta&>(RetInutNFe) = resposta;
        RetInutNFe.versao = versao;
        static_cast<TRecebimentoResposta&>(RetInutNFe) = resposta;
        RetInutNFe.Id = resposta.Id;
        RetInutNFe.xJust = resposta.xJust;
        RetInutNFe.ano = resposta.ano;
        RetInutNFe.CNPJ = resposta.CNPJ;
        RetInutNFe.Modelo = resposta.Modelo;
        RetInutNFe.Serie = resposta.Serie;
        RetInutNFe.nNFIni = resposta.nNFIni;
        RetInutNFe.nNFFin = resposta.nNFFin;
        RetInutNFe.nProt = resposta.nProt;
        return lido;
    } catch (const std::exception&) {
        // Fields assigned before the exception keep their new values.
        return false;
    }
}

}  // namespace pdv
