// TCFe::LoadFromIni: the INI form of a sale.
#include <initializer_list>
#include <iterator>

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

    std::string Texto(const std::string& secao, std::initializer_list<const char*> chaves,
                      const std::string& padrao = "") {
        std::string valor = padrao;
        for (auto it = std::rbegin(chaves); it != std::rend(chaves); ++it)
            valor = FIni.ReadString(secao, *it, valor);
        return valor;
    }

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
        if (texto.empty()) return T();
        try {
            return T::FromString(texto);
        } catch (const EConvertError&) {
            return T();
        }
    }
    Currency Valor(const std::string& secao, std::initializer_list<const char*> chaves) {
        return Decimal<Currency>(secao, chaves);
    }

    bool ExisteSecao(const std::string& secao) { return FIni.SectionExists(secao); }

  private:
    TMemIniFile& FIni;
};

std::string Numero3(int n) { return Int64ComZeros(n, 3); }

}  // namespace

bool TCFe::LoadFromIni(const std::string& IniArquivoOuString) {
    // A one-line text naming an existing file is that file; anything else
    // is the INI text itself. A file that cannot be read raises.
    const bool umaLinha = IniArquivoOuString.find_first_of("\r\n") == std::string::npos;
    const std::string texto = umaLinha && !IniArquivoOuString.empty() && ArquivoExiste(IniArquivoOuString)
                                  ? LerArquivoTexto(IniArquivoOuString)
                                  : IniArquivoOuString;
    TMemIniFile arquivo(texto);
    TLeituraIni ini(arquivo);
    bool ok = false;

    try {
        // An absent, empty or unreadable version keeps the one held.
        infCFe.versaoDadosEnt = TextoParaDoubleDef(ini.Texto("infCFe", {"versao"}), infCFe.versaoDadosEnt);

        // Identificacao, with the state code taken from the emitter's letters
        // when it is not given.
        const std::string secId = "Identificacao";
        int cUFPadrao = ide.cUF;
        if (arquivo.ValueExists("Emitente", "UF"))
            cUFPadrao = UFSiglaParaCodigo(ini.Texto("Emitente", {"UF"}));
        ide.cUF = ini.Inteiro(secId, {"cUF"}, cUFPadrao);
        ide.cNF = ini.Inteiro(secId, {"Codigo", "cNF"}, ide.cNF);
        ide.modelo = ini.Inteiro(secId, {"Modelo", "mod"}, ide.modelo);
        ide.nserieSAT = ini.Inteiro(secId, {"nserieSAT"}, ide.nserieSAT);
        ide.nCFe = ini.Inteiro(secId, {"nCFe", "nNF"}, ide.nCFe);
        if (auto data = TryStrToDateTime(ini.Texto(secId, {"Emissao", "dEmi", "dhEmi"}))) ide.SetdEmi(*data);
        if (const std::string hora = ini.Texto(secId, {"hEmi"}); !hora.empty()) {
            try {
                ide.SethEmi(StrToTime(hora));
            } catch (const EConvertError&) {
                // An unreadable time keeps the one held.
            }
        }
        ide.cDV = ini.Inteiro(secId, {"cDV"}, ide.cDV);
        ide.tpAmb = TextoParaTipoAmbiente(ok, ini.Texto(secId, {"tpAmb"}, TipoAmbienteParaTexto(ide.tpAmb)));
        ide.CNPJ = ini.Texto(secId, {"CNPJ"}, ide.CNPJ);
        ide.signAC = ini.Texto(secId, {"signAC"}, ide.signAC);
        ide.assinaturaQRCODE = ini.Texto(secId, {"assinaturaQRCODE"}, ide.assinaturaQRCODE);
        ide.numeroCaixa = ini.Inteiro(secId, {"numeroCaixa"}, ide.numeroCaixa);

        const std::string secEmit = "Emitente";
        Emit.CNPJ = ini.Texto(secEmit, {"CNPJ", "CNPJCPF"}, Emit.CNPJ);
        Emit.xNome = ini.Texto(secEmit, {"Razao", "xNome"}, Emit.xNome);
        Emit.xFant = ini.Texto(secEmit, {"Fantasia", "xFant"}, Emit.xFant);
        Emit.IE = ini.Texto(secEmit, {"IE"}, Emit.IE);
        Emit.IM = ini.Texto(secEmit, {"IM"}, Emit.IM);
        Emit.cRegTrib =
            TextoParaRegTrib(ok, ini.Texto(secEmit, {"cRegTrib"}, RegTribParaTexto(Emit.cRegTrib)));
        Emit.cRegTribISSQN = TextoParaRegTribISSQN(
            ok, ini.Texto(secEmit, {"cRegTribISSQN"}, RegTribISSQNParaTexto(Emit.cRegTribISSQN)));
        Emit.indRatISSQN = TextoParaIndRatISSQN(
            ok, ini.Texto(secEmit, {"indRatISSQN"}, IndRatISSQNParaTexto(Emit.indRatISSQN)));
        TenderEmit& end = Emit.EnderEmit;
        end.xLgr = ini.Texto(secEmit, {"Logradouro", "xLgr"}, end.xLgr);
        end.nro = ini.Texto(secEmit, {"Numero", "nro"}, end.nro);
        end.xCpl = ini.Texto(secEmit, {"Complemento", "xCpl"}, end.xCpl);
        end.xBairro = ini.Texto(secEmit, {"Bairro", "xBairro"}, end.xBairro);
        end.xMun = ini.Texto(secEmit, {"Cidade", "xMun"}, end.xMun);
        end.CEP = ini.Inteiro(secEmit, {"CEP"}, end.CEP);

        Dest.CNPJCPF = ini.Texto("Destinatario", {"CNPJ", "CNPJCPF", "CPF"});
        Dest.xNome = ini.Texto("Destinatario", {"NomeRazao", "xNome"});

        if (!ini.Texto("Entrega", {"xLgr"}).empty()) {
            Entrega.xLgr = ini.Texto("Entrega", {"xLgr"});
            Entrega.nro = ini.Texto("Entrega", {"nro"});
            Entrega.xCpl = ini.Texto("Entrega", {"xCpl"});
            Entrega.xBairro = ini.Texto("Entrega", {"xBairro"});
            Entrega.xMun = ini.Texto("Entrega", {"xMun"});
            Entrega.UF = ini.Texto("Entrega", {"UF"});
        }

        // Items, Produto001 onwards, up to the first that gives no code (or
        // the code "FIM").
        for (int i = 1;; ++i) {
            const std::string n = Numero3(i);
            const std::string sec = "Produto" + n;
            const std::string codigo = ini.Texto(sec, {"Codigo", "cProd"}, "FIM");
            if (codigo == "FIM") break;

            TDetCollectionItem& item = Det.Add();
            item.nItem = i;
            item.infAdProd = ini.Texto(sec, {"infAdProd"});
            TProd& p = item.Prod;
            p.cProd = codigo;
            p.cEAN = ini.Texto(sec, {"EAN", "cEAN"});
            p.xProd = ini.Texto(sec, {"Descricao", "xProd"});
            p.NCM = ini.Texto(sec, {"NCM"});
            p.CEST = ini.Texto(sec, {"CEST"});
            p.CFOP = ini.Texto(sec, {"CFOP"});
            p.uCom = ini.Texto(sec, {"Unidade", "uCom"});
            p.EhCombustivel = ini.Inteiro(sec, {"Combustivel"}, 0) == 1;
            p.qCom = ini.Valor(sec, {"Quantidade", "qCom"});
            p.vUnCom = ini.Decimal<TDecimal10>(sec, {"ValorUnitario", "vUnCom"});
            p.vProd = ini.Valor(sec, {"ValorTotal", "vProd"});
            p.indRegra = TextoParaIndRegra(ok, ini.Texto(sec, {"indRegra"}, "A"));
            p.vDesc = ini.Valor(sec, {"ValorDesconto", "vDesc"});
            p.vOutro = ini.Valor(sec, {"vOutro"});
            p.vItem = ini.Valor(sec, {"vItem"});
            p.vRatDesc = ini.Valor(sec, {"vRatDesc"});
            p.vRatAcr = ini.Valor(sec, {"vRatAcr"});
            item.Imposto.vItem12741 = ini.Valor(sec, {"vTotTrib", "vItem12741"});

            for (int j = 1;; ++j) {
                const std::string secObs = "OBSFISCODET" + n + Numero3(j);
                const std::string campo = ini.Texto(secObs, {"xCampoDet"});
                if (campo.empty()) break;
                TobsFiscoDetCollectionItem& obs = p.obsFiscoDet.Add();
                obs.xCampoDet = campo;
                obs.xTextoDet = ini.Texto(secObs, {"xTextoDet"});
            }

            TImposto& imp = item.Imposto;
            const std::string secICMS = "ICMS" + n;
            if (ini.Texto(secICMS, {"CST", "CSOSN"}, "FIM") != "FIM") {
                imp.ICMS.orig = TextoParaOrigemMercadoria(ok, ini.Texto(secICMS, {"Origem", "orig"}, "0"));
                imp.ICMS.CST = TextoParaCSTIcms(ok, ini.Texto(secICMS, {"CST"}, "00"));
                imp.ICMS.CSOSN = TextoParaCSOSNIcms(ok, ini.Texto(secICMS, {"CSOSN"}));
                imp.ICMS.pICMS = ini.Valor(secICMS, {"Aliquota", "pICMS"});
                imp.ICMS.vICMS = ini.Valor(secICMS, {"Valor", "vICMS"});
            }

            const std::string secPIS = "PIS" + n;
            if (ini.Texto(secPIS, {"CST"}, "FIM") != "FIM") {
                imp.PIS.CST = TextoParaCstPis(ok, ini.Texto(secPIS, {"CST"}, "01"));
                imp.PIS.vBC = ini.Valor(secPIS, {"ValorBase", "vBC"});
                imp.PIS.pPIS = ini.Valor(secPIS, {"Aliquota", "pPIS"});
                imp.PIS.qBCProd = ini.Valor(secPIS, {"Quantidade", "qBCProd"});
                imp.PIS.vAliqProd = ini.Valor(secPIS, {"ValorAliquota", "vAliqProd"});
                imp.PIS.vPIS = ini.Valor(secPIS, {"Valor", "vPIS"});
            }

            // The ST sections are read when a base or a quantity is given.
            auto temST = [&](const std::string& sec) {
                std::string teste = ini.Texto(sec, {"ValorBase"}, "F") + ini.Texto(sec, {"Quantidade"}, "IM");
                if (teste == "FIM") teste = ini.Texto(sec, {"vBC"}, "F") + ini.Texto(sec, {"qBCProd"}, "IM");
                return teste != "FIM";
            };
            const std::string secPISST = "PISST" + n;
            if (temST(secPISST)) {
                imp.PISST.vBc = ini.Valor(secPISST, {"ValorBase", "vBC"});
                imp.PISST.pPis = ini.Valor(secPISST, {"AliquotaPerc", "pPis"});
                imp.PISST.qBCProd = ini.Valor(secPISST, {"Quantidade", "qBCProd"});
                imp.PISST.vAliqProd = ini.Valor(secPISST, {"AliquotaValor", "vAliqProd"});
                imp.PISST.vPIS = ini.Valor(secPISST, {"ValorPISST", "vPIS"});
            }

            const std::string secCOFINS = "COFINS" + n;
            if (ini.Texto(secCOFINS, {"CST"}, "FIM") != "FIM") {
                imp.COFINS.CST = TextoParaCstCofins(ok, ini.Texto(secCOFINS, {"CST"}, "01"));
                imp.COFINS.vBC = ini.Valor(secCOFINS, {"ValorBase", "vBC"});
                imp.COFINS.pCOFINS = ini.Valor(secCOFINS, {"Aliquota", "pCOFINS"});
                imp.COFINS.qBCProd = ini.Valor(secCOFINS, {"Quantidade", "qBCProd"});
                imp.COFINS.vAliqProd = ini.Valor(secCOFINS, {"ValorAliquota", "vAliqProd"});
                imp.COFINS.vCOFINS = ini.Valor(secCOFINS, {"Valor", "vCOFINS"});
            }

            const std::string secCOFINSST = "COFINSST" + n;
            if (temST(secCOFINSST)) {
                imp.COFINSST.vBC = ini.Valor(secCOFINSST, {"ValorBase", "vBC"});
                imp.COFINSST.pCOFINS = ini.Valor(secCOFINSST, {"AliquotaPerc", "pCOFINS"});
                imp.COFINSST.qBCProd = ini.Valor(secCOFINSST, {"Quantidade", "qBCProd"});
                imp.COFINSST.vAliqProd = ini.Valor(secCOFINSST, {"AliquotaValor", "vAliqProd"});
                imp.COFINSST.vCOFINS = ini.Valor(secCOFINSST, {"ValorCOFINSST", "vCOFINS"});
            }

            const std::string secISSQN = "ISSQN" + n;
            if (ini.ExisteSecao(secISSQN)) {
                TISSQN& iss = imp.ISSQN;
                iss.vDeducISSQN = ini.Valor(secISSQN, {"vDeducISSQN"});
                iss.vBC = ini.Valor(secISSQN, {"ValorBase", "vBC"});
                iss.vAliq = ini.Valor(secISSQN, {"Aliquota", "vAliq"});
                iss.vISSQN = ini.Valor(secISSQN, {"ValorISSQN", "vISSQN"});
                iss.cMunFG = ini.Inteiro(secISSQN, {"MunicipioFatoGerador", "cMunFG"}, 0);
                iss.cListServ = ini.Texto(secISSQN, {"CodigoServico", "cListServ"});
                iss.cServTribMun = ini.Texto(secISSQN, {"cServTribMun"});
                iss.cNatOp = ini.Inteiro(secISSQN, {"cNatOp"}, 0);
                // "0" is no code: an absent indicator reads as iiSim.
                iss.indIncFisc = TextoParaIndIncentivo(ok, ini.Texto(secISSQN, {"indIncFisc"}, "0"));
            }
        }

        TICMSTot& tot = Total.ICMSTot;
        tot.vICMS = ini.Valor("Total", {"ValorICMS", "vICMS"});
        tot.vProd = ini.Valor("Total", {"ValorProduto", "vProd"});
        tot.vDesc = ini.Valor("Total", {"ValorDesconto", "vDesc"});
        tot.vPIS = ini.Valor("Total", {"ValorPIS", "vPIS"});
        tot.vCOFINS = ini.Valor("Total", {"ValorCOFINS", "vCOFINS"});
        tot.vPISST = ini.Valor("Total", {"ValorPISST", "vPISST"});
        tot.vCOFINSST = ini.Valor("Total", {"ValorCOFINSST", "vCOFINSST"});
        tot.vOutro = ini.Valor("Total", {"ValorOutrasDespesas", "vOutro"});
        Total.vCFe = ini.Valor("Total", {"ValorNota", "vCFe"});
        Total.vCFeLei12741 = ini.Valor("Total", {"vTotTrib", "vCFeLei12741"});
        Pagto.vTroco = ini.Valor("Total", {"vTroco"});

        // ISSQN totals and the subtotal's discount and surcharge: the key of
        // Total first, else the key of their own section.
        auto deTotalOu = [&](const char* chaveTotal, const char* secao, const char* chave) {
            return TLeituraIni::DecimalDeTexto<Currency>(
                arquivo.ReadString("Total", chaveTotal, arquivo.ReadString(secao, chave, "")));
        };
        TISSQNtot& iss = Total.ISSQNtot;
        iss.vBC = deTotalOu("ValorBaseISS", "ISSQNtot", "vBC");
        iss.vISS = deTotalOu("ValorISSQN", "ISSQNtot", "vISS");
        iss.vPIS = deTotalOu("ValorPISISS", "ISSQNtot", "vPIS");
        iss.vCOFINS = deTotalOu("ValorCONFINSISS", "ISSQNtot", "vCOFINS");
        iss.vPISST = deTotalOu("ValorPISISSST", "ISSQNtot", "vPISST");
        iss.vCOFINSST = deTotalOu("ValorCONFINSISSST", "ISSQNtot", "vCOFINSST");
        Total.DescAcrEntr.vAcresSubtot = deTotalOu("vAcresSubtot", "DescAcrEntr", "vAcresSubtot");
        Total.DescAcrEntr.vDescSubtot = deTotalOu("vDescSubtot", "DescAcrEntr", "vDescSubtot");

        // Payments: pag001 or, without its cMP, Pagto001; then the next number.
        for (int i = 1;; ++i) {
            std::string sec = "pag" + Numero3(i);
            if (ini.Texto(sec, {"cMP"}).empty()) sec = "Pagto" + Numero3(i);
            if (ini.Texto(sec, {"cMP"}).empty()) break;
            TMPCollectionItem& mp = Pagto.Add();
            mp.cMP = TextoParaCodigoMP(ok, ini.Texto(sec, {"cMP", "tpag"}, "01"));
            mp.vMP = ini.Valor(sec, {"vMP", "vPag"});
            mp.cAdmC = ini.Inteiro(sec, {"cAdmC"}, 0);
        }

        InfAdic.infCpl = ini.Texto("DadosAdicionais", {"Complemento", "infCpl"});

        for (int i = 1;; ++i) {
            const std::string sec = "ObsFisco" + Numero3(i);
            const std::string campo = ini.Texto(sec, {"Campo", "xCampo"}, "FIM");
            if (campo == "FIM" || campo.empty()) break;
            TobsFiscoCollectionItem& obs = InfAdic.obsFisco.Add();
            obs.xCampo = campo;
            obs.xTexto = ini.Texto(sec, {"Texto", "xTexto"});
        }
    } catch (const std::exception&) {
        Clear();
        return false;
    }
    return true;
}

}  // namespace pdv::pcnCFe
