// TNFeW: ide with its referenced documents, the issuer, the tax-office issue
// data, the recipient, the pick-up and delivery places and autXML.
#include "fiscal_core/chave_acesso.h"
#include "fiscal_core/codigos_fiscais.h"
#include "fiscal_core/estados_uf.h"
#include "fiscal_core/fuso_horario.h"
#include "fiscal_core/textos_campos.h"
#include "fiscal_core/viva_dfe_util.h"
#include "nfe_model/pcn_nfe_w.h"
#include "nfe_model/pcn_nfe_w_linhas.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using enum TpcnTipoCampo;
using namespace nfew;

// Writes the identification part of the NF-e XML: each method reads one section of NFe and emits
// it through Gerador, opening a group with wGrupo, writing its rows and closing it with the "/"
// form. Rows go out in call order, so the sequence of statements is the element order of the
// document. Desde(n) picks between layout versions, where 310 stands for 3.10. Checks run after
// the field is written and only add an alert, so a bad value still reaches the XML. Addresses pass
// through the shared LinhasEndereco, mostly after AjustarMunicipioUF has settled municipality and
// state on local copies.
constexpr const char* kDescCUF = "Código do UF (Unidade da Federação)";
constexpr const char* kDescMod = "Modelo";
constexpr const char* kDescSerie = "Série do Documento Fiscal";
constexpr const char* kDescNNF = "Número do Documento Fiscal";
constexpr const char* kDescAAMM = "Ano e Mês";

}  // namespace

// Writes ide from NFe.Ide. The layout version decides the form of the dates, which optional rows
// exist and where the referenced documents stand, so a new field has to be placed with both the
// old and the new element order in mind.
void TNFeW::GerarIde() {
    const TIde& ide = NFe.Ide;
    Gerador.wGrupo("ide", "B01");
    Gerador.wCampo(tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, kDescCUF);
    if (!UFCodigoValido(ide.cUF)) Gerador.wAlerta("B02", "cUF", kDescCUF, kInvalido);
    // cNF is not taken from ide: it is cut out of the access key in infNFe.ID, so the key must be
    // set before this runs. The number is padded to the fixed eight characters, so 1234 goes out
    // as 00001234.
    Gerador.wCampo(tcStr, "B03", "cNF", 8, 8, 1, Int64ComZeros(CodigoNumericoDaChave(NFe.infNFe.ID), 8),
                   "Número da Nota Fiscal Eletrônica");
    Gerador.wCampo(tcStr, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação");
    // The payment indicator belongs to ide only before layout 4.00.
    if (!Desde(400))
        Gerador.wCampo(tcStr, "B05", "indPag", 1, 1, 1, IndicadorPagamentoParaTexto(ide.indPag),
                       "Indicador da forma de pagamento");
    Gerador.wCampo(tcInt, "B06", "mod", 2, 2, 1, ide.modelo, kDescMod);
    Gerador.wCampo(tcInt, "B07", "serie", 1, 3, 1, ide.serie, kDescSerie);
    Gerador.wCampo(tcInt, "B08", "nNF", 1, 9, 1, ide.nNF, kDescNNF);
    const std::string descEmi = "Data de emissão";
    const std::string descSaiEnt = "Data de saída ou entrada da mercadoria/produto";
    // From 3.00 date and time travel in one field with the UTC offset: 10 characters of date, the
    // T, 8 of time and 6 of offset give the fixed size 25. Older layouts write a plain date and
    // put the time of departure in a field of its own.
    if (Desde(300)) {
        Gerador.wCampo(tcStr, "B09", "dhEmi", 25, 25, 1, DataHoraComFuso(ide.dEmi, ide.dEmiOffsetMinutos),
                       descEmi);
        // The departure time is limited to model 55 and needs a filled date; otherwise the row is
        // left out here rather than handed to wCampo empty.
        if (ide.modelo == 55 && !ide.dSaiEnt.Vazio())
            Gerador.wCampo(tcStr, "B10", "dhSaiEnt", 25, 25, 0,
                           DataHoraComFuso(ide.dSaiEnt, ide.dSaiEntOffsetMinutos), descSaiEnt);
    } else {
        Gerador.wCampo(tcDat, "B09", "dEmi", 10, 10, 1, ide.dEmi, descEmi);
        Gerador.wCampo(tcDat, "B10", "dSaiEnt", 10, 10, 0, ide.dSaiEnt, descSaiEnt);
        // The hour is written only along with a departure date, since it has no meaning alone.
        if (ide.dSaiEnt.Milissegundos() > 0)
            Gerador.wCampo(tcHor, "B10a", "hSaiEnt", 8, 8, 0, ide.hSaiEnt,
                           "Hora de saída ou entrada da mercadoria/produto");
    }
    Gerador.wCampo(tcStr, "B11", "tpNF", 1, 1, 1, TipoNFeParaTexto(ide.tpNF), "Tipo do Documento Fiscal");
    if (Desde(300))
        Gerador.wCampo(tcStr, "B11a", "idDest", 1, 1, 1, DestinoOperacaoParaTexto(ide.idDest),
                       "Destino da Operação");
    const std::string descMunFG = "Código do Município FG";
    Gerador.wCampo(tcInt, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, descMunFG);
    if (!CodigoMunicipioValido(ide.cMunFG)) Gerador.wAlerta("B12", "cMunFG", descMunFG, kInvalido);
    // Before 3.00 the referenced documents come right after cMunFG; from 3.00 they close the
    // group. The two calls have opposite conditions, so exactly one of them runs.
    if (!Desde(300)) GerarIdeNFref();

    // Goes back to the ID that opened ide, because the NFref groups that may have been written
    // just above carry IDs of their own.
    Gerador.IDNivel = "B01";
    Gerador.wCampo(tcStr, "B21", "tpImp", 1, 1, 1, TipoImpressaoParaTexto(ide.tpImp),
                   "Formato de Impressão do Documento Auxiliar");
    Gerador.wCampo(tcStr, "B22", "tpEmis", 1, 1, 1, TipoEmissaoParaTexto(ide.tpEmis),
                   "Forma de Emissão do DF-e");
    Gerador.wCampo(tcInt, "B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
    Gerador.wCampo(tcStr, "B24", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(ide.tpAmb),
                   "Identificação do Ambiente");
    Gerador.wCampo(tcStr, "B25", "finNFe", 1, 1, 1, FinalidadeNFeParaTexto(ide.finNFe),
                   "Finalidade de emissão da NFe");
    if (Desde(300)) {
        Gerador.wCampo(tcStr, "B25a", "indFinal", 1, 1, 1, ConsumidorFinalParaTexto(ide.indFinal),
                       "Indicador de Operação com Consumidor Final");
        Gerador.wCampo(tcStr, "B25b", "indPres", 1, 1, 1, PresencaCompradorParaTexto(ide.indPres),
                       "Indicador de Presença do Consumidor Final");
    }
    Gerador.wCampo(tcStr, "B26", "procEmi", 1, 1, 1, ProcessoEmissaoParaTexto(ide.procEmi),
                   "Processo de emissão do DF-e");
    Gerador.wCampo(tcStr, "B27", "verProc", 1, 20, 1, ide.verProc, "Versão do Processo de emissão do DF-e");
    // Either a contingency time or a reason is enough to write both rows, so a half-filled
    // contingency still shows up in the document instead of being dropped.
    if (ide.dhCont.Milissegundos() > 0 || !Trim(ide.xJust).empty()) {
        const std::string descCont = "Data e Hora de entrada em contingencia";
        // The older form has no offset, which makes it 19 characters instead of 25. There an unset
        // date is passed as empty text, so that no made-up date is formatted when only the reason
        // was given.
        if (Desde(300))
            Gerador.wCampo(tcStr, "B28", "dhCont", 25, 25, 1,
                           DataHoraComFuso(ide.dhCont, ide.dhContOffsetMinutos), descCont);
        else
            Gerador.wCampo(tcStr, "B28", "dhCont", 19, 19, 1,
                           DateOf(ide.dhCont).Vazio() ? std::string() : FormatarDataHoraXML(ide.dhCont),
                           descCont);
        Gerador.wCampo(tcStr, "B29", "xJust", 1, 256, 1, ide.xJust,
                       "Justificativa de entrada em contingencia");
    }
    if (Desde(300)) GerarIdeNFref();
    Gerador.wGrupo("/ide");
}

// Writes one NFref group per referenced document, in collection order. The limit of 500 is checked
// after the loop and only reported: with 501 entries all 501 are written and an alert is added.
void TNFeW::GerarIdeNFref() {
    for (int i = 0; i < NFe.Ide.NFref.Count(); ++i) GerarIdeNFrefItem(i);
    AlertaOcorrencias(NFe.Ide.NFref.Count(), 500, "B12a", "NFref", "Quantidade de Documento Fiscal");
}

// Writes one referenced document. The form is chosen by content, not by a type field: a key that
// is not empty, a document number above 0 or a COO that is not empty turns its block on. The tests
// are independent of each other, so every form that is filled is written inside the same NFref.
void TNFeW::GerarIdeNFrefItem(int i) {
    const TNFrefCollectionItem& ref = NFe.Ide.NFref[i];
    // Shared by the NF-e and CT-e keys. The field takes the digits only, so a key stored with a
    // prefix such as "NFe" still gives its 44 digits, while the validity check receives the text
    // as stored.
    auto chave = [this](const char* id, const char* tag, const std::string& valor, const char* descricao) {
        Gerador.wCampo(tcEsp, id, tag, 44, 44, 1, ExtrairDigitos(valor), descricao);
        if (!ChaveAcessoValida(valor)) Gerador.wAlerta(id, tag, descricao, kInvalido);
    };
    // The row and its check share one ID, so the alert points at the field of the block being
    // written.
    auto uf = [this](const char* id, int cUF) {
        Gerador.wCampo(tcInt, id, "cUF", 2, 2, 1, cUF, kDescCUF);
        if (!UFCodigoValido(cUF)) Gerador.wAlerta(id, "cUF", kDescCUF, kInvalido);
    };
    // The period is written as the four characters stored, with no conversion from a date.
    auto aamm = [this](const char* id, const std::string& valor) {
        Gerador.wCampo(tcEsp, id, "AAMM", 4, 4, 1, valor, kDescAAMM);
        if (!AAMMValido(valor)) Gerador.wAlerta(id, "AAMM", kDescAAMM, "Periodo inválido");
    };

    Gerador.wGrupo("NFref", "B12a");
    if (!ref.refNFe.empty()) chave("B13", "refNFe", ref.refNFe, "Chave de acesso das NF-e referenciadas");
    // The number decides whether the block exists; a record with state and period but nNF 0 is
    // treated as not filled.
    if (ref.RefNF.nNF > 0) {
        Gerador.wGrupo("refNF", "B14");
        uf("B15", ref.RefNF.cUF);
        aamm("B16", ref.RefNF.AAMM);
        // Both IDs are B17 because this block has a single identification row, unlike refNFP
        // below, which has separate IDs for the two kinds of number.
        Gerador.wCampoCNPJCPF("B17", "B17", ref.RefNF.CNPJ);
        Gerador.wCampo(tcInt, "B18", "mod", 2, 2, 1, ref.RefNF.modelo, kDescMod);
        // Which models may be referenced depends on the layout version, hence the version passed
        // to the check.
        if (!ModeloRefNFValido(ref.RefNF.modelo, NFe.infNFe.ObterVersao()))
            Gerador.wAlerta("B18", "mod", kDescMod, "Modelo de documento inválido");
        Gerador.wCampo(tcInt, "B19", "serie", 1, 3, 1, ref.RefNF.serie, kDescSerie);
        Gerador.wCampo(tcInt, "B20", "nNF", 1, 9, 1, ref.RefNF.nNF, kDescNNF);
        Gerador.wGrupo("/refNF");
    }
    if (ref.RefNFP.nNF > 0) {
        Gerador.wGrupo("refNFP", "B20a");
        uf("B20b", ref.RefNFP.cUF);
        aamm("B20c", ref.RefNFP.AAMM);
        Gerador.wCampoCNPJCPF("B20d", "B20e", ref.RefNFP.CNPJCPF);
        Gerador.wCampo(tcStr, "B20f", "IE", 1, 14, 1, ref.RefNFP.IE, "Inscrição Estadual");
        Gerador.wCampo(tcInt, "B20f", "mod", 2, 2, 1, ref.RefNFP.modelo, kDescMod);
        Gerador.wCampo(tcInt, "B20g", "serie", 1, 3, 1, ref.RefNFP.serie, kDescSerie);
        Gerador.wCampo(tcInt, "B20h", "nNF", 1, 9, 1, ref.RefNFP.nNF, kDescNNF);
        Gerador.wGrupo("/refNFP");
    }
    if (!ref.refCTe.empty()) chave("B20i", "refCTe", ref.refCTe, "Chave de acesso do CT-e referenciado");
    // nCOO is kept as text, so the test is for an empty string and not for a number above 0.
    if (!ref.RefECF.nCOO.empty()) {
        Gerador.wGrupo("refECF", "B20j");
        Gerador.wCampo(tcStr, "B20k", "mod", 2, 2, 1, ECFModRefParaTexto(ref.RefECF.modelo), kDescMod);
        Gerador.wCampo(tcInt, "B20l", "nECF", 3, 3, 1, ref.RefECF.nECF, "Número de ordem seqüencial do ECF");
        Gerador.wCampo(tcInt, "B20m", "nCOO", 6, 6, 1, ref.RefECF.nCOO,
                       "Número do Contador de Ordem de Operação - COO");
        Gerador.wGrupo("/refECF");
    }
    Gerador.wGrupo("/NFref");
}

// Writes the issuer: identification, names, address, then registrations. The address sits between
// the names and the IE because that is the element order.
void TNFeW::GerarEmit() {
    const TEmit& emit = NFe.Emit;
    Gerador.wGrupo("emit", "C01");
    Gerador.wCampoCNPJCPF("C02", "C02a", emit.CNPJCPF);
    Gerador.wCampo(tcStr, "C03", "xNome", 2, 60, 1, emit.xNome, "Razão Social ou Nome");
    Gerador.wCampo(tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Nome de Fantasia");
    GerarEmitEnderEmit();

    // The address group has just been closed, so the level returns to emit for the rows that
    // follow.
    Gerador.IDNivel = "C01";
    const std::string descIE = "Inscrição Estadual";
    // ISENTO has to be recognised before digits are extracted, since extraction would leave
    // nothing of the word. Any other IE loses its punctuation: "123.456" becomes 123456.
    const bool isento = Trim(emit.IE) == "ISENTO";
    Gerador.wCampo(tcStr, "C17", "IE", 0, 14, 1, isento ? std::string("ISENTO") : ExtrairDigitos(emit.IE),
                   descIE);
    // Runs only when the option is on, and not for documents of the peAvulsaFisco process. The IE
    // is checked by the rules of the state in ide.cUF, not of the state in the issuer's address,
    // so both have to agree.
    if (Opcoes.ValidarInscricoes && NFe.Ide.procEmi != TpcnProcessoEmissao::peAvulsaFisco) {
        if (emit.IE.empty())
            Gerador.wAlerta("C17", "IE", descIE, "Nenhum valor informado");
        else if (!InscricaoEstadualValida(emit.IE, UFCodigoParaSigla(NFe.Ide.cUF)))
            Gerador.wAlerta("C17", "IE", descIE, kInvalido);
    }
    Gerador.wCampo(tcStr, "C18", "IEST", 2, 14, 0, emit.IEST, "Inscrição Estadual do Substituto tributário");
    Gerador.wCampo(tcStr, "C19", "IM", 1, 15, 0, emit.IM, "Inscrição Municipal");
    // CNAE goes out only together with a municipal registration; without IM it is left out even
    // when filled.
    if (!emit.IM.empty())
        Gerador.wCampo(tcStr, "C20", "CNAE", 7, 7, 0, emit.CNAE,
                       "Classificação Nacional de Atividades Econômicas");
    if (Desde(200))
        Gerador.wCampo(tcStr, "C21", "CRT", 1, 1, 1, CRTParaTexto(emit.CRT), "Código de Regime Tributário");
    Gerador.wGrupo("/emit");
}

// Settles municipality and state before an address is written, changing the arguments in place.
// Callers pass local copies, so NFe keeps its values. When a lookup throws, the assignment does
// not happen and the earlier values stay.
void TNFeW::AjustarMunicipioUF(int& cMun, std::string& xMun, std::string& UF, int cPais) {
    // Any country code other than 1058, 0 included, gets the fixed values for an address abroad.
    // This comes before the option test, so it applies even when normalisation is off.
    if (cPais != 1058) {
        cMun = 9999999;
        xMun = "EXTERIOR";
        UF = "EX";
    }
    if (!Opcoes.NormatizarMunicipios) return;
    // A municipality file that cannot be read counts as missing.
    try {
        // Fills whichever half is missing: the code from name and state, or the name from the
        // code. An address abroad matches neither branch, as its code is already 9999999 and its
        // name EXTERIOR, so no file is consulted for it.
        if (cMun == 0 && xMun != "EXTERIOR")
            cMun = CodigoMunicipio(xMun, UF, Opcoes.PathArquivoMunicipios);
        else if (Trim(xMun).empty() && cMun != 9999999)
            xMun = NomeMunicipio(UF, cMun, Opcoes.PathArquivoMunicipios);
    } catch (const std::exception&) {
    }
}

namespace {

// The address rows shared by enderEmit, enderDest, retirada and entrega, up
// to UF; `prefixo` is the layout block letter of their field IDs.
void LinhasEndereco(TGerador& g, char prefixo, int primeiro, int minBairro, bool ajustarNro,
                    const std::string& xLgr, const std::string& nro, const std::string& xCpl,
                    const std::string& xBairro, int cMun, const std::string& xMun, const std::string& UF) {
    // Builds a field ID from letter and number with two digits: 'C' with 6 gives C06, with 10
    // gives C10. From `primeiro` the seven rows take consecutive numbers, so 6 runs to 12 and
    // callers go on at 13, while 3 runs to 9.
    auto id = [&](int n) { return std::string(1, prefixo) + (n < 10 ? "0" : "") + std::to_string(n); };
    g.wCampo(tcStr, id(primeiro), "xLgr", 2, 60, 1, xLgr, "Logradouro");
    g.wCampo(tcStr, id(primeiro + 1), "nro", 1, 60, 1, CompletarCodigoNumerico(ajustarNro, nro), "Número");
    g.wCampo(tcStr, id(primeiro + 2), "xCpl", 1, 60, 0, xCpl, "Complemento (Endereço)");
    g.wCampo(tcStr, id(primeiro + 3), "xBairro", minBairro, 60, 1, xBairro, "Bairro");
    g.wCampo(tcInt, id(primeiro + 4), "cMun", 1, 7, 1, cMun, "Código do Município");
    if (!CodigoMunicipioValido(cMun)) g.wAlerta(id(primeiro + 4), "cMun", "Código do Município", kInvalido);
    g.wCampo(tcStr, id(primeiro + 5), "xMun", 2, 60, 1, xMun, "Nome do Município");
    g.wCampo(tcStr, id(primeiro + 6), "UF", 2, 2, 1, UF, "Sigla da UF");
    if (!UFSiglaValida(UF)) g.wAlerta(id(primeiro + 6), "UF", "Sigla da UF", kInvalido);
}

}  // namespace

// Writes the issuer's address. Since Brazil is passed as the country, the replacement by EXTERIOR
// cannot happen here, and cPais is likewise written as the constant 1058 whatever the record
// holds.
void TNFeW::GerarEmitEnderEmit() {
    const TenderEmit& e = NFe.Emit.EnderEmit;
    int cMun = e.cMun;
    std::string xMun = e.xMun, UF = e.UF;
    // The issuer is always Brazilian.
    AjustarMunicipioUF(cMun, xMun, UF, 1058);
    Gerador.wGrupo("enderEmit", "C05");
    LinhasEndereco(Gerador, 'C', 6, 2, Opcoes.AjustarTagNro, e.xLgr, e.nro, e.xCpl, e.xBairro, cMun, xMun,
                   UF);
    Gerador.wCampo(tcInt, "C13", "CEP", 8, 8, 1, e.CEP, "CEP");
    Gerador.wCampo(tcInt, "C14", "cPais", 4, 4, 0, 1058, "Código do País");
    Gerador.wCampo(tcStr, "C15", "xPais", 1, 60, 0, e.xPais, "Nome do País");
    Gerador.wCampo(tcStr, "C16", "fone", 6, 14, 0, ExtrairDigitos(e.fone), "Telefone");
    Gerador.wGrupo("/enderEmit");
}

// Writes the data of an issue made by the tax office. There is no test for an empty record: once
// called, the group is written, so the decision belongs to the caller.
void TNFeW::GerarAvulsa() {
    const TAvulsa& a = NFe.Avulsa;
    Gerador.wGrupo("avulsa", "D01");
    Gerador.wCampo(tcStr, "D02", "CNPJ", 14, 14, 1, a.CNPJ, "CNPJ(MF)");
    Gerador.wCampo(tcStr, "D03", "xOrgao", 1, 60, 1, a.xOrgao, "Orgão emitente");
    Gerador.wCampo(tcStr, "D04", "matr", 1, 60, 1, a.matr, "Matrícula do agente");
    Gerador.wCampo(tcStr, "D05", "xAgente", 1, 60, 1, a.xAgente, "Nome do agente");
    Gerador.wCampo(tcStr, "D06", "fone", 6, 14, 0, ExtrairDigitos(a.fone), "Telefone");
    Gerador.wCampo(tcStr, "D07", "UF", 2, 2, 1, a.UF, "Sigla da UF");
    if (!UFSiglaValida(a.UF)) Gerador.wAlerta("D07", "UF", "Sigla da UF", kInvalido);
    Gerador.wCampo(tcStr, "D08", "nDAR", 1, 60, 0, a.nDAR, "Número do Documento Arrecadação de Receita");
    Gerador.wCampo(tcDat, "D09", "dEmi", 10, 10, 0, a.dEmi, "Data de emissão");
    Gerador.wCampo(tcDe2, "D10", "vDAR", 1, 15, 0, a.vDAR,
                   "Valor total constante no Documento de arrecadação de Receita");
    Gerador.wCampo(tcStr, "D11", "repEmi", 1, 60, 1, a.repEmi, "Repartição Fiscal emitente");
    Gerador.wCampo(tcDat, "D12", "dPag", 10, 10, 0, a.dPag, "Data de pagamento do Documento de Arrecadação");
    Gerador.wGrupo("/avulsa");
}

// Writes the recipient. The reference is not const because indIEDest may be set below. Model 55 is
// stricter than the others: it always gets the address group, and the name is passed with 1
// instead of 0 as its occurrence argument.
void TNFeW::GerarDest() {
    TDest& dest = NFe.Dest;
    const bool nfe = NFe.Ide.modelo == 55;
    Gerador.wGrupo("dest", "E01");
    // A foreign recipient is recognised by a filled foreign ID or by a country that is neither 0
    // nor 1058. The minimum size is 0, so a country of 5000 with no ID still selects
    // idEstrangeiro, just with empty content. Country 0 counts as not informed and leads to CNPJ
    // or CPF.
    if (Desde(300) &&
        (!Trim(dest.idEstrangeiro).empty() || (dest.EnderDest.cPais != 0 && dest.EnderDest.cPais != 1058)))
        Gerador.wCampo(tcStr, "E03a", "idEstrangeiro", 0, 20, 1, dest.idEstrangeiro,
                       "Documento de Identificação do Estrangeiro");
    else
        Gerador.wCampoCNPJCPF("E02", "E03", dest.CNPJCPF, nfe);
    // In the test environment the real name is never written: a fixed text of 58 characters,
    // within the limit of 60, takes its place.
    Gerador.wCampo(tcStr, "E04", "xNome", 2, 60, nfe ? 1 : 0,
                   NFe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao
                       ? std::string("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
                       : dest.xNome,
                   "Razão Social ou Nome");
    // Holds the state as it was written in the address, and is needed for the IE check further
    // down. It stays empty when the address group is skipped.
    std::string UF;
    if (nfe || !Trim(dest.EnderDest.xLgr).empty()) UF = GerarDestEnderDest();

    Gerador.IDNivel = "E01";
    // Layouts before 3.10 have no such row. Setting the indicator to contributor there keeps a
    // leftover inIsento from suppressing the IE below; the change is made in NFe itself and
    // remains after this method.
    if (Desde(310))
        Gerador.wCampo(tcStr, "E16a", "indIEDest", 1, 1, 1, IndIEDestParaTexto(dest.indIEDest),
                       "Indicador da IE do Destinatário");
    else
        dest.indIEDest = TpcnindIEDest::inContribuinte;

    const std::string descIE = "Inscrição Estadual";
    // An exempt recipient gets no IE row. For the others the row is always considered before 3.00,
    // even when empty, and from 3.00 only when there is something in the field.
    if (dest.indIEDest != TpcnindIEDest::inIsento && (!dest.IE.empty() || !Desde(300))) {
        const bool isento = Trim(dest.IE) == "ISENTO";
        // ISENTO is kept as a word, anything else is reduced to digits. An IE made only of spaces
        // is written without digits for model 55 and left out for other models.
        if (isento)
            Gerador.wCampo(tcStr, "E17", "IE", 0, 14, 1, "ISENTO", descIE);
        else if (dest.IE.empty() || nfe || !Trim(dest.IE).empty())
            Gerador.wCampo(tcStr, "E17", "IE", 0, 14, 1, ExtrairDigitos(dest.IE), descIE);
        // Blank and ISENTO are legitimate contents with nothing to verify, so only a real number
        // is checked, against the state that went into the address.
        if (Opcoes.ValidarInscricoes && !Trim(dest.IE).empty() && !isento &&
            !InscricaoEstadualValida(dest.IE, UF))
            Gerador.wAlerta("E17", "IE", descIE, kInvalido);
    }
    const std::string descISUF = "Inscrição na SUFRAMA";
    Gerador.wCampo(tcStr, "E18", "ISUF", 8, 9, 0, dest.ISUF, descISUF);
    if (Opcoes.ValidarInscricoes && !Trim(dest.ISUF).empty() && !InscricaoSuframaValida(dest.ISUF))
        Gerador.wAlerta("E18", "ISUF", descISUF, kInvalido);
    Gerador.wCampo(tcStr, "E18a", "IM", 1, 15, 0, dest.IM, "Inscrição Municipal");
    Gerador.wCampo(tcStr, "E19", "email", 1, 60, 0, dest.Email, "Endereço de Email");
    Gerador.wGrupo("/dest");
}

// Writes the recipient's address and returns the state after adjustment, which may differ from the
// stored one: for a country other than 1058 it is EX. GerarDest checks the IE against this value.
std::string TNFeW::GerarDestEnderDest() {
    const TenderDest& e = NFe.Dest.EnderDest;
    int cMun = e.cMun;
    std::string xMun = e.xMun, UF = e.UF;
    AjustarMunicipioUF(cMun, xMun, UF, e.cPais);
    Gerador.wGrupo("enderDest", "E05");
    LinhasEndereco(Gerador, 'E', 6, 1, Opcoes.AjustarTagNro, e.xLgr, e.nro, e.xCpl, e.xBairro, cMun, xMun,
                   UF);
    Gerador.wCampo(tcInt, "E13", "CEP", 8, 8, 0, e.CEP, "CEP");
    Gerador.wCampo(tcInt, "E14", "cPais", 2, 4, 0, e.cPais, "Código do País");
    if (!CodigoPaisValido(e.cPais)) Gerador.wAlerta("E14", "cPais", "Código do País", kInvalido);
    Gerador.wCampo(tcStr, "E15", "xPais", 2, 60, 0, e.xPais, "Nome do País");
    Gerador.wCampo(tcStr, "E16", "fone", 6, 14, 0, ExtrairDigitos(e.fone), "Telefone");
    Gerador.wGrupo("/enderDest");
    return UF;
}

// Writes the pick-up place. The country is taken from the issuer's address, so that field must
// hold 1058 for a Brazilian place to keep its own municipality and state.
void TNFeW::GerarRetirada() {
    const TRetirada& r = NFe.Retirada;
    int cMun = r.cMun;
    std::string xMun = r.xMun, UF = r.UF;
    AjustarMunicipioUF(cMun, xMun, UF, NFe.Emit.EnderEmit.cPais);
    Gerador.wGrupo("retirada", "F01");
    Gerador.wCampoCNPJCPF("F02", "F02a", r.CNPJCPF, true, false);
    LinhasEndereco(Gerador, 'F', 3, 1, Opcoes.AjustarTagNro, r.xLgr, r.nro, r.xCpl, r.xBairro, cMun, xMun,
                   UF);
    Gerador.wGrupo("/retirada");
}

// Writes the delivery place with rows G03 to G09; the group ends at UF, with no postal code,
// country or telephone after it.
void TNFeW::GerarEntrega() {
    const TEntrega& e = NFe.Entrega;
    Gerador.wGrupo("entrega", "G01");
    Gerador.wCampoCNPJCPF("G02", "G02a", e.CNPJCPF, true, false);
    LinhasEndereco(Gerador, 'G', 3, 1, Opcoes.AjustarTagNro, e.xLgr, e.nro, e.xCpl, e.xBairro, e.cMun, e.xMun,
                   e.UF);
    Gerador.wGrupo("/entrega");
}

// Each authorised party gets a group of its own, and an empty collection writes none. More than 10
// entries raise an alert after all of them have been written.
void TNFeW::GerarAutXML() {
    for (int i = 0; i < NFe.autXML.Count(); ++i) {
        Gerador.wGrupo("autXML", "G50");
        Gerador.wCampoCNPJCPF("G51", "G52", NFe.autXML[i].CNPJCPF);
        Gerador.wGrupo("/autXML");
    }
    AlertaOcorrencias(NFe.autXML.Count(), 10, "G50", "autXML", "");
}

}  // namespace pdv
