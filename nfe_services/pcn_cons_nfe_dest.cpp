/*
 * Asks which documents were issued to a company after a given NSU and reads one page of summaries.
 * The answer is walked in three levels: the root, each ret in it, and the document, cancellation
 * or correction letter summary inside that ret. ultNSU and indCont from the answer tell the caller
 * where to resume and whether to ask again.
 */
#include "nfe_services/pcn_cons_nfe_dest.h"

#include <exception>

#include "fiscal_core/codigos_fiscais.h"
#include "nfe_services/pcn_mensagem.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using enum TpcnTipoCampo;

// Serves both resNFe and resCanc, which share one type. The caller must have extracted the
// summary's group first, because every read here is relative to it.
void LerResumo(TLeitor& l, TresNFe& r) {
    // NSU is an attribute of the summary element, not a child element like the other fields.
    r.NSU = l.rAtributo("NSU=").ComoTexto();
    r.chNFe = l.Texto("chNFe");
    r.CNPJCPF = l.rCampoCNPJCPF();
    r.xNome = l.Texto("xNome");
    r.IE = l.Texto("IE");
    r.dEmi = l.Data("dEmi");
    r.tpNF = l.Codigo(TextoParaTipoNFe, "tpNF", r.tpNF);
    r.vNF = l.rCampo(tcDe2, "vNF").ComoDouble();
    r.digVal = l.Texto("digVal");
    r.dhRecbto = l.DataHora("dhRecbto");
    r.cSitNFe = l.Codigo(TextoParaSituacaoDFe, "cSitNFe", r.cSitNFe);
    r.cSitConf = l.Codigo(TextoParaSituacaoManifDest, "cSitConf", r.cSitConf);
}

}  // namespace

bool TConsNFeDest::GerarXML() {
    mensagem::AbrirRaiz(Gerador, "consNFeDest", Versao);
    Gerador.wCampo(tcStr, "IP03", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb),
                   "Identificação do Ambiente");
    Gerador.wCampo(tcStr, "IP04", "xServ", 18, 18, 1, "CONSULTAR NFE DEST", "Descrição do serviço");
    // Punctuation is dropped before the length check, so a CNPJ typed with dots, slash and dash
    // still gives 14 digits.
    const std::string cnpj = ExtrairDigitos(CNPJ);
    Gerador.wCampo(tcStr, "IP05", "CNPJ", 14, 14, 1, cnpj, "CNPJ(MF)");
    // The field call above checks the size; this adds the check of the number itself. The alert
    // does not stop the writing, but it makes the method return false.
    if (!CNPJValido(cnpj)) Gerador.wAlerta("IP05", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
    Gerador.wCampo(tcStr, "IP06", "indNFe", 1, 1, 1, IndicadorNFeParaTexto(indNFe),
                   "Indicador de NF-e consultada");
    Gerador.wCampo(tcStr, "IP07", "indEmi", 1, 1, 1, IndicadorEmissorParaTexto(indEmi),
                   "Indicador do Emissor da NF-e");
    Gerador.wCampo(tcStr, "IP08", "ultNSU", 1, 15, 1, ultNSU.empty() ? std::string("0") : ultNSU,
                   "Último NSU recebido pela Empresa");
    Gerador.wGrupo("/consNFeDest");
    return Gerador.ListaDeAlertas.empty();
}

std::string TConsNFeDest::ObterNomeArquivo() const {
    return FormatDateTime("yyyymmddhhnnss", Agora()) + "-con-nfe-dest.xml";
}

bool TRetConsNFeDest::LerXml() {
    // Copied before anything can fail, so the raw answer is kept even when the result is false.
    XML = Leitor.Arquivo;
    try {
        if (Leitor.rExtrai(1, "retConsNFeDest").empty()) return false;
        LerCabecalho(Leitor);
        dhResp = Leitor.DataHora("dhResp");
        indCont = Leitor.Codigo(TextoParaIndicadorContinuacao, "indCont", indCont);
        ultNSU = Leitor.Texto("ultNSU");
        int i = 1;
        for (; !Leitor.rExtrai(2, "ret", "", i).empty(); ++i) {
            TRetCollectionItem& item = ret.Add();
            // The three lookups are independent, each searching the same ret at level 3. A summary
            // that is missing leaves its member with the default values.
            if (!Leitor.rExtrai(3, "resNFe").empty()) LerResumo(Leitor, item.resNFe);
            if (!Leitor.rExtrai(3, "resCanc").empty()) LerResumo(Leitor, item.resCanc);
            if (!Leitor.rExtrai(3, "resCCe").empty()) {
                TresCCe& c = item.resCCe;
                c.NSU = Leitor.rAtributo("NSU=").ComoTexto();
                c.chNFe = Leitor.Texto("chNFe");
                c.dhEvento = Leitor.DataHora("dhEvento");
                c.tpEvento = Leitor.Codigo(TextoParaTpEvento, "tpEvento", c.tpEvento);
                c.nSeqEvento = static_cast<signed char>(Leitor.Inteiro("nSeqEvento"));
                c.descEvento = Leitor.Texto("descEvento");
                c.xCorrecao = Leitor.Texto("xCorrecao");
                c.tpNF = Leitor.Codigo(TextoParaTipoNFe, "tpNF", c.tpNF);
                c.dhRecbto = Leitor.DataHora("dhRecbto");
            }
        }
        if (i == 1) ret.Add();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv
