/*
 * Turns a cancellation model into XML text in one of two shapes, chosen by the flag given to
 * GerarXml. The whole document carries every field the writer knows, while the data for the device
 * keeps the same groups but leaves several of them empty. GerarXml stores the flag, starts a fresh
 * generator and then writes the groups in document order, calling GerarIde and GerarEmit for the
 * two longest. Completo reads the stored flag, so it has to be set before any group is written.
 */
#include "sat/pcn_cfe_canc_w.h"

#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/estados_uf.h"
#include "fiscal_core/textos_campos.h"
#include "platform/texto.h"
#include "platform/versao.h"
#include "sat/cfe_documento.h"

namespace pdv::pcnCFeCancW {

namespace {

using enum TpcnTipoCampo;

}  // namespace

TCFeCancW::TCFeCancW(pcnCFeCanc::TCFeCanc& cfeCanc) : CFeCanc(cfeCanc) {
    Gerador.IgnorarTagNivel = kIgnorarTagNivelCFe;
}

std::string TCFeCancW::ObterNomeArquivo() const { return ExtrairDigitos(CFeCanc.infCFe.ID) + "-can-cfe.xml"; }

bool TCFeCancW::GerarXml(bool ApenasTagsAplicacao) {
    FApenasTagsAplicacao = ApenasTagsAplicacao;
    const pcnCFeCanc::TInfCFe& inf = CFeCanc.infCFe;
    // The version is compared in hundredths as an integer: 0.07 becomes 7, which avoids comparing
    // doubles.
    const int versao = VersaoParaCentesimos(inf.versao);

    // A new generator drops the text and alerts of an earlier run, so one writer can be used
    // repeatedly. The caller's options and the two ignore settings must be copied across first, or
    // the move would lose them; the indentation level restarts at 0.
    TGerador novo;
    novo.Opcoes = Gerador.Opcoes;
    novo.Opcoes.NivelIdentacao = 0;
    novo.IgnorarTagNivel = Gerador.IgnorarTagNivel;
    novo.IgnorarTagIdentacao = Gerador.IgnorarTagIdentacao;
    Gerador = std::move(novo);

    Gerador.wTexto(kDeclaracaoXMLCFe);
    if (Gerador.Opcoes.IdentarXML) Gerador.wTexto("\r\n");
    Gerador.wGrupo("CFeCanc");
    if (Completo()) {
        // Attribute values are put into the tag text by hand, so they are escaped here.
        Gerador.wGrupo("infCFe versao=\"" + CentesimosParaVersao(versao) + "\"  Id=\"" + EscaparXML(inf.ID) +
                           "\"  chCanc=\"" + EscaparXML(inf.chCanc) + "\"",
                       "A01");
        Gerador.wCampo(tcDatCFe, "A07", "dEmi", 10, 10, 0, inf.dEmi(), "Data de emissão");
        Gerador.wCampo(tcHorCFe, "A08", "hEmi", 8, 8, 0, inf.hEmi(), "Hora de emissão");
    } else {
        Gerador.wGrupo("infCFe chCanc=\"" + EscaparXML(inf.chCanc) + "\"", "A01");
    }

    GerarIde();
    GerarEmit();

    // The consumer's document travels in the cancellation data only before
    // layout 0.07.
    Gerador.wGrupo("dest", "E01");
    // The dest group is written either way; only its content depends on the version. With version
    // 0.06 (6) the device data carry the document, with 0.07 (7) the group stays empty. An unset
    // version is 0 and counts as an early layout.
    if (Completo() || versao < 7) Gerador.wCampoCNPJCPF("E02", "E03", CFeCanc.Dest.CNPJCPF, false, true);
    Gerador.wGrupo("/dest");

    Gerador.wGrupo("total", "W01");
    if (Completo()) Gerador.wCampo(tcDe2, "W11", "vCFe", 1, 15, 1, CFeCanc.Total.vCFe, "Valor Total do CF-e");
    Gerador.wGrupo("/total");

    // The number of notes decides whether the group appears, even in the device data, where it
    // then stays empty.
    if (CFeCanc.InfAdic.obsFisco.Count() > 0) {
        Gerador.wGrupo("infAdic", "Z01");
        if (Completo()) GerarObsFiscoCFe(Gerador, versao >= 8, CFeCanc.InfAdic.obsFisco);
        Gerador.wGrupo("/infAdic");
    }

    Gerador.wGrupo("/infCFe");
    GerarAssinaturaCFe(Gerador, Opcoes.GerarTagAssinatura, CFeCanc.signature, inf.ID);
    Gerador.wGrupo("/CFeCanc");
    // Alerts do not stop the writing: on false the text is still complete in ArquivoFormatoXML.
    return Gerador.ListaDeAlertas.empty();
}

// For the device only CNPJ, signAC and numeroCaixa are written; the remaining fields belong to the
// whole document.
void TCFeCancW::GerarIde() {
    const pcnCFeCanc::Tide& ide = CFeCanc.ide;
    Gerador.wGrupo("ide", "B01");
    if (Completo()) {
        const std::string descUF = "Código do UF (Unidade da Federação)";
        Gerador.wCampo(tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, descUF);
        if (!UFCodigoValido(ide.cUF)) Gerador.wAlerta("B02", "cUF", descUF, "Conteúdo inválido");
        // Written as text so that leading zeros survive: 123 goes out as "000123".
        Gerador.wCampo(tcStr, "B03", "cNF", 6, 6, 1, InteiroComZeros(ide.cNF, 6),
                       "Número da Nota Fiscal Eletrônica");
        Gerador.wCampo(tcInt, "B04", "mod", 2, 2, 1, ide.modelo, "Modelo");
        Gerador.wCampo(tcInt, "B05", "nserieSAT", 9, 9, 1, ide.nserieSAT, "Série do Documento Fiscal");
        Gerador.wCampo(tcStr, "B06", "nCFe", 6, 6, 1, InteiroComZeros(ide.nCFe, 6),
                       "Número do Cupom Fiscal Eletronico");
        Gerador.wCampo(tcDatCFe, "B07", "dEmi", 10, 10, 1, ide.dEmi(), "Data de emissão");
        Gerador.wCampo(tcHorCFe, "B08", "hEmi", 8, 8, 0, ide.hEmi(), "Hora de emissão");
        Gerador.wCampo(tcInt, "B09", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
    }
    Gerador.wCampoCNPJCPF("B10", "B10", ide.CNPJ, true, true);
    Gerador.wCampo(tcStr, "B11", "signAC", 344, 344, 1, ide.signAC, "Assinatura do Aplicativo Comercial");
    if (Completo())
        Gerador.wCampo(tcStr, "B12", "assinaturaQRCODE", 441, 441, 1, ide.assinaturaQRCODE,
                       "Assinatura Digital para uso em QRCODE");
    Gerador.wCampo(tcInt, "B13", "numeroCaixa", 3, 3, 1, ide.numeroCaixa,
                   "Número do Caixa ao qual o SAT está conectado");
    Gerador.wGrupo("/ide");
}

// For the device the group is written with nothing inside.
void TCFeCancW::GerarEmit() {
    const pcnCFeCanc::TEmit& emit = CFeCanc.Emit;
    Gerador.wGrupo("emit", "C01");
    if (Completo()) {
        Gerador.wCampoCNPJCPF("C02", "C02", emit.CNPJ, true, true);
        Gerador.wCampo(tcStr, "C03", "xNome", 1, 60, 1, emit.xNome, "Razão Social ou Nome");
        Gerador.wCampo(tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Razão Social ou Nome");
        GerarEnderEmitCFe(Gerador, emit.EnderEmit, Opcoes.AjustarTagNro, 1);
        Gerador.wCampo(tcStr, "C12", "IE", 12, 12, 1, ExtrairDigitos(emit.IE), "Inscrição Estadual");
        Gerador.wCampo(tcStr, "C13", "IM", 1, 15, 0, emit.IM, "Inscrição Municipal");
    }
    Gerador.wGrupo("/emit");
}

}  // namespace pdv::pcnCFeCancW
