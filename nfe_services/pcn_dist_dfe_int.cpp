#include "nfe_services/pcn_dist_dfe_int.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "fiscal_core/chave_acesso.h"
#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/texto_xml.h"
#include "nfe_services/pcn_mensagem.h"
#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using enum TpcnTipoCampo;

constexpr std::size_t kDigitosNSU = 15;

// What the documents of one answer may inflate to together: two documents at
// the cap of one, far above the fifty real documents an answer carries.
constexpr std::size_t kLimiteDescompressaoResposta = 2 * kLimiteDescompressao;

bool SoDigitos(const std::string& s) {
    for (unsigned char c : s)
        if (!std::isdigit(c)) return false;
    return true;
}

void CampoNSU(TGerador& g, const std::string& ID, const std::string& tag, const std::string& valor,
              const std::string& descricao) {
    const std::string nsu = Trim(valor);
    if (nsu.size() <= kDigitosNSU && SoDigitos(nsu)) {
        g.wCampo(tcStr, ID, tag, 1, 15, 1, std::string(kDigitosNSU - nsu.size(), '0') + nsu, descricao);
        return;
    }
    g.wCampo(tcStr, ID, tag, 1, 15, 1, nsu, descricao);
    g.wAlerta(ID, tag, descricao, "Conteúdo inválido");
}

std::string ComDeclaracao(const std::string& elemento) {
    return elemento.find(kDeclaracaoXMLUTF8) != std::string::npos ? elemento
                                                                   : std::string(kDeclaracaoXMLUTF8) + elemento;
}

std::string CNPJouCPF(TLeitor& l) {
    const std::string cnpj = mensagem::Texto(l, "CNPJ");
    return cnpj.empty() ? mensagem::Texto(l, "CPF") : cnpj;
}

void LerResNFe(TLeitor& l, pcnRetDistDFeInt::TresNFe& r) {
    r.chNFe = mensagem::Texto(l, "chNFe");
    r.CNPJCPF = CNPJouCPF(l);
    r.xNome = mensagem::Texto(l, "xNome");
    r.IE = mensagem::Texto(l, "IE");
    mensagem::DataHora(l, "dhEmi", r.dhEmi, r.dhEmiOffsetMinutos);
    r.tpNF = mensagem::Enumerado(l, "tpNF", TextoParaTipoNFe, r.tpNF);
    r.vNF = l.rCampo(tcDe2, "vNF").ComoCurrency();
    r.digVal = mensagem::Texto(l, "digVal");
    mensagem::DataHora(l, "dhRecbto", r.dhRecbto, r.dhRecbtoOffsetMinutos);
    r.nProt = mensagem::Texto(l, "nProt");
    r.cSitNFe = mensagem::Enumerado(l, "cSitNFe", TextoParaSituacaoDFe, r.cSitNFe);
}

void LerResEvento(TLeitor& l, TresEvento& r) {
    r.cOrgao = mensagem::Inteiro(l, "cOrgao");
    r.CNPJCPF = CNPJouCPF(l);
    r.chNFe = mensagem::Texto(l, "chNFe");
    mensagem::DataHora(l, "dhEvento", r.dhEvento, r.dhEventoOffsetMinutos);
    r.tpEvento = mensagem::Enumerado(l, "tpEvento", TextoParaTpEvento, r.tpEvento);
    r.nSeqEvento = static_cast<signed char>(mensagem::Inteiro(l, "nSeqEvento"));
    r.xEvento = mensagem::Texto(l, "xEvento");
    mensagem::DataHora(l, "dhRecbto", r.dhRecbto, r.dhRecbtoOffsetMinutos);
    r.nProt = mensagem::Texto(l, "nProt");
}

void LerNFeProc(TLeitor& l, pcnRetDistDFeInt::TresNFe& r) {
    const std::string inf = l.rExtrai(2, "infNFe");
    const auto id = inf.find("Id=\"NFe");
    if (id != std::string::npos) r.chNFe = inf.substr(id + 7, 44);
    if (!l.rExtrai(3, "emit").empty()) {
        r.CNPJCPF = CNPJouCPF(l);
        r.xNome = mensagem::Texto(l, "xNome");
        r.IE = mensagem::Texto(l, "IE");
    }
    if (!l.rExtrai(3, "ide").empty()) {
        mensagem::DataHora(l, "dhEmi", r.dhEmi, r.dhEmiOffsetMinutos);
        if (r.dhEmi.Vazio()) r.dhEmi = l.rCampo(tcDat, "dEmi").ComoDataHora();
        r.tpNF = mensagem::Enumerado(l, "tpNF", TextoParaTipoNFe, r.tpNF);
    }
    if (!l.rExtrai(3, "total").empty()) r.vNF = l.rCampo(tcDe2, "vNF").ComoCurrency();
    if (!l.rExtrai(2, "infProt").empty()) {
        r.digVal = mensagem::Texto(l, "digVal");
        mensagem::DataHora(l, "dhRecbto", r.dhRecbto, r.dhRecbtoOffsetMinutos);
        r.nProt = mensagem::Texto(l, "nProt");
        switch (mensagem::Inteiro(l, "cStat")) {
            case 100: r.cSitNFe = TSituacaoDFe::snAutorizado; break;
            case 101: r.cSitNFe = TSituacaoDFe::snCancelado; break;
            case 110: r.cSitNFe = TSituacaoDFe::snDenegado; break;
            default: break;
        }
    }
}

std::string PrimeiroId(const std::string& grupo) {
    const auto p = grupo.find("Id=\"");
    if (p == std::string::npos) return {};
    const auto fim = grupo.find('"', p + 4);
    return fim == std::string::npos ? std::string() : DecodificarEntidadesXML(grupo.substr(p + 4, fim - p - 4));
}

void LerProcEvento(TLeitor& l, TprocEvento& r) {
    r.Id = PrimeiroId(l.Grupo);
    r.cOrgao = mensagem::Inteiro(l, "cOrgao");
    r.tpAmb = mensagem::Ambiente(l);
    r.CNPJ = mensagem::Texto(l, "CNPJ");
    r.chNFe = mensagem::Texto(l, "chNFe");
    mensagem::DataHora(l, "dhEvento", r.dhEvento, r.dhEventoOffsetMinutos);
    r.tpEvento = mensagem::Enumerado(l, "tpEvento", TextoParaTpEvento, r.tpEvento);
    r.nSeqEvento = mensagem::Inteiro(l, "nSeqEvento");
    r.verEvento = mensagem::Texto(l, "verEvento");
    if (!l.rExtrai(2, "detEvento").empty()) {
        TprocEvento_DetEvento& d = r.DetEvento;
        d.Versao = mensagem::Versao(l);
        d.nProt = mensagem::Texto(l, "nProt");
        d.xJust = mensagem::Texto(l, "xJust");
        d.xCorrecao = mensagem::Texto(l, "xCorrecao");
        d.DescEvento = mensagem::Texto(l, "descEvento");
        if (!l.rExtrai(3, "CTe").empty()) {
            d.CTe.chCTe = mensagem::Texto(l, "chCTe");
            d.CTe.modal = mensagem::Enumerado(l, "modal", TextoParaModal, d.CTe.modal);
            mensagem::DataHora(l, "dhEmi", d.CTe.dhEmi, d.CTe.dhEmiOffsetMinutos);
            d.CTe.nProt = mensagem::Texto(l, "nProt");
            mensagem::DataHora(l, "dhRecbto", d.CTe.dhRecbto, d.CTe.dhRecbtoOffsetMinutos);
        }
        if (!l.rExtrai(3, "emit").empty()) {
            d.Emit.CNPJ = mensagem::Texto(l, "CNPJ");
            d.Emit.IE = mensagem::Texto(l, "IE");
            d.Emit.xNome = mensagem::Texto(l, "xNome");
        }
    }
    if (!l.rExtrai(2, "retEvento").empty()) {
        TprocEvento_RetInfEvento& e = r.RetInfEvento;
        e.Id = PrimeiroId(l.Grupo);
        e.tpAmb = mensagem::Ambiente(l);
        e.verAplic = mensagem::Texto(l, "verAplic");
        e.cOrgao = mensagem::Inteiro(l, "cOrgao");
        e.cStat = mensagem::Inteiro(l, "cStat");
        e.xMotivo = mensagem::Texto(l, "xMotivo");
        e.chNFe = mensagem::Texto(l, "chNFe");
        e.tpEvento = mensagem::Enumerado(l, "tpEvento", TextoParaTpEvento, e.tpEvento);
        e.xEvento = mensagem::Texto(l, "xEvento");
        e.nSeqEvento = mensagem::Inteiro(l, "nSeqEvento");
        e.CNPJDest = mensagem::Texto(l, "CNPJDest");
        mensagem::DataHora(l, "dhRegEvento", e.dhRegEvento, e.dhRegEventoOffsetMinutos);
        e.nProt = mensagem::Texto(l, "nProt");
    }
}

void LerDocumento(TdocZipCollectionItem& item) {
    TLeitor l;
    l.Arquivo = item.InfZip;
    if (!l.rExtrai(1, "resNFe").empty()) {
        item.XML = ComDeclaracao(l.Grupo);
        LerResNFe(l, item.resNFe);
    }
    if (!l.rExtrai(1, "resEvento").empty()) {
        item.XML = ComDeclaracao(l.Grupo);
        LerResEvento(l, item.resEvento);
    }
    if (!l.rExtrai(1, "nfeProc").empty()) {
        item.XML = ComDeclaracao(l.Grupo);
        LerNFeProc(l, item.resNFe);
    }
    if (!l.rExtrai(1, "procEventoNFe").empty()) {
        item.XML = ComDeclaracao(l.Grupo);
        LerProcEvento(l, item.procEvento);
    }
}

}  // namespace

bool TDistDFeInt::GerarXML() {
    Gerador.ArquivoFormatoXML.clear();
    Gerador.wGrupo("nfeDadosMsg");
    Gerador.wGrupo(std::string("distDFeInt xmlns=\"") + "http://www.portalfiscal.inf.br/nfe" + "\" versao=\"" +
                   EscaparXML(Versao) + "\"");
    Gerador.wCampo(tcStr, "A03", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb), "Identificação do Ambiente");
    if (cUFAutor != 0) Gerador.wCampo(tcInt, "A04", "cUFAutor", 2, 2, 1, cUFAutor, "Sigla da UF");
    Gerador.wCampoCNPJCPF("A05", "A06", CNPJCPF);
    if (!Trim(NSU).empty()) {
        Gerador.wGrupo("consNSU");
        CampoNSU(Gerador, "A10", "NSU", NSU, "NSU específico");
        Gerador.wGrupo("/consNSU");
    } else if (!Trim(chNFe).empty()) {
        Gerador.wGrupo("consChNFe");
        Gerador.wCampo(tcStr, "A12", "chNFe", 44, 44, 1, Trim(chNFe), "Chave do DFe");
        if (!ChaveAcessoValida(Trim(chNFe))) Gerador.wAlerta("A12", "chNFe", "", "Chave de NFe inválida");
        Gerador.wGrupo("/consChNFe");
    } else {
        Gerador.wGrupo("distNSU");
        CampoNSU(Gerador, "A08", "ultNSU", ultNSU, "Último NSU recebido pela Empresa");
        Gerador.wGrupo("/distNSU");
    }
    Gerador.wGrupo("/distDFeInt");
    Gerador.wGrupo("/nfeDadosMsg");
    return Gerador.ListaDeAlertas.empty();
}

std::string TDistDFeInt::ObterNomeArquivo() const {
    return FormatDateTime("yyyymmddhhnnss", Agora()) + "-con-dist-dfe.xml";
}

bool TRetDistDFeInt::LerXml() {
    XML = Leitor.Arquivo;
    try {
        if (Leitor.rExtrai(1, "retDistDFeInt").empty()) return false;
        versao = mensagem::Versao(Leitor);
        tpAmb = mensagem::Ambiente(Leitor);
        verAplic = mensagem::Texto(Leitor, "verAplic");
        cStat = mensagem::Inteiro(Leitor, "cStat");
        xMotivo = mensagem::Texto(Leitor, "xMotivo");
        mensagem::DataHora(Leitor, "dhResp", dhResp, dhRespOffsetMinutos);
        ultNSU = mensagem::Texto(Leitor, "ultNSU");
        maxNSU = mensagem::Texto(Leitor, "maxNSU");
        std::size_t inflados = 0;
        for (int i = 1;; ++i) {
            const std::string grupo = Leitor.rExtrai(2, "docZip", "", i);
            if (grupo.empty()) break;
            TdocZipCollectionItem& item = docZip.Add();
            item.NSU = Leitor.rAtributo("NSU=").ComoTexto();
            item.schema = TextoParaSchema(Leitor.rAtributo("schema=").ComoTexto()).value_or(TSchemaNFe::schErro);
            const auto inicio = grupo.find('>');
            const auto fim = grupo.find("</docZip");
            const std::string conteudo =
                inicio == std::string::npos || fim == std::string::npos || fim < inicio
                    ? std::string()
                    : grupo.substr(inicio + 1, fim - inicio - 1);
            const std::size_t resta = kLimiteDescompressaoResposta - inflados;
            try {
                item.InfZip = DescomprimirDocumento(Base64Decode(conteudo), std::min(kLimiteDescompressao, resta));
            } catch (const ELimiteDescompressao&) {
                if (resta >= kLimiteDescompressao) throw;
                throw std::runtime_error("Os documentos da resposta excedem, descomprimidos, o limite de " +
                                         std::to_string(kLimiteDescompressaoResposta / (1024 * 1024)) + " MiB");
            }
            inflados += item.InfZip.size();
            LerDocumento(item);
        }
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
    return true;
}

bool TRetDistDFeInt::LerXMLFromFile(const std::string& CaminhoArquivo) {
    Leitor.Arquivo = LerArquivoTexto(CaminhoArquivo);
    return LerXml();
}

}  // namespace pdv
