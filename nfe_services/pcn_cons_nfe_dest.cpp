#include "nfe_services/pcn_cons_nfe_dest.h"

#include <exception>

#include "fiscal_core/codigos_fiscais.h"
#include "nfe_services/pcn_mensagem.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using enum TpcnTipoCampo;

TDateTime DataHoraDe(TLeitor& l, const std::string& tag) {
    TDateTime v;
    std::optional<int> offset;
    mensagem::DataHora(l, tag, v, offset);
    return v;
}

void LerResumo(TLeitor& l, TresNFe& r) {
    r.NSU = l.rAtributo("NSU=").ComoTexto();
    r.chNFe = mensagem::Texto(l, "chNFe");
    r.CNPJCPF = mensagem::Texto(l, "CNPJ");
    if (r.CNPJCPF.empty()) r.CNPJCPF = mensagem::Texto(l, "CPF");
    r.xNome = mensagem::Texto(l, "xNome");
    r.IE = mensagem::Texto(l, "IE");
    r.dEmi = l.rCampo(tcDat, "dEmi").ComoDataHora();
    r.tpNF = mensagem::Enumerado(l, "tpNF", TextoParaTipoNFe, r.tpNF);
    r.vNF = l.rCampo(tcDe2, "vNF").ComoDouble();
    r.digVal = mensagem::Texto(l, "digVal");
    r.dhRecbto = DataHoraDe(l, "dhRecbto");
    r.cSitNFe = mensagem::Enumerado(l, "cSitNFe", TextoParaSituacaoDFe, r.cSitNFe);
    r.cSitConf = mensagem::Enumerado(l, "cSitConf", TextoParaSituacaoManifDest, r.cSitConf);
}

}  // namespace

bool TConsNFeDest::GerarXML() {
    mensagem::AbrirRaiz(Gerador, "consNFeDest", Versao);
    Gerador.wCampo(tcStr, "IP03", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb), "Identificação do Ambiente");
    Gerador.wCampo(tcStr, "IP04", "xServ", 18, 18, 1, "CONSULTAR NFE DEST", "Descrição do serviço");
    const std::string cnpj = ExtrairDigitos(CNPJ);
    Gerador.wCampo(tcStr, "IP05", "CNPJ", 14, 14, 1, cnpj, "CNPJ(MF)");
    if (!CNPJValido(cnpj)) Gerador.wAlerta("IP05", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
    Gerador.wCampo(tcStr, "IP06", "indNFe", 1, 1, 1, IndicadorNFeParaTexto(indNFe), "Indicador de NF-e consultada");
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
    XML = Leitor.Arquivo;
    try {
        if (Leitor.rExtrai(1, "retConsNFeDest").empty()) return false;
        versao = mensagem::Versao(Leitor);
        tpAmb = mensagem::Ambiente(Leitor);
        verAplic = mensagem::Texto(Leitor, "verAplic");
        cStat = mensagem::Inteiro(Leitor, "cStat");
        xMotivo = mensagem::Texto(Leitor, "xMotivo");
        dhResp = DataHoraDe(Leitor, "dhResp");
        indCont = mensagem::Enumerado(Leitor, "indCont", TextoParaIndicadorContinuacao, indCont);
        ultNSU = mensagem::Texto(Leitor, "ultNSU");
        int i = 1;
        for (; !Leitor.rExtrai(2, "ret", "", i).empty(); ++i) {
            TRetCollectionItem& item = ret.Add();
            if (!Leitor.rExtrai(3, "resNFe").empty()) LerResumo(Leitor, item.resNFe);
            if (!Leitor.rExtrai(3, "resCanc").empty()) LerResumo(Leitor, item.resCanc);
            if (!Leitor.rExtrai(3, "resCCe").empty()) {
                TresCCe& c = item.resCCe;
                c.NSU = Leitor.rAtributo("NSU=").ComoTexto();
                c.chNFe = mensagem::Texto(Leitor, "chNFe");
                c.dhEvento = DataHoraDe(Leitor, "dhEvento");
                c.tpEvento = mensagem::Enumerado(Leitor, "tpEvento", TextoParaTpEvento, c.tpEvento);
                c.nSeqEvento = static_cast<signed char>(mensagem::Inteiro(Leitor, "nSeqEvento"));
                c.descEvento = mensagem::Texto(Leitor, "descEvento");
                c.xCorrecao = mensagem::Texto(Leitor, "xCorrecao");
                c.tpNF = mensagem::Enumerado(Leitor, "tpNF", TextoParaTipoNFe, c.tpNF);
                c.dhRecbto = DataHoraDe(Leitor, "dhRecbto");
            }
        }
        if (i == 1) ret.Add();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv
