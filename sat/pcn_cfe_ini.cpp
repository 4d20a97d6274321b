// TCFe::LoadFromIni: the INI form of a sale.
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "fiscal_core/estados_uf.h"
#include "platform/arquivos.h"
#include "platform/errors.h"
#include "platform/formatar_numero.h"
#include "platform/ini.h"
#include "platform/texto.h"
#include "platform/versao.h"
#include "sat/pcn_cfe.h"

namespace pdv::pcnCFe {

namespace {

// Reads of the INI text by the form's rules: where several keys name one
// field, each is read with the next one's value as its default; a text or
// decimal key that is present wins even when empty, an integer key only
// when it holds an integer.
class TLeituraIni {
  public:
    explicit TLeituraIni(TMemIniFile& ini) : FIni(ini) {}

    // Walks the keys from last to first, passing each result on as the next default, so the first
    // key listed has the last word. With {"Codigo", "cNF"}, cNF=12 and no Codigo the result is
    // "12"; adding Codigo=15 makes it "15", and an empty Codigo makes it "".
    std::string Texto(const std::string& secao, std::initializer_list<const char*> chaves,
                      const std::string& padrao = "") {
        std::string valor = padrao;
        for (auto it = std::rbegin(chaves); it != std::rend(chaves); ++it)
            valor = FIni.ReadString(secao, *it, valor);
        return valor;
    }

    // Same walk as Texto, but a key without an integer hands on the value found so far: Codigo=abc
    // with cNF=12 gives 12.
    int Inteiro(const std::string& secao, std::initializer_list<const char*> chaves, int padrao) {
        int valor = padrao;
        for (auto it = std::rbegin(chaves); it != std::rend(chaves); ++it)
            valor = FIni.ReadInteger(secao, *it, valor);
        return valor;
    }

    // "." or "," as the decimal point; empty or unreadable is 0, while a
    // number the type cannot hold raises EOverflowError.
    template <class T>
    T Decimal(const std::string& secao, std::initializer_list<const char*> chaves) {
        return DecimalDeTexto<T>(Texto(secao, chaves));
    }
    template <class T>
    static T DecimalDeTexto(const std::string& texto) {
        // An absent key arrives here as empty text, so absent amounts read as zero and do not keep
        // the value held.
        if (texto.empty()) return T();
        // Only the conversion error is absorbed. An overflow leaves this function and ends the
        // whole load.
        try {
            return T::FromString(texto);
        } catch (const EConvertError&) {
            return T();
        }
    }
    Currency Valor(const std::string& secao, std::initializer_list<const char*> chaves) {
        return Decimal<Currency>(secao, chaves);
    }

    // A code through its converter; a text that names no code gives what
    // the converter gives for it.
    template <class E>
    E Codigo(E (*converter)(bool&, std::string_view), const std::string& secao,
             std::initializer_list<const char*> chaves, const std::string& padrao = "") {
        // The converter's success flag is dropped, so callers cannot tell an unknown code from a
        // valid one.
        bool ok = false;
        return converter(ok, Texto(secao, chaves, padrao));
    }

    bool ExisteSecao(const std::string& secao) { return FIni.SectionExists(secao); }
    bool ExisteValor(const std::string& secao, const char* chave) { return FIni.ValueExists(secao, chave); }

  private:
    // Not owned; the INI object has to outlive this reader.
    TMemIniFile& FIni;
};

// Builds the numeric suffix of section names: 7 gives "007", as in Produto007.
std::string Numero3(int n) { return Int64ComZeros(n, 3); }

// Identificacao, with the state code taken from the emitter's letters when
// it is not given.
void LerIdentificacao(TLeituraIni& ini, Tide& ide) {
    // Each field here is read with its current value as the default, so a key that is absent
    // leaves the model's value in place.
    const std::string sec = "Identificacao";
    int cUFPadrao = ide.cUF;
    // The letters only supply a default: an integer cUF in Identificacao still wins, and without
    // either the state held stays. The test for the key comes first so that an absent UF is not
    // sent to the converter as empty text.
    if (ini.ExisteValor("Emitente", "UF")) cUFPadrao = UFSiglaParaCodigo(ini.Texto("Emitente", {"UF"}));
    ide.cUF = ini.Inteiro(sec, {"cUF"}, cUFPadrao);
    ide.cNF = ini.Inteiro(sec, {"Codigo", "cNF"}, ide.cNF);
    ide.modelo = ini.Inteiro(sec, {"Modelo", "mod"}, ide.modelo);
    ide.nserieSAT = ini.Inteiro(sec, {"nserieSAT"}, ide.nserieSAT);
    ide.nCFe = ini.Inteiro(sec, {"nCFe", "nNF"}, ide.nCFe);
    // Emissao outranks dEmi, which outranks dhEmi. If the text chosen is no date, the date held
    // stays.
    if (auto data = TryStrToDateTime(ini.Texto(sec, {"Emissao", "dEmi", "dhEmi"}))) ide.SetdEmi(*data);
    if (const std::string hora = ini.Texto(sec, {"hEmi"}); !hora.empty()) {
        try {
            ide.SethEmi(StrToTime(hora));
        } catch (const EConvertError&) {
            // An unreadable time keeps the one held.
        }
    }
    ide.cDV = ini.Inteiro(sec, {"cDV"}, ide.cDV);
    // The held value is turned into its code text to serve as the default, so an absent key
    // converts back to the same environment. A key with an unknown text gives the converter's
    // fallback instead.
    ide.tpAmb = ini.Codigo(TextoParaTipoAmbiente, sec, {"tpAmb"}, TipoAmbienteParaTexto(ide.tpAmb));
    ide.CNPJ = ini.Texto(sec, {"CNPJ"}, ide.CNPJ);
    ide.signAC = ini.Texto(sec, {"signAC"}, ide.signAC);
    ide.assinaturaQRCODE = ini.Texto(sec, {"assinaturaQRCODE"}, ide.assinaturaQRCODE);
    ide.numeroCaixa = ini.Inteiro(sec, {"numeroCaixa"}, ide.numeroCaixa);
}

void LerEmitente(TLeituraIni& ini, TEmit& emit) {
    // As in Identificacao, absent keys keep what the model holds, so emitter data set up
    // beforehand need not be repeated in the INI.
    const std::string sec = "Emitente";
    emit.CNPJ = ini.Texto(sec, {"CNPJ", "CNPJCPF"}, emit.CNPJ);
    emit.xNome = ini.Texto(sec, {"Razao", "xNome"}, emit.xNome);
    emit.xFant = ini.Texto(sec, {"Fantasia", "xFant"}, emit.xFant);
    emit.IE = ini.Texto(sec, {"IE"}, emit.IE);
    emit.IM = ini.Texto(sec, {"IM"}, emit.IM);
    // The three tax codes use the same round trip through text as tpAmb to keep the held value
    // when their key is absent.
    emit.cRegTrib = ini.Codigo(TextoParaRegTrib, sec, {"cRegTrib"}, RegTribParaTexto(emit.cRegTrib));
    emit.cRegTribISSQN =
        ini.Codigo(TextoParaRegTribISSQN, sec, {"cRegTribISSQN"}, RegTribISSQNParaTexto(emit.cRegTribISSQN));
    emit.indRatISSQN =
        ini.Codigo(TextoParaIndRatISSQN, sec, {"indRatISSQN"}, IndRatISSQNParaTexto(emit.indRatISSQN));
    TenderEmit& end = emit.EnderEmit;
    end.xLgr = ini.Texto(sec, {"Logradouro", "xLgr"}, end.xLgr);
    end.nro = ini.Texto(sec, {"Numero", "nro"}, end.nro);
    end.xCpl = ini.Texto(sec, {"Complemento", "xCpl"}, end.xCpl);
    end.xBairro = ini.Texto(sec, {"Bairro", "xBairro"}, end.xBairro);
    end.xMun = ini.Texto(sec, {"Cidade", "xMun"}, end.xMun);
    end.CEP = ini.Inteiro(sec, {"CEP"}, end.CEP);
}

// No defaults are passed, so an INI without this section blanks the consumer held from before.
// CNPJ and CPF share one field; when several keys are present, CNPJ wins.
void LerDestinatario(TLeituraIni& ini, TDest& dest) {
    dest.CNPJCPF = ini.Texto("Destinatario", {"CNPJ", "CNPJCPF", "CPF"});
    dest.xNome = ini.Texto("Destinatario", {"NomeRazao", "xNome"});
}

// Entrega is read only when it gives a street.
void LerEntrega(TLeituraIni& ini, TEntrega& entrega) {
    // Returning early leaves the delivery address held in the model untouched. Once a street is
    // given, all six fields are replaced, and those without a key become empty.
    if (ini.Texto("Entrega", {"xLgr"}).empty()) return;
    entrega.xLgr = ini.Texto("Entrega", {"xLgr"});
    entrega.nro = ini.Texto("Entrega", {"nro"});
    entrega.xCpl = ini.Texto("Entrega", {"xCpl"});
    entrega.xBairro = ini.Texto("Entrega", {"xBairro"});
    entrega.xMun = ini.Texto("Entrega", {"xMun"});
    entrega.UF = ini.Texto("Entrega", {"UF"});
}

// The item's Produto section and its OBSFISCODET sections, up to the first
// without xCampoDet.
void LerProduto(TLeituraIni& ini, const std::string& n, const std::string& codigo, TDetCollectionItem& item) {
    // Fills an item that LerItens has just added. The code is passed in because LerItens already
    // read it to decide whether the item exists.
    const std::string sec = "Produto" + n;
    item.infAdProd = ini.Texto(sec, {"infAdProd"});
    TProd& p = item.Prod;
    p.cProd = codigo;
    p.cEAN = ini.Texto(sec, {"EAN", "cEAN"});
    p.xProd = ini.Texto(sec, {"Descricao", "xProd"});
    p.NCM = ini.Texto(sec, {"NCM"});
    p.CEST = ini.Texto(sec, {"CEST"});
    p.CFOP = ini.Texto(sec, {"CFOP"});
    p.uCom = ini.Texto(sec, {"Unidade", "uCom"});
    // Only the integer 1 sets the flag; an absent key, 0 or any other number gives false.
    p.EhCombustivel = ini.Inteiro(sec, {"Combustivel"}, 0) == 1;
    p.qCom = ini.Valor(sec, {"Quantidade", "qCom"});
    p.vUnCom = ini.Decimal<TDecimal10>(sec, {"ValorUnitario", "vUnCom"});
    p.vProd = ini.Valor(sec, {"ValorTotal", "vProd"});
    // An absent rule reads as "A", while a key that is present but empty goes to the converter as
    // empty text.
    p.indRegra = ini.Codigo(TextoParaIndRegra, sec, {"indRegra"}, "A");
    p.vDesc = ini.Valor(sec, {"ValorDesconto", "vDesc"});
    p.vOutro = ini.Valor(sec, {"vOutro"});
    p.vItem = ini.Valor(sec, {"vItem"});
    p.vRatDesc = ini.Valor(sec, {"vRatDesc"});
    p.vRatAcr = ini.Valor(sec, {"vRatAcr"});
    item.Imposto.vItem12741 = ini.Valor(sec, {"vTotTrib", "vItem12741"});

    // The section name joins the item's number and the note's own: the first note of item 2 is
    // OBSFISCODET002001. Numbering has to be continuous, because the first gap ends the loop and
    // later notes are not read.
    for (int j = 1;; ++j) {
        const std::string secObs = "OBSFISCODET" + n + Numero3(j);
        const std::string campo = ini.Texto(secObs, {"xCampoDet"});
        if (campo.empty()) break;
        TobsFiscoDetCollectionItem& obs = p.obsFiscoDet.Add();
        obs.xCampoDet = campo;
        obs.xTextoDet = ini.Texto(secObs, {"xTextoDet"});
    }
}

void LerICMS(TLeituraIni& ini, const std::string& sec, TICMS& icms) {
    // "FIM" stands for "no key given". The group is skipped only when CST and CSOSN are both
    // absent; a key that is present but empty still lets it through.
    if (ini.Texto(sec, {"CST", "CSOSN"}, "FIM") == "FIM") return;
    icms.orig = ini.Codigo(TextoParaOrigemMercadoria, sec, {"Origem", "orig"}, "0");
    // With only CSOSN given, CST takes the default "00".
    icms.CST = ini.Codigo(TextoParaCSTIcms, sec, {"CST"}, "00");
    icms.CSOSN = ini.Codigo(TextoParaCSOSNIcms, sec, {"CSOSN"});
    icms.pICMS = ini.Valor(sec, {"Aliquota", "pICMS"});
    icms.vICMS = ini.Valor(sec, {"Valor", "vICMS"});
}

void LerPIS(TLeituraIni& ini, const std::string& sec, TPIS& pis) {
    // CST alone decides whether the group is read; amounts without a CST key are ignored, and the
    // group keeps the state of a new item.
    if (ini.Texto(sec, {"CST"}, "FIM") == "FIM") return;
    pis.CST = ini.Codigo(TextoParaCstPis, sec, {"CST"}, "01");
    pis.vBC = ini.Valor(sec, {"ValorBase", "vBC"});
    pis.pPIS = ini.Valor(sec, {"Aliquota", "pPIS"});
    pis.qBCProd = ini.Valor(sec, {"Quantidade", "qBCProd"});
    pis.vAliqProd = ini.Valor(sec, {"ValorAliquota", "vAliqProd"});
    pis.vPIS = ini.Valor(sec, {"Valor", "vPIS"});
}

// The ST sections are read when a base or a quantity is given.
bool TemST(TLeituraIni& ini, const std::string& sec) {
    // The two defaults join into "FIM" only when both keys are absent. ValorBase=10 without
    // Quantidade gives "10IM", so the section counts as given; an empty ValorBase gives "IM" and
    // counts too. The alternative names vBC and qBCProd are tried only when the first pair is
    // absent.
    std::string teste = ini.Texto(sec, {"ValorBase"}, "F") + ini.Texto(sec, {"Quantidade"}, "IM");
    if (teste == "FIM") teste = ini.Texto(sec, {"vBC"}, "F") + ini.Texto(sec, {"qBCProd"}, "IM");
    return teste != "FIM";
}

void LerPISST(TLeituraIni& ini, const std::string& sec, TPISST& st) {
    // There is no CST to test in these sections, so the base or quantity takes its place as the
    // sign that the group exists.
    if (!TemST(ini, sec)) return;
    st.vBc = ini.Valor(sec, {"ValorBase", "vBC"});
    st.pPis = ini.Valor(sec, {"AliquotaPerc", "pPis"});
    st.qBCProd = ini.Valor(sec, {"Quantidade", "qBCProd"});
    st.vAliqProd = ini.Valor(sec, {"AliquotaValor", "vAliqProd"});
    st.vPIS = ini.Valor(sec, {"ValorPISST", "vPIS"});
}

void LerCOFINS(TLeituraIni& ini, const std::string& sec, TCOFINS& cofins) {
    // Same gate as LerPIS: without a CST key the group stays as it was created.
    if (ini.Texto(sec, {"CST"}, "FIM") == "FIM") return;
    cofins.CST = ini.Codigo(TextoParaCstCofins, sec, {"CST"}, "01");
    cofins.vBC = ini.Valor(sec, {"ValorBase", "vBC"});
    cofins.pCOFINS = ini.Valor(sec, {"Aliquota", "pCOFINS"});
    cofins.qBCProd = ini.Valor(sec, {"Quantidade", "qBCProd"});
    cofins.vAliqProd = ini.Valor(sec, {"ValorAliquota", "vAliqProd"});
    cofins.vCOFINS = ini.Valor(sec, {"Valor", "vCOFINS"});
}

void LerCOFINSST(TLeituraIni& ini, const std::string& sec, TCOFINSST& st) {
    // Mirrors LerPISST, with the COFINS names for the rate and the amount.
    if (!TemST(ini, sec)) return;
    st.vBC = ini.Valor(sec, {"ValorBase", "vBC"});
    st.pCOFINS = ini.Valor(sec, {"AliquotaPerc", "pCOFINS"});
    st.qBCProd = ini.Valor(sec, {"Quantidade", "qBCProd"});
    st.vAliqProd = ini.Valor(sec, {"AliquotaValor", "vAliqProd"});
    st.vCOFINS = ini.Valor(sec, {"ValorCOFINSST", "vCOFINS"});
}

void LerISSQN(TLeituraIni& ini, const std::string& sec, TISSQN& iss) {
    // The mere presence of the section is enough here; keys missing from it read as zero or empty.
    if (!ini.ExisteSecao(sec)) return;
    iss.vDeducISSQN = ini.Valor(sec, {"vDeducISSQN"});
    iss.vBC = ini.Valor(sec, {"ValorBase", "vBC"});
    iss.vAliq = ini.Valor(sec, {"Aliquota", "vAliq"});
    iss.vISSQN = ini.Valor(sec, {"ValorISSQN", "vISSQN"});
    iss.cMunFG = ini.Inteiro(sec, {"MunicipioFatoGerador", "cMunFG"}, 0);
    iss.cListServ = ini.Texto(sec, {"CodigoServico", "cListServ"});
    iss.cServTribMun = ini.Texto(sec, {"cServTribMun"});
    iss.cNatOp = ini.Inteiro(sec, {"cNatOp"}, 0);
    // "0" is no code: an absent indicator reads as iiSim.
    iss.indIncFisc = ini.Codigo(TextoParaIndIncentivo, sec, {"indIncFisc"}, "0");
}

// The tax sections of item `n` (ICMS001, PIS001, ...), each read when present.
void LerImpostos(TLeituraIni& ini, const std::string& n, TImposto& imp) {
    // All six section names end in the item's own number, so item 3 takes its taxes from ICMS003,
    // PIS003 and so on. A skipped section leaves its group as det.Add() created it.
    LerICMS(ini, "ICMS" + n, imp.ICMS);
    LerPIS(ini, "PIS" + n, imp.PIS);
    LerPISST(ini, "PISST" + n, imp.PISST);
    LerCOFINS(ini, "COFINS" + n, imp.COFINS);
    LerCOFINSST(ini, "COFINSST" + n, imp.COFINSST);
    LerISSQN(ini, "ISSQN" + n, imp.ISSQN);
}

// Items, Produto001 onwards, up to the first that gives no code (or the
// code "FIM").
void LerItens(TLeituraIni& ini, TDetCollection& det) {
    // Items are added to those already in the collection, which is not emptied here. The loop
    // stops at the first number without a code, so after Produto001 and Produto003 with no
    // Produto002 only one item is read.
    for (int i = 1;; ++i) {
        const std::string n = Numero3(i);
        const std::string codigo = ini.Texto("Produto" + n, {"Codigo", "cProd"}, "FIM");
        // Only an absent key or the literal "FIM" ends the list; a code that is present but empty
        // still adds an item, with an empty cProd.
        if (codigo == "FIM") break;
        TDetCollectionItem& item = det.Add();
        item.nItem = i;
        LerProduto(ini, n, codigo, item);
        LerImpostos(ini, n, item.Imposto);
    }
}

// A total of the ISSQN group or of the subtotal's discount and surcharge:
// the key of Total first, else the key of its own section.
Currency DeTotalOu(TLeituraIni& ini, const char* chaveTotal, const char* secao, const char* chave) {
    // The section's text is the default for the key in Total, and the conversion comes after the
    // choice. If Total lacks ValorISSQN and ISSQNtot has vISS=12.50, the result is 12.50; if Total
    // has an empty ValorISSQN, the result is 0.
    return TLeituraIni::DecimalDeTexto<Currency>(ini.Texto("Total", {chaveTotal}, ini.Texto(secao, {chave})));
}

void LerTotais(TLeituraIni& ini, TTotal& total) {
    // Totals are taken as the INI gives them and are not summed from the items. Absent keys set
    // their field to zero, replacing whatever was held.
    TICMSTot& tot = total.ICMSTot;
    tot.vICMS = ini.Valor("Total", {"ValorICMS", "vICMS"});
    tot.vProd = ini.Valor("Total", {"ValorProduto", "vProd"});
    tot.vDesc = ini.Valor("Total", {"ValorDesconto", "vDesc"});
    tot.vPIS = ini.Valor("Total", {"ValorPIS", "vPIS"});
    tot.vCOFINS = ini.Valor("Total", {"ValorCOFINS", "vCOFINS"});
    tot.vPISST = ini.Valor("Total", {"ValorPISST", "vPISST"});
    tot.vCOFINSST = ini.Valor("Total", {"ValorCOFINSST", "vCOFINSST"});
    tot.vOutro = ini.Valor("Total", {"ValorOutrasDespesas", "vOutro"});
    total.vCFe = ini.Valor("Total", {"ValorNota", "vCFe"});
    total.vCFeLei12741 = ini.Valor("Total", {"vTotTrib", "vCFeLei12741"});

    TISSQNtot& iss = total.ISSQNtot;
    // These groups may be given either as prefixed keys in Total or in a section of their own, and
    // each field chooses for itself, so the two forms can be mixed.
    iss.vBC = DeTotalOu(ini, "ValorBaseISS", "ISSQNtot", "vBC");
    iss.vISS = DeTotalOu(ini, "ValorISSQN", "ISSQNtot", "vISS");
    iss.vPIS = DeTotalOu(ini, "ValorPISISS", "ISSQNtot", "vPIS");
    iss.vCOFINS = DeTotalOu(ini, "ValorCONFINSISS", "ISSQNtot", "vCOFINS");
    iss.vPISST = DeTotalOu(ini, "ValorPISISSST", "ISSQNtot", "vPISST");
    iss.vCOFINSST = DeTotalOu(ini, "ValorCONFINSISSST", "ISSQNtot", "vCOFINSST");
    total.DescAcrEntr.vAcresSubtot = DeTotalOu(ini, "vAcresSubtot", "DescAcrEntr", "vAcresSubtot");
    total.DescAcrEntr.vDescSubtot = DeTotalOu(ini, "vDescSubtot", "DescAcrEntr", "vDescSubtot");
}

// The change from Total, then pag001 or, without its cMP, Pagto001; then the
// next number.
void LerPagamentos(TLeituraIni& ini, TMPCollection& pagto) {
    pagto.vTroco = ini.Valor("Total", {"vTroco"});
    for (int i = 1;; ++i) {
        // The choice between the two section names is made again for each number, so pag001 may be
        // followed by Pagto002. An empty cMP counts as absent here, and the first number without
        // one under either name ends the list.
        std::string sec = "pag" + Numero3(i);
        if (ini.Texto(sec, {"cMP"}).empty()) sec = "Pagto" + Numero3(i);
        if (ini.Texto(sec, {"cMP"}).empty()) break;
        // Payments are appended to those already held; only the change is overwritten.
        TMPCollectionItem& mp = pagto.Add();
        mp.cMP = ini.Codigo(TextoParaCodigoMP, sec, {"cMP", "tpag"}, "01");
        mp.vMP = ini.Valor(sec, {"vMP", "vPag"});
        mp.cAdmC = ini.Inteiro(sec, {"cAdmC"}, 0);
    }
}

// DadosAdicionais, then ObsFisco001 onwards up to the first without a field.
void LerInformacoesAdicionais(TLeituraIni& ini, TInfAdic& infAdic) {
    infAdic.infCpl = ini.Texto("DadosAdicionais", {"Complemento", "infCpl"});
    for (int i = 1;; ++i) {
        const std::string sec = "ObsFisco" + Numero3(i);
        const std::string campo = ini.Texto(sec, {"Campo", "xCampo"}, "FIM");
        // Both tests are needed: an absent key yields "FIM", while a key that is present but empty
        // yields "" and also ends the list.
        if (campo == "FIM" || campo.empty()) break;
        TobsFiscoCollectionItem& obs = infAdic.obsFisco.Add();
        obs.xCampo = campo;
        obs.xTexto = ini.Texto(sec, {"Texto", "xTexto"});
    }
}

}  // namespace

// The model is not emptied before reading: fields with a default keep their old value, those
// without one are overwritten, and items, payments and notes are added to the ones held. A caller
// wanting only the INI's content has to clear the sale first.
bool TCFe::LoadFromIni(const std::string& IniArquivoOuString) {
    // A one-line text naming an existing file is that file; anything else
    // is the INI text itself. A file that cannot be read raises.
    const bool umaLinha = IniArquivoOuString.find_first_of("\r\n") == std::string::npos;
    // This runs before the try, so a file error reaches the caller with the sale unchanged and
    // does not become false. A one-line path to a file that does not exist is parsed as INI text.
    const std::string texto = umaLinha && !IniArquivoOuString.empty() && ArquivoExiste(IniArquivoOuString)
                                  ? LerArquivoTexto(IniArquivoOuString)
                                  : IniArquivoOuString;
    // Declared before the reader, which keeps a reference to it.
    TMemIniFile arquivo(texto);
    TLeituraIni ini(arquivo);
    try {
        // An absent, empty or unreadable version keeps the one held.
        infCFe.versaoDadosEnt = TextoParaDoubleDef(ini.Texto("infCFe", {"versao"}), infCFe.versaoDadosEnt);
        LerIdentificacao(ini, ide);
        LerEmitente(ini, Emit);
        LerDestinatario(ini, Dest);
        LerEntrega(ini, Entrega);
        LerItens(ini, Det);
        LerTotais(ini, Total);
        LerPagamentos(ini, Pagto);
        LerInformacoesAdicionais(ini, InfAdic);
    } catch (const std::exception&) {
        // An error halfway, such as an amount too large for its type, would leave a mixture of old
        // and new data. The whole sale is emptied instead, including what it held before the call.
        Clear();
        return false;
    }
    return true;
}

}  // namespace pdv::pcnCFe
