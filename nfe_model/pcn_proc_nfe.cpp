// TProcNFe::GerarXML: the authorised document (nfeProc), the signed NFe
// followed by its protNFe, from two texts or gathered from saved files and
// the protocol fields.
#include <string>

#include "fiscal_core/analisador_xml.h"
#include "fiscal_core/chave_acesso.h"
#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/estados_uf.h"
#include "fiscal_core/fuso_horario.h"
#include "fiscal_core/pcn_leitor.h"
#include "fiscal_core/texto_xml.h"
#include "nfe_model/pcn_nfe_identificacao.h"
#include "platform/arquivos.h"
#include "platform/data_hora.h"
#include "platform/texto.h"

namespace pdv {

namespace {

const char* const kNaoEncontrado = "Arquivo não encontrado";
const char* const kNenhumValor = "Nenhum valor informado";

std::string Elemento(const std::string& tag, const std::string& conteudo) {
    return "<" + tag + ">" + conteudo + "</" + tag + ">";
}

// The element as it stands in `origem` (its first occurrence), or empty.
std::string ElementoDe(const std::string& origem, const std::string& tag) {
    return Elemento(tag, TextoEntreMarcas(origem, "<" + tag + ">", "</" + tag + ">"));
}

}  // namespace

bool TProcNFe::GerarXML() {
    Gerador.ListaDeAlertas.clear();
    // Nothing built is never mistaken for an earlier build.
    Gerador.ArquivoFormatoXML.clear();

    if (XML_NFe.empty() && XML_prot.empty()) {
        std::string protocolo;
        bool dosCampos = false;

        std::string documento;
        if (!ArquivoExiste(PathNFe))
            Gerador.wAlerta("XR04", "NFE", "NFE", kNaoEncontrado);
        else
            // The stored-text rule keeps a UTF-8 file byte for byte, so the
            // signature still verifies.
            documento = LerArquivoTexto(PathNFe);

        chNFe = TextoEntreMarcas(documento, "Id=\"NFe", "\"");
        if (Trim(chNFe).empty()) Gerador.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", kNenhumValor);

        if (PathRetConsReciNFe.empty() && PathRetConsSitNFe.empty()) {
            if (!chNFe.empty() || !nProt.empty())
                dosCampos = true;
            else
                Gerador.wAlerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", kNaoEncontrado);
        }

        if (!PathRetConsReciNFe.empty() && PathRetConsSitNFe.empty() && !dosCampos) {
            if (!ArquivoExiste(PathRetConsReciNFe)) {
                Gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", kNaoEncontrado);
            } else {
                TLeitor leitor;
                leitor.Arquivo = LerArquivoTexto(PathRetConsReciNFe);
                // Only the protocol of this document's key is taken: an nProt
                // set beforehand must not attach another document's protocol.
                for (int i = 1;; ++i) {
                    const std::string prot = leitor.rExtrai(1, "protNFe", "", i);
                    if (prot.empty()) break;
                    const bool mesmaChave = !Trim(chNFe).empty() && leitor.Texto("chNFe") == Trim(chNFe);
                    if (mesmaChave) nProt = leitor.Texto("nProt");
                    if (!mesmaChave || Trim(nProt).empty()) {
                        Gerador.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", kNenhumValor);
                        continue;
                    }
                    protocolo = prot;
                    Gerador.ListaDeAlertas.clear();
                    break;
                }
            }
        }

        if (PathRetConsReciNFe.empty() && !PathRetConsSitNFe.empty() && !dosCampos) {
            if (!ArquivoExiste(PathRetConsSitNFe)) {
                Gerador.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", kNaoEncontrado);
            } else {
                const std::string resposta = LerArquivoTexto(PathRetConsSitNFe);
                // The answer's own status comes first; a voided document has
                // its protocol in infCanc.
                const std::string cStatResposta = Trim(TextoEntreMarcas(resposta, "<cStat>", "</cStat>"));
                const bool cancelada =
                    cStatResposta == "101" || cStatResposta == "151" || cStatResposta == "155";
                const std::string parte = cancelada ? TextoEntreMarcas(resposta, "<infCanc", "</infCanc>")
                                                    : TextoEntreMarcas(resposta, "<infProt", "</infProt>");
                const std::string numero = TextoEntreMarcas(parte, "<nProt>", "</nProt>");
                // The answer must be about this document, as in the receipt walk.
                const std::string chaveResposta = Trim(TextoEntreMarcas(resposta, "<chNFe>", "</chNFe>"));
                if (!Trim(chNFe).empty() && chaveResposta != Trim(chNFe)) {
                    Gerador.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", kNenhumValor);
                } else {
                    protocolo = "<protNFe versao=\"" + EscaparXML(Versao) + "\"><infProt Id=\"ID" +
                                EscaparXML(numero) + "\">" + ElementoDe(resposta, "tpAmb") +
                                ElementoDe(resposta, "verAplic") + ElementoDe(resposta, "chNFe") +
                                ElementoDe(parte, "dhRecbto") + ElementoDe(parte, "nProt") +
                                ElementoDe(resposta, "digVal") + ElementoDe(resposta, "cStat") +
                                ElementoDe(resposta, "xMotivo") + "</infProt></protNFe>";
                }
            }
        }

        if (dosCampos) {
            // A contingency server ("SV...") answers for the key's state.
            std::string uf = CopiarTexto(verAplic, 1, 2);
            if (uf == "SV") uf = UFCodigoParaSigla(UFDaChave(chNFe));
            const std::string id = nProt.find("ID") != std::string::npos ? nProt : "ID" + nProt;
            // The offset read with the time, when there is one, is the moment
            // the authority meant; else the state's.
            const std::string recebimento = Versao >= "3.10"
                                                ? DataHoraComFusoDaUF(dhRecbto, dhRecbtoOffsetMinutos, uf)
                                                : FormatarDataHoraXML(dhRecbto);
            protocolo = "<protNFe versao=\"" + EscaparXML(Versao) + "\"><infProt Id=\"" + EscaparXML(id) +
                        "\">" + Elemento("tpAmb", TipoAmbienteParaTexto(tpAmb)) +
                        Elemento("verAplic", EscaparXML(verAplic)) + Elemento("chNFe", EscaparXML(chNFe)) +
                        Elemento("dhRecbto", recebimento) + Elemento("nProt", EscaparXML(nProt)) +
                        Elemento("digVal", EscaparXML(digVal)) + Elemento("cStat", std::to_string(cStat)) +
                        Elemento("xMotivo", EscaparXML(xMotivo)) + "</infProt></protNFe>";
        }

        XML_NFe = documento;
        XML_prot = protocolo;
    }

    // Nothing to wrap is a failure, not an empty success.
    std::string nfe;
    if (Gerador.ListaDeAlertas.empty()) {
        // Found in the parsed text, byte for byte as signed: an NFe may take
        // its namespace from a wrapper, which nfeProc gives it again.
        if (const auto trecho = LocalizarElementoXML(XML_NFe, "NFe", kNamespaceNFe))
            nfe = XML_NFe.substr(trecho->inicio, trecho->fim - trecho->inicio);
        if (nfe.empty()) {
            const std::string erro = XML_NFe.empty() ? std::string() : ErroAnaliseXML(XML_NFe);
            Gerador.wAlerta("XR01", "NFE", "NFE", erro.empty() ? kNenhumValor : erro);
        }
        if (XML_prot.empty()) Gerador.wAlerta("XR01", "PROTOCOLO", "PROTOCOLO", kNenhumValor);
    }
    if (!Gerador.ListaDeAlertas.empty()) return false;

    // Neither the declaration nor the wrapper stays in the alert path of
    // the builds to come.
    Gerador.IgnorarTagNivel = "|?xml|nfeProc|";
    Gerador.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
    Gerador.wGrupo("nfeProc versao=\"" + EscaparXML(Versao) + "\" xmlns=\"" + kNamespaceNFe + "\"");
    Gerador.wTexto(nfe);
    Gerador.wTexto(XML_prot);
    Gerador.wGrupo("/nfeProc");

    const std::string erro = ErroAnaliseXML(Gerador.ArquivoFormatoXML);
    if (!erro.empty()) {
        Gerador.ArquivoFormatoXML.clear();
        Gerador.wAlerta("XR01", "NFEPROC", "NFEPROC", erro);
        return false;
    }
    return true;
}

}  // namespace pdv
