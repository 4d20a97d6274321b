/*
 * Fills an NF-e from an INI store by applying the key tables section by section. LerNFeIni fixes
 * the order and hands numbered lists to loops that stop at the first number lacking its key field.
 * The document is filled in place, so an exception midway leaves the earlier sections in it.
 * NotaFiscal::LerArqIni supplies the configured defaults, runs the reading and then generates the
 * XML from the result.
 */
#include "nfe_services/nfe_ini_leitura.h"

#include "fiscal_core/estados_uf.h"
#include "fiscal_core/pcn_conversao_nfe.h"
#include "nfe_services/nfe_configuracoes.h"
#include "nfe_services/nfe_ini_formato.h"
#include "nfe_services/nfe_ini_itens.h"
#include "nfe_services/notas_fiscais.h"
#include "platform/texto.h"

namespace pdv::nfeini {

namespace {

// A numbered list: `palavra` + NNN from 001 on (the `alternativa` word's
// section where only that one exists), up to the first section whose
// `chaves` are all absent or empty.
template <class C, class T>
void LerLista(TCustomIniFile& ini, const char* palavra, const char* alternativa,
              std::initializer_list<const char*> chaves, C& lista, const TTabela<T>& tabela) {
    for (int n = 1; n <= kUltimoNumero; ++n) {
        const std::string s = alternativa ? SecaoExistente(ini, Secao(palavra, {n}), Secao(alternativa, {n}))
                                          : Secao(palavra, {n});
        // The test comes before Add, so the section that ends the list leaves no blank entry
        // behind. A gap ends it too: with Duplicata001 and Duplicata003 present, only the first is
        // read.
        if (LerPrimeira(ini, s, chaves).empty()) break;
        Ler(ini, s, tabela, lista.Add());
    }
}

void LerReferencias(TCustomIniFile& ini, TNFrefCollection& refs) {
    for (int n = 1; n <= kUltimoNumero; ++n) {
        const std::string secao = Secao("NFRef", {n});
        std::string tipo = MaiusculasAscii(LerPrimeira(ini, secao, {"Tipo"}));
        if (tipo.empty()) {
            // Without a Tipo key, the kind follows from the first key found in this order. IE has
            // to precede CNPJ because a producer reference carries both: CNPJ plus IE gives NFP,
            // CNPJ alone gives NF.
            static const std::pair<const char*, const char*> chaves[] = {
                {"refNFe", "NFE"}, {"refCTe", "CTE"}, {"nECF", "ECF"}, {"IE", "NFP"}, {"CNPJ", "NF"}};
            for (const auto& [chave, kind] : chaves) {
                if (!LerPrimeira(ini, secao, {chave}).empty()) {
                    tipo = kind;
                    break;
                }
            }
            if (tipo.empty()) return;
        }
        // The entry is added before its kind is matched. NFE and CTE fill the item itself, the
        // other three a nested object of it.
        TNFrefCollectionItem& r = refs.Add();
        if (tipo == "NFE")
            Ler(ini, secao, TabelaRefNFe(), r);
        else if (tipo == "NF")
            Ler(ini, secao, TabelaRefNF(), r.RefNF);
        else if (tipo == "NFP")
            Ler(ini, secao, TabelaRefNFP(), r.RefNFP);
        else if (tipo == "CTE")
            Ler(ini, secao, TabelaRefCTe(), r);
        else if (tipo == "ECF")
            Ler(ini, secao, TabelaRefECF(), r.RefECF);
    }
}

void LerEmitente(TCustomIniFile& ini, TNFe& nfe) {
    const std::string secao = SecaoExistente(ini, "Emitente", "emit");
    Ler(ini, secao, TabelaEmit(), nfe.Emit);
    Ler(ini, secao, TabelaEnderEmit(), nfe.Emit.EnderEmit);
    // Needs the address read just above, as the state code defaults from its UF: UF=SP without a
    // cUF key gives 35. TabelaIde marks cUF and cMunFG as write-only, so this is where they get
    // their values.
    const int cUF = UFSiglaParaCodigo(nfe.Emit.EnderEmit.UF);
    nfe.Ide.cUF = LerInt(LerPrimeira(ini, secao, {"cUF"}, std::to_string(cUF)), cUF);
    const int cMun = nfe.Emit.EnderEmit.cMun;
    nfe.Ide.cMunFG = LerInt(LerPrimeira(ini, secao, {"CidadeCod", "cMunFG"}, std::to_string(cMun)), cMun);
}

template <class L>
void LerLocal(TCustomIniFile& ini, const char* secao, const TTabela<L>& tabela, L& local) {
    // A place without a taxpayer number is skipped whole, even if it has address keys, and `local`
    // stays as it was.
    if (LerPrimeira(ini, secao, {"CNPJ", "CPF", "CNPJCPF"}).empty()) return;
    Ler(ini, secao, tabela, local);
}

void LerAutorizados(TCustomIniFile& ini, TautXMLCollection& aut) {
    for (int n = 1; n <= kUltimoNumero; ++n) {
        const std::string digitos =
            ExtrairDigitos(LerPrimeira(ini, Secao("autXML", {n}), {"CNPJ", "CPF", "CNPJCPF"}));
        // Only the digits count, so a value such as "N/A" ends the list just as a missing key
        // does.
        if (digitos.empty()) return;
        aut.Add().CNPJCPF = digitos;
    }
}

void LerTotais(TCustomIniFile& ini, TTotal& total) {
    Ler(ini, "Total", TabelaICMSTot(), total.ICMSTot);
    TISSQNtot& iss = total.ISSQNtot;
    Ler(ini, "ISSQNtot", TabelaISSQNtot(), iss);
    // The older names of the service totals stand in "Total" and win.
    const std::pair<const char*, Currency TISSQNtot::*> doTotal[] = {
        {"ValorServicos", &TISSQNtot::vServ},
        {"ValorBaseISS", &TISSQNtot::vBC},
        {"ValorISSQN", &TISSQNtot::vISS},
        {"ValorPISISS", &TISSQNtot::vPIS},
        {"ValorCONFINSISS", &TISSQNtot::vCOFINS}};
    for (const auto& [chave, campo] : doTotal) {
        // kFim as the default tells an absent key from a present one: absent keeps the value read
        // from ISSQNtot, present replaces it.
        const std::string v = ini.ReadString("Total", chave, kFim);
        if (v != kFim) iss.*campo = LerDec(v);
    }
    Ler(ini, "retTrib", TabelaRetTrib(), total.retTrib);
}

void LerTransporte(TCustomIniFile& ini, TTransp& transp) {
    // One section feeds five tables, so their key names must not collide.
    const std::string secao = SecaoExistente(ini, "Transportador", "transp");
    Ler(ini, secao, TabelaTranspModalidade(), transp);
    Ler(ini, secao, TabelaTransporta(), transp.Transporta);
    Ler(ini, secao, TabelaRetTransp(), transp.retTransp);
    Ler(ini, secao, TabelaVeicTransp(), transp.veicTransp);
    Ler(ini, secao, TabelaTranspVagaoBalsa(), transp);

    LerLista(ini, "Reboque", nullptr, {"placa"}, transp.Reboque, TabelaReboque());
    for (int n = 1; n <= kUltimoNumero; ++n) {
        const std::string s = SecaoExistente(ini, Secao("Volume", {n}), Secao("vol", {n}));
        if (LerPrimeira(ini, s, {"Quantidade", "qVol"}).empty()) break;
        TVolCollectionItem& vol = transp.Vol.Add();
        Ler(ini, s, TabelaVol(), vol);
        // Seal sections carry the volume number and their own, so the second number starts again
        // at 1 for each volume.
        for (int l = 1; l <= kUltimoNumero; ++l) {
            const std::string sl = SecaoExistente(ini, Secao("lacres", {n, l}), Secao("Lacre", {n, l}));
            if (LerPrimeira(ini, sl, {"nLacre"}).empty()) break;
            Ler(ini, sl, TabelaLacre(), vol.Lacres.Add());
        }
    }
}

void LerCobranca(TCustomIniFile& ini, TNFe& nfe) {
    Ler(ini, SecaoExistente(ini, "Fatura", "fat"), TabelaFat(), nfe.Cobr.Fat);
    LerLista(ini, "Duplicata", "dup", {"Numero", "nDup"}, nfe.Cobr.Dup, TabelaDup());
    for (int n = 1; n <= kUltimoNumero; ++n) {
        const std::string s = Secao("pag", {n});
        if (LerPrimeira(ini, s, {"tPag"}).empty()) break;
        Ler(ini, s, TabelaPag(), nfe.pag.Add());
        // The change belongs to the whole list but is assigned again for each payment, so the last
        // payment section read decides it.
        nfe.pag.vTroco = LerDec(ini.ReadString(s, "vTroco", ""));
    }
}

void LerAdicionais(TCustomIniFile& ini, TInfAdic& inf) {
    Ler(ini, SecaoExistente(ini, "DadosAdicionais", "infAdic"), TabelaInfAdic(), inf);
    // The alternative word yields numbered sections, apart from the unnumbered "infAdic" read
    // above.
    LerLista(ini, "obsCont", "InfAdic", {"Campo", "xCampo"}, inf.obsCont, TabelaObsCont());
    LerLista(ini, "obsFisco", nullptr, {"Campo", "xCampo"}, inf.obsFisco, TabelaObsFisco());
    LerLista(ini, "procRef", nullptr, {"nProc"}, inf.procRef, TabelaProcRef());
}

void LerCana(TCustomIniFile& ini, TCana& cana) {
    Ler(ini, "cana", TabelaCana(), cana);
    LerLista(ini, "forDia", nullptr, {"dia"}, cana.fordia, TabelaForDia());
    LerLista(ini, "deduc", nullptr, {"xDed"}, cana.deduc, TabelaDeduc());
}

}  // namespace

void LerNFeIni(TCustomIniFile& ini, TNFe& nfe, const TPadroesLeitura& padroes) {
    Ler(ini, "infNFe", TabelaInfNFe(padroes), nfe.infNFe);
    Ler(ini, SecaoExistente(ini, "Identificacao", "ide"), TabelaIde(padroes), nfe.Ide);
    LerReferencias(ini, nfe.Ide.NFref);
    LerEmitente(ini, nfe);
    // The loose-note data hangs on its CNPJ; without one, nfe.Avulsa is left untouched.
    if (!ini.ReadString("Avulsa", "CNPJ", "").empty()) Ler(ini, "Avulsa", TabelaAvulsa(), nfe.Avulsa);
    const std::string dest = SecaoExistente(ini, "Destinatario", "dest");
    Ler(ini, dest, TabelaDest(), nfe.Dest);
    Ler(ini, dest, TabelaEnderDest(), nfe.Dest.EnderDest);
    LerLocal(ini, "Retirada", TabelaRetirada(), nfe.Retirada);
    LerLocal(ini, "Entrega", TabelaEntrega(), nfe.Entrega);
    LerAutorizados(ini, nfe.autXML);

    // The body is empty because LerItemIni does the work in the condition; its first false result
    // ends the items.
    for (int n = 1; n <= kUltimoNumero && LerItemIni(ini, nfe.Det, n); ++n) {
    }

    LerTotais(ini, nfe.Total);
    LerTransporte(ini, nfe.Transp);
    LerCobranca(ini, nfe);
    LerAdicionais(ini, nfe.InfAdic);
    if (Presente(ini, "Exporta", {"UFembarq", "UFSaidaPais"}))
        Ler(ini, "Exporta", TabelaExporta(), nfe.exporta);
    if (!LerPrimeiraNaoVazia(ini, "Compra", {"xNEmp", "xPed", "xCont"}).empty())
        Ler(ini, "Compra", TabelaCompra(), nfe.compra);
    LerCana(ini, nfe.cana);
}

}  // namespace pdv::nfeini

namespace pdv {

// Version, environment and emission form from the configuration serve as defaults for keys the INI
// leaves out. GerarXML must come last, since it works on the filled document and sets the ID that
// reading skips. The result is true whenever the call returns; a conversion error leaves as an
// exception before any XML is generated.
bool NotaFiscal::LerArqIni(const std::string& AIniString) {
    const TConfiguracoesNFe& conf = Configuracoes();
    nfeini::TPadroesLeitura padroes;
    padroes.versao = VersaoDFParaTexto(conf.Geral().VersaoDF());
    padroes.tpAmb = TipoAmbienteParaTexto(conf.WebServices().Ambiente);
    padroes.tpEmis = std::to_string(conf.Geral().FormaEmissaoCodigo());
    const std::unique_ptr<TMemIniFile> ini = nfeini::CarregarIni(AIniString);
    nfeini::LerNFeIni(*ini, NFe(), padroes);
    GerarXML();
    return true;
}

}  // namespace pdv
