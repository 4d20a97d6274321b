/*
 * Writes the opening part of an envEvento message for the writers that share it. AbrirLote starts
 * the text and opens the root, and AbrirEvento then adds one event as far as the start tag of
 * detEvento. Both leave their groups open, so the caller writes the event's details and closes
 * detEvento, infEvento, evento and finally envEvento.
 */
#include "nfe_services/pcn_evento_escrita.h"

#include "fiscal_core/chave_acesso.h"
#include "fiscal_core/codigos_fiscais.h"
#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/estados_uf.h"
#include "fiscal_core/fuso_horario.h"
#include "nfe_model/pcn_nfe_identificacao.h"
#include "platform/texto.h"

namespace pdv::evento {

using enum TpcnTipoCampo;

std::string Identificador(const std::string& codigo, const std::string& chNFe, int nSeqEvento) {
    std::string seq = std::to_string(nSeqEvento);
    // The test keeps the unsigned subtraction from wrapping. 1 becomes "01" and 12 stays, while
    // 100 keeps its three digits and makes the identifier one character longer.
    if (seq.size() < 2) seq.insert(0, 2 - seq.size(), '0');
    return "ID" + codigo + ExtrairDigitos(chNFe) + seq;
}

std::string DataHora(TDateTime dataHora, std::optional<int> offsetMinutos, int cOrgao) {
    return DataHoraComFusoDaUF(dataHora, offsetMinutos, UFCodigoParaSigla(cOrgao));
}

void AbrirLote(TGerador& g, const std::string& Versao, std::int64_t idLote) {
    // The text is emptied here and not in AbrirEvento, which appends to the batch and would
    // otherwise drop the events written before it.
    g.ArquivoFormatoXML.clear();
    g.wGrupo(std::string("envEvento xmlns=\"") + kNamespaceNFe + "\" versao=\"" + EscaparXML(Versao) + "\"");
    g.wCampo(tcInt, "HP03", "idLote", 1, 15, 1, idLote, "Numero do Lote");
}

void AbrirEvento(TGerador& g, const std::string& Versao, const TCabecalho& c, const std::string& alertaId) {
    g.wGrupo(std::string("evento xmlns=\"") + kNamespaceNFe + "\" versao=\"" + EscaparXML(Versao) + "\"");
    g.wGrupo("infEvento Id=\"" + EscaparXML(c.id) + "\"");
    // The 54 is 2 for "ID", 6 for the code, 44 for the key and 2 for the sequence. A key one digit
    // short gives 53 and the alert.
    if (TamanhoTexto(c.id) < 54) g.wAlerta("HP07", "ID", "", alertaId);
    g.wCampo(tcInt, "HP08", "cOrgao", 1, 2, 1, c.cOrgao);
    g.wCampo(tcStr, "HP09", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(c.tpAmb), "Identificação do Ambiente");
    CampoCNPJouCPF(g, "HP10", "HP11", c.CNPJ);
    g.wCampo(tcStr, "HP12", "chNFe", 44, 44, 1, c.chNFe, "Chave do DFe");
    if (!ChaveAcessoValida(c.chNFe)) g.wAlerta("HP12", "chNFe", "", "Chave de NFe inválida");
    // cOrgao is used a second time here, to choose the state's offset when the time carries none.
    g.wCampo(tcStr, "HP13", "dhEvento", 1, 50, 1, DataHora(c.dhEvento, c.dhEventoOffsetMinutos, c.cOrgao));
    g.wCampo(tcInt, "HP14", "tpEvento", 6, 6, 1, c.tpEvento);
    g.wCampo(tcInt, "HP15", "nSeqEvento", 1, 2, 1, c.nSeqEvento);
    g.wCampo(tcStr, "HP16", "verEvento", 1, 4, 1, c.verEvento);
    g.wGrupo("detEvento versao=\"" + EscaparXML(Versao) + "\"");
}

void CampoCNPJouCPF(TGerador& g, const std::string& idCNPJ, const std::string& idCPF,
                    const std::string& documento) {
    // Punctuation goes before the digits are counted, so a formatted number and a bare one choose
    // the same tag.
    const std::string digitos = ExtrairDigitos(documento);
    if (digitos.size() == 14) {
        g.wCampo(tcStr, idCNPJ, "CNPJ", 14, 14, 1, digitos, "CNPJ(MF)");
        if (!CNPJValido(digitos)) g.wAlerta(idCNPJ, "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
    } else if (digitos.size() == 11) {
        g.wCampo(tcStr, idCPF, "CPF", 11, 11, 1, digitos, "CPF");
        if (!CPFValido(digitos)) g.wAlerta(idCPF, "CPF", "CPF", "Conteúdo inválido");
    }
}

}  // namespace pdv::evento
