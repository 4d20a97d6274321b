/*
 * Checks a fiscal document against numbered rejection rules and returns one "code-text" message
 * per failure, or an empty list when none fails. The rules are rows in tables, each with a small
 * test that returns true when the document must be refused; TMensagens::Aplicar runs a table in
 * order and collects the messages. One TDoc per call carries the document, the parameters, the
 * times converted to UTC and the sums that later rules compare. The order of the calls matters:
 * VerificarItens has to fill the sums and flags before the totals rules run, and the payments have
 * to be added up before the payment rules. A failed rule does not stop the others, so one wrong
 * field can yield several messages.
 */
#include "nfe_services/regras_negocio_nfe.h"

#include <charconv>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "fiscal_core/chave_acesso.h"
#include "fiscal_core/codigos_fiscais.h"
#include "fiscal_core/estados_uf.h"
#include "fiscal_core/fuso_horario.h"
#include "fiscal_core/pcn_conversao_nfe.h"
#include "fiscal_core/textos_campos.h"
#include "platform/fixed.h"
#include "platform/texto.h"
#include "platform/versao.h"

namespace pdv {

namespace {

using enum TpcnTipoEmissao;
using enum TpcnFinalidadeNFe;
using enum TpcnPresencaComprador;
using enum TpcnDestinoOperacao;
using enum TpcnCSTIcms;

// The fuel-agency product code of LPG.
constexpr int kANPGLP = 210203001;
// CFOPs an NFC-e may carry; searched as plain text, so a part of a code passes.
constexpr const char* kCFOPsNFCe = "XXXX,5101,5102,5103,5104,5115,5401,5403,5405,5653,5656,5667,5933";
// States without offline contingency for the NFC-e (compared exactly).
constexpr const char* kUFsSemContingenciaOffLine[] = {"SP"};
// States that refuse the NFC-e's home delivery: none yet, the placeholder keeps the rule in place.
constexpr const char* kUFsSemEntregaDomicilio[] = {"XX"};

// The comparison is exact and case-sensitive, so "sp" is not found in a list that holds "SP". N is
// deduced from the array, which means a state is added by extending the list and nothing else.
template <std::size_t N>
bool NaLista(const std::string& uf, const char* const (&lista)[N]) {
    for (const char* u : lista)
        if (uf == u) return true;
    return false;
}

// Blank: nothing but blanks.
bool Vazio(const std::string& s) { return Trim(s).empty(); }

// The first two characters of the number in decimal, read as a number (0 when
// they are not one).
int PrimeirosDoisDigitos(int numero) {
    // Cut as text because the length varies: 3550308 gives "35" and so 35, 7 gives 7, and 0 gives
    // 0. The rules compare the result with a state code, since a municipality code starts with the
    // code of its state.
    const std::string t = std::to_string(numero).substr(0, 2);
    int r = 0;
    auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), r);
    // Both conditions are needed: from_chars also succeeds when it converts only the start of the
    // text, and the second test demands that all of it was used.
    return erro == std::errc() && fim == t.data() + t.size() ? r : 0;
}

// `depois` lies more than 30 days (with fractions) after `antes`.
bool MaisDe30Dias(TDateTime depois, TDateTime antes) {
    // The order of the arguments matters, as a negative difference is never more than 30 days.
    // Exactly 30 days still passes; one millisecond more does not.
    return depois.Milissegundos() - antes.Milissegundos() > 30 * TDateTime::MsPorDia;
}

// Punctuation is ignored, so "12.345.678/0001-95" counts 14 digits. This only chooses which check
// applies; the check digits are verified by CNPJValido afterwards.
bool TemDigitosDeCNPJ(const std::string& doc) { return ExtrairDigitos(doc).size() >= 14; }
// An empty document also answers true here, with zero digits, so rules 237 and 543 test for
// emptiness before relying on it. A text of 12 or 13 digits answers false to both this test and
// the one above.
bool TemDigitosDeCPF(const std::string& doc) { return ExtrairDigitos(doc).size() <= 11; }

// Used to detect that a group was filled in: one amount above zero is enough, while zero and
// negative amounts do not count.
bool PositivoAlgum(std::initializer_list<Currency> valores) {
    for (const Currency& v : valores)
        if (v > Currency()) return true;
    return false;
}

// A CFOP that starts with 3 marks a purchase from abroad, such as "3102". The answer makes rule
// 743 refuse an NFC-e and, through itemImportacao, switches off the total check of rule 610.
bool Importacao(const TProd& p) { return IniciaCom(p.CFOP, "3"); }

bool NormalOuComplementar(TpcnFinalidadeNFe f) { return f == fnNormal || f == fnComplementar; }

bool GTINInformado(const std::string& gtin) { return !Trim(gtin).empty() && gtin != "SEM GTIN"; }
bool GTINAusente(const std::string& gtin) {
    const std::string t = Trim(gtin);
    return t.empty() || t == "SEM GTIN";
}

// The access key of the Id against the fields it is made of. Positions are
// counted from 1 over "NFe" + the Id's digits, where "N" is 1; the check digit
// is left to rule 253.
bool ChaveConfere(const TNFe& nfe) {
    // The digits are extracted first and "NFe" is put back, so the positions below hold whether or
    // not the Id carries the prefix.
    const std::string chave = "NFe" + ExtrairDigitos(nfe.infNFe.ID);
    auto trecho = [&](std::size_t inicio, std::size_t fim) {
        // Positions are 1-based and inclusive: (4, 5) becomes substr(3, 2), the first two digits
        // of the key. The size test matters because substr throws when it starts beyond the end;
        // an Id that is too short yields an empty or shorter piece, which then fails the
        // comparison.
        return inicio - 1 < chave.size() ? chave.substr(inicio - 1, fim - inicio + 1) : std::string();
    };
    const TIde& ide = nfe.Ide;
    // The key holds the year and month of the wall time as written, not those of the UTC instant.
    // A document issued on 31 January at 23:30 with offset -03:00 is already in February in UTC,
    // yet its key must say January.
    const TDataDecodificada emissao = DecodeDateTime(ide.dEmi);
    // The access-key builder keeps the all-zero numeric code as -2.
    const int cNF = ide.cNF == -2 ? 0 : ide.cNF;
    struct TCampo {
        std::size_t inicio, fim;
        std::string valor;
    };
    // The pieces cover positions 4 to 46 without a gap, which is 43 digits; the 44th digit of the
    // key is the check digit. For the year 2024 the second row takes "24", and an 11-digit CPF is
    // filled with three zeros on the left to reach 14.
    const TCampo campos[] = {
        {4, 5, InteiroComZeros(ide.cUF, 2)},
        {6, 7, InteiroComZeros(emissao.Ano, 4).substr(2, 2)},
        {8, 9, InteiroComZeros(emissao.Mes, 2)},
        {10, 23, CompletarAEsquerda(ExtrairDigitos(nfe.Emit.CNPJCPF), 14, U'0')},
        {24, 25, InteiroComZeros(ide.modelo, 2)},
        {26, 28, InteiroComZeros(ide.serie, 3)},
        {29, 37, InteiroComZeros(ide.nNF, 9)},
        {38, 38, TipoEmissaoParaTexto(ide.tpEmis)},
        {39, 46, InteiroComZeros(cNF, 8)},
    };
    // The first piece that differs settles the answer, so rule 502 gives one message however many
    // fields disagree.
    for (const TCampo& c : campos)
        if (trecho(c.inicio, c.fim) != c.valor) return false;
    return true;
}

// The item totals that the document's totals must repeat, summed exactly.
struct TSomas {
    Currency vTotTrib, vBC, vICMS, vICMSDeson, vBCST, vICMSST, vFCP, vFCPST, vFCPSTRet;
    Currency vProd, vFrete, vSeg, vDesc, vOutro, vII, vIPI, vPIS, vCOFINS, vServ, vIPIDevol;
};

// What every rule of one call sees.
struct TDoc {
    // Members are initialised in the order they are declared, not in the order of this list.
    // Instante reads nfe, so nfe must stay declared before emissao, saida and contingencia.
    TDoc(const TNFe& documento, const TParametrosRegrasNFe& parametros)
        : nfe(documento),
          p(parametros),
          recepcao(IncSecond(parametros.Agora, 300)),
          emissao(Instante(documento.Ide.dEmi, documento.Ide.dEmiOffsetMinutos)),
          saida(Instante(documento.Ide.dSaiEnt, documento.Ide.dSaiEntOffsetMinutos)),
          contingencia(Instante(documento.Ide.dhCont, documento.Ide.dhContOffsetMinutos)),
          versao(VersaoParaCentesimos(documento.infNFe.ObterVersao())) {}

    // References, not copies: the document and the parameters must outlive this object, which
    // holds true while it is a local of ValidarRegrasNegocioNFe.
    const TNFe& nfe;
    const TParametrosRegrasNFe& p;
    TDateTime recepcao;  // the check moment plus 300 s, in UTC
    // dEmi, dSaiEnt and dhCont as instants in UTC, by the offset each is
    // written with (a wall time alone says nothing against the clock);
    // an unset time stays unset.
    TDateTime emissao, saida, contingencia;
    // Layout 3.10 is 310 and layout 4.00 is 400, so versions compare as integers.
    int versao;  // in hundredths
    // Filled by the pass over the items, read by the rules after them.
    TSomas s;
    // Each of these flags is raised by a single item and then holds for the whole document. The
    // first lifts rule 772, the second leaves ST, FCP-ST and returned IPI out of the computed
    // total, and the third lifts rule 610.
    bool combustivelOutraUF = false;
    bool faturamentoDireto = false;
    bool itemImportacao = false;
    Currency totalCalculado;
    // Added up by ValidarRegrasNegocioNFe after the totals rules, just before the payment table. A
    // rule placed in an earlier table would see zero here.
    Currency somaPag;

    const TIde& ide() const { return nfe.Ide; }
    const TEmit& emit() const { return nfe.Emit; }
    const TDest& dest() const { return nfe.Dest; }
    const TICMSTot& tot() const { return nfe.Total.ICMSTot; }
    const TTransporta& transporta() const { return nfe.Transp.Transporta; }
    // Written as "at least", so rules tied to layout 4.00 stay active for a higher version number
    // too.
    bool v400() const { return versao >= 400; }
    bool nfce() const { return nfe.Ide.modelo == 65; }

  private:
    TDateTime Instante(TDateTime dataHora, std::optional<int> offsetMinutos) const {
        // An unset time leaves at once, before any offset is applied to it. Otherwise the
        // conversion could turn it into something that looks like a real moment, and the Vazio
        // tests would no longer recognise it.
        if (dataHora.Vazio()) return {};
        return InstanteUTCDaUF(dataHora, offsetMinutos, UFCodigoParaSigla(nfe.Ide.cUF));
    }
};

// This and the structs below are what a rule of the matching table receives. They hold references
// to the document's parts and to each other, so they serve during one Aplicar call and must not be
// stored. Through d, a rule about a detail can still reach the whole document.
struct TItem {
    const TDoc& d;
    const TDetCollectionItem& det;
    const TProd& prod() const { return det.Prod; }
    const TICMS& icms() const { return det.Imposto.ICMS; }
};
struct TLote {
    const TItem& i;
    const TrastroCollectionItem& lote;
};
struct TMed {
    const TItem& i;
    const TmedCollectionItem& med;
};
struct TParcela {
    const TDoc& d;
    const TDupCollectionItem& dup;
    TDateTime anterior;  // the previous due date; the day of issue for the first
};
struct TAutorizado {
    const TDoc& d;
    const TautXMLCollectionItem& aut;
};
struct TPagamento {
    const TDoc& d;
    const TpagCollectionItem& pag;
};

// One row of a rule table: the code, the text after "code-" and when the rule
// fails. A text ending in "[nItem:" gets the item's position and "]".
template <class C>
struct TRegra {
    int codigo;
    const char* texto;
    // A plain function pointer: a lambda converts to it only when it captures nothing. Whatever a
    // rule needs must therefore come in through C.
    bool (*falha)(const C&);
};

// Appends to a vector owned by the caller, which must live longer than this object. The same
// instance serves all the tables of a call, so the messages appear in the order in which the
// tables are run.
class TMensagens {
  public:
    explicit TMensagens(std::vector<std::string>& saida) : FSaida(saida) {}

    // Runs the rows in order; `posicao` is the item's, counted from 1 as the
    // layout numbers items.
    template <class C, std::size_t N>
    void Aplicar(const TRegra<C> (&regras)[N], const C& c, int posicao = 0) {
        // Rows are evaluated even after one has failed, so a rule may not assume that an earlier
        // one passed. A rule that reads NFref[0], for instance, has to check the count itself.
        for (const TRegra<C>& r : regras)
            if (r.falha(c)) Anotar(r.codigo, r.texto, posicao);
    }

  private:
    void Anotar(int codigo, const std::string& texto, int posicao) {
        std::string m = std::to_string(codigo) + "-" + texto;
        // Rule 611 failing on the second item gives "611-Rejeição: GTIN (cEAN) inválido
        // [nItem:2]". A text with this ending belongs only in tables that are run with a position,
        // as the default would print 0.
        if (TerminaCom(texto, "[nItem:")) m += std::to_string(posicao) + "]";
        FSaida.push_back(std::move(m));
    }
    std::vector<std::string>& FSaida;
};

// ---------------------------------------------------------------- every document

const TRegra<TDoc> kRegrasDocumento[] = {
    {701, "Rejeição: Versão inválida", [](const TDoc& d) { return d.versao < 310; }},
    {502,
     "Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes",
     [](const TDoc& d) { return !ChaveConfere(d.nfe); }},
    {226, "Rejeição: Código da UF do Emitente diverge da UF autorizadora",
     [](const TDoc& d) {
         // Compared as text: municipality 3550308 gives "35", which must equal the state code in
         // the parameters. This rule looks at the state whose service is used, while rule 273
         // compares the same municipality with the issuer's own UF.
         return std::to_string(d.emit().EnderEmit.cMun).substr(0, 2) != std::to_string(d.p.UFCodigo);
     }},
    {503, "Rejeição: Série utilizada fora da faixa permitida no SCAN (900-999)",
     [](const TDoc& d) { return d.ide().serie > 899 && d.ide().tpEmis != teSCAN; }},
    {703, "Rejeição: Data-Hora de Emissão posterior ao horário de recebimento",
     [](const TDoc& d) { return d.emissao > d.recepcao; }},
    {228, "Rejeição: Data de Emissão muito atrasada",
     [](const TDoc& d) { return MaisDe30Dias(d.recepcao, d.emissao); }},
    {253, "Rejeição: Digito Verificador da chave de acesso composta inválida",
     [](const TDoc& d) { return !ChaveAcessoValida(d.nfe.infNFe.ID); }},
    {270, "Rejeição: Código Município do Fato Gerador: dígito inválido",
     [](const TDoc& d) { return !CodigoMunicipioValido(d.ide().cMunFG); }},
    {271, "Rejeição: Código Município do Fato Gerador: difere da UF do emitente",
     [](const TDoc& d) {
         // Municipality 3550308 gives 35 and matches UF "SP", whose code is 35; with "RJ", code
         // 33, the rule fails.
         return PrimeirosDoisDigitos(d.ide().cMunFG) != UFSiglaParaCodigo(d.emit().EnderEmit.UF);
     }},
    {570, "Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC",
     [](const TDoc& d) {
         const TpcnTipoEmissao t = d.ide().tpEmis;
         // Rules 570, 571 and 713 tie the document's emission type to the service in use,
         // FormaEmissao. This one refuses a contingency type on the normal service, and 571
         // refuses any type but SCAN on the SCAN service.
         return (t == teSCAN || t == teSVCAN || t == teSVCRS) && d.p.FormaEmissao == teNormal;
     }},
    {571, "Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN",
     [](const TDoc& d) { return d.ide().tpEmis != teSCAN && d.p.FormaEmissao == teSCAN; }},
    {713, "Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada",
     [](const TDoc& d) {
         const TpcnTipoEmissao t = d.ide().tpEmis;
         // Either SVC type is accepted on either SVC service: a teSVCAN document passes while
         // FormaEmissao is teSVCRS.
         return (d.p.FormaEmissao == teSVCAN || d.p.FormaEmissao == teSVCRS) && t != teSVCAN && t != teSVCRS;
     }},
    {252,
     "Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do "
     "ambiente do Web Service)",
     [](const TDoc& d) { return d.p.Ambiente != d.ide().tpAmb; }},
    {266, "Rejeição: Série utilizada fora da faixa permitida no Web Service (0-889)",
     [](const TDoc& d) {
         // Series 890 to 899 belong to the two single-issue (avulsa) processes. For other
         // processes this rule accepts 889 and refuses 890.
         const TpcnProcessoEmissao pe = d.ide().procEmi;
         return pe != TpcnProcessoEmissao::peAvulsaFisco && pe != TpcnProcessoEmissao::peAvulsaContribuinte &&
                d.ide().serie > 889;
     }},
    {451, "Rejeição: Processo de emissão informado inválido",
     [](const TDoc& d) {
         // The counterpart of rule 266: a single-issue document must use series 890 to 899, both
         // ends included, so 889 and 900 fail.
         const TpcnProcessoEmissao pe = d.ide().procEmi;
         return (pe == TpcnProcessoEmissao::peAvulsaFisco ||
                 pe == TpcnProcessoEmissao::peAvulsaContribuinte) &&
                (d.ide().serie < 890 || d.ide().serie > 899);
     }},
    {370, "Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido",
     [](const TDoc& d) {
         const TpcnProcessoEmissao pe = d.ide().procEmi;
         return (pe == TpcnProcessoEmissao::peAvulsaFisco ||
                 pe == TpcnProcessoEmissao::peAvulsaContribuinte) &&
                d.ide().tpEmis != teNormal;
     }},
    {556, "Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal",
     [](const TDoc& d) {
         // Either field is enough to fail: a normal emission may carry neither the contingency
         // reason nor its date.
         return d.ide().tpEmis == teNormal && (!d.ide().xJust.empty() || !d.ide().dhCont.Vazio());
     }},
    {557, "A Justificativa de entrada em contingência deve ser informada",
     [](const TDoc& d) {
         const TpcnTipoEmissao t = d.ide().tpEmis;
         // The reason is demanded for these three types only. SCAN and SVC emissions are not asked
         // for it here.
         return (t == teContingencia || t == teFSDA || t == teOffLine) && d.ide().xJust.empty();
     }},
    {558, "Rejeição: Data de entrada em contingência posterior a data de recebimento",
     [](const TDoc& d) { return d.contingencia > d.recepcao; }},
    // The authority's code for this text is 569; 559 is the carrier's UF below.
    {569, "Rejeição: Data de entrada em contingência muito atrasada",
     [](const TDoc& d) { return d.ide().dhCont > TDateTime() && MaisDe30Dias(d.recepcao, d.contingencia); }},
    {207, "Rejeição: CNPJ do emitente inválido", [](const TDoc& d) { return !CNPJValido(d.emit().CNPJCPF); }},
    {272, "Rejeição: Código Município do Emitente: dígito inválido",
     [](const TDoc& d) { return !CodigoMunicipioValido(d.emit().EnderEmit.cMun); }},
    {273, "Rejeição: Código Município do Emitente: difere da UF do emitente",
     [](const TDoc& d) {
         return PrimeirosDoisDigitos(d.emit().EnderEmit.cMun) != UFSiglaParaCodigo(d.emit().EnderEmit.UF);
     }},
    {229, "Rejeição: IE do emitente não informada", [](const TDoc& d) { return d.emit().IE.empty(); }},
    {209, "Rejeição: IE do emitente inválida ",
     [](const TDoc& d) { return !InscricaoEstadualValida(d.emit().IE, d.emit().EnderEmit.UF); }},
    {208, "Rejeição: CNPJ do destinatário inválido",
     [](const TDoc& d) { return TemDigitosDeCNPJ(d.dest().CNPJCPF) && !CNPJValido(d.dest().CNPJCPF); }},
    {513, "Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"",
     [](const TDoc& d) { return d.nfe.Retirada.UF == "EX" && d.nfe.Retirada.cMun != 9999999; }},
    {276, "Rejeição: Código Município do Local de Retirada: dígito inválido",
     [](const TDoc& d) {
         const TRetirada& r = d.nfe.Retirada;
         // The check digit is tested only when a municipality name was given, so a document
         // without a separate pickup place passes. Abroad is left out because rule 513 already
         // demands 9999999 there.
         return r.UF != "EX" && !r.xMun.empty() && !CodigoMunicipioValido(r.cMun);
     }},
    {277, "Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada",
     [](const TDoc& d) {
         // Abroad has no UF code: 9999999 is rule 513's, not a mismatch.
         const TRetirada& r = d.nfe.Retirada;
         return !r.UF.empty() && r.UF != "EX" && r.cMun > 0 &&
                PrimeirosDoisDigitos(r.cMun) != UFSiglaParaCodigo(r.UF);
     }},
    {515, "Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"",
     [](const TDoc& d) { return d.nfe.Entrega.UF == "EX" && d.nfe.Entrega.cMun != 9999999; }},
    {278, "Rejeição: Código Município do Local de Entrega: dígito inválido",
     [](const TDoc& d) {
         const TEntrega& e = d.nfe.Entrega;
         // As for the pickup place: no municipality name means there is no delivery place to
         // check.
         return e.UF != "EX" && !e.xMun.empty() && !CodigoMunicipioValido(e.cMun);
     }},
    {279, "Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega",
     [](const TDoc& d) {
         const TEntrega& e = d.nfe.Entrega;
         // The UF and the municipality must both be filled before they are compared, so an empty
         // delivery group passes.
         return !e.UF.empty() && e.UF != "EX" && e.cMun > 0 &&
                PrimeirosDoisDigitos(e.cMun) != UFSiglaParaCodigo(e.UF);
     }},
    {542, "Rejeição: CNPJ do Transportador inválido",
     [](const TDoc& d) {
         const std::string& doc = d.transporta().CNPJCPF;
         // The carrier is optional, hence the test for blank. The number of digits then picks the
         // rule: 14 or more are checked here as a CNPJ, up to 11 by rule 543 as a CPF.
         return !Vazio(doc) && TemDigitosDeCNPJ(doc) && !CNPJValido(doc);
     }},
    {543, "Rejeição: CPF do Transportador inválido",
     [](const TDoc& d) {
         const std::string& doc = d.transporta().CNPJCPF;
         return !Vazio(doc) && TemDigitosDeCPF(doc) && !CPFValido(doc);
     }},
    {559, "Rejeição: UF do Transportador não informada",
     [](const TDoc& d) { return !Vazio(d.transporta().IE) && Vazio(d.transporta().UF); }},
    {544, "Rejeição: IE do Transportador inválida",
     [](const TDoc& d) {
         // The IE is verified by the format of the carrier's own state, which is why rule 559 asks
         // for the UF whenever an IE is given.
         return !Vazio(d.transporta().IE) && !InscricaoEstadualValida(d.transporta().IE, d.transporta().UF);
     }},
};

// ---------------------------------------------------------------- NFC-e only

const TRegra<TDoc> kRegrasNFCe[] = {
    {704, "Rejeição: NFC-e com Data-Hora de emissão atrasada",
     [](const TDoc& d) {
         const TpcnTipoEmissao t = d.ide().tpEmis;
         // The limit is the check moment less 5 minutes: with Agora at 12:00:00, recepcao is
         // 12:05:00, and 600 seconds before that is 11:55:00. A document issued at 11:54:59 fails.
         // teOffLine is not in the list, so an NFC-e issued offline may be sent later than that.
         return d.emissao < IncSecond(d.recepcao, -600) &&
                (t == teNormal || t == teSCAN || t == teSVCAN || t == teSVCRS);
     }},
    {705, "Rejeição: NFC-e com data de entrada/saída",
     [](const TDoc& d) { return !d.ide().dSaiEnt.Vazio(); }},
    {706, "Rejeição: NFC-e para operação de entrada",
     [](const TDoc& d) { return d.ide().tpNF == TpcnTipoNFe::tnEntrada; }},
    {707, "NFC-e para operação interestadual ou com o exterior",
     [](const TDoc& d) { return d.ide().idDest != doInterna; }},
    {709, "Rejeição: NFC-e com formato de DANFE inválido",
     [](const TDoc& d) {
         // An NFC-e accepts these two print formats and no other; rule 710 refuses the same two
         // for an NF-e. A format added for the NFC-e has to be added in both places.
         return d.ide().tpImp != TpcnTipoImpressao::tiNFCe &&
                d.ide().tpImp != TpcnTipoImpressao::tiMsgEletronica;
     }},
    {712, "Rejeição: NF-e com contingência off-line",
     [](const TDoc& d) {
         return d.ide().tpEmis == teOffLine && NaLista(d.emit().EnderEmit.UF, kUFsSemContingenciaOffLine);
     }},
    {782, "Rejeição: NFC-e não é autorizada pelo SCAN",
     [](const TDoc& d) { return d.ide().tpEmis == teSCAN; }},
    {783, "Rejeição: NFC-e não é autorizada pela SVC",
     [](const TDoc& d) { return d.ide().tpEmis == teSVCAN || d.ide().tpEmis == teSVCRS; }},
    {715, "Rejeição: Rejeição: NFC-e com finalidade inválida",
     [](const TDoc& d) { return d.ide().finNFe != fnNormal; }},
    {716, "Rejeição: NFC-e em operação não destinada a consumidor final",
     [](const TDoc& d) { return d.ide().indFinal == TpcnConsumidorFinal::cfNao; }},
    {717, "Rejeição: NFC-e em operação não presencial",
     [](const TDoc& d) { return d.ide().indPres != pcPresencial && d.ide().indPres != pcEntregaDomicilio; }},
    {785, "Rejeição: NFC-e com entrega a domicílio não permitida pela UF",
     [](const TDoc& d) {
         return d.ide().indPres == pcEntregaDomicilio &&
                NaLista(d.emit().EnderEmit.UF, kUFsSemEntregaDomicilio);
     }},
    {708, "Rejeição: NFC-e não pode referenciar documento fiscal",
     [](const TDoc& d) { return !d.ide().NFref.Empty(); }},
    {718, "Rejeição: NFC-e não deve informar IE de Substituto Tributário",
     [](const TDoc& d) { return !Vazio(d.emit().IEST); }},
    {787, "Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário",
     [](const TDoc& d) {
         // One address is enough, either the delivery place's or the recipient's. The rule fails
         // only when the street is blank in both.
         return d.ide().indPres == pcEntregaDomicilio && Vazio(d.nfe.Entrega.xLgr) &&
                Vazio(d.dest().EnderDest.xLgr);
     }},
    {789, "Rejeição: NFC-e para destinatário contribuinte de ICMS",
     [](const TDoc& d) { return d.dest().indIEDest != TpcnindIEDest::inNaoContribuinte; }},
    {729, "Rejeição: NFC-e com informação da IE do destinatário",
     [](const TDoc& d) { return !Vazio(d.dest().IE); }},
    {730, "Rejeição: NFC-e com Inscrição Suframa", [](const TDoc& d) { return !Vazio(d.dest().ISUF); }},
    {753, "Rejeição: NFC-e com Frete",
     [](const TDoc& d) {
         // Home delivery is the case in which an NFC-e may carry freight. It lifts this rule and
         // rule 754 on carrier data, while rule 786 then requires the carrier's document and name.
         return d.nfe.Transp.modFrete != TpcnModalidadeFrete::mfSemFrete &&
                d.ide().indPres != pcEntregaDomicilio;
     }},
    {754, "Rejeição: NFC-e com dados do Transportador",
     [](const TDoc& d) {
         const TTransporta& t = d.transporta();
         return d.ide().indPres != pcEntregaDomicilio &&
                (!Vazio(t.CNPJCPF) || !Vazio(t.xNome) || !Vazio(t.IE) || !Vazio(t.xEnder) || !Vazio(t.xMun) ||
                 !Vazio(t.UF));
     }},
    {786, "Rejeição: NFC-e de entrega a domicílio sem dados do Transportador",
     [](const TDoc& d) {
         return d.ide().indPres == pcEntregaDomicilio &&
                (Vazio(d.transporta().CNPJCPF) || Vazio(d.transporta().xNome));
     }},
    {755, "Rejeição: NFC-e com dados de Retenção do ICMS no Transporte",
     [](const TDoc& d) {
         const TretTransp& r = d.nfe.Transp.retTransp;
         // One filled field reveals the group, since an untouched group has zero amounts, a blank
         // CFOP and no municipality.
         return PositivoAlgum({r.vServ, r.vBCRet, r.pICMSRet, r.vICMSRet}) || !Vazio(r.CFOP) || r.cMunFG > 0;
     }},
    {756, "Rejeição: NFC-e com dados do veículo de Transporte",
     [](const TDoc& d) {
         const TveicTransp& v = d.nfe.Transp.veicTransp;
         return !Vazio(v.placa) || !Vazio(v.UF) || !Vazio(v.RNTC);
     }},
    {757, "Rejeição: NFC-e com dados de Reboque do veículo de Transporte",
     [](const TDoc& d) { return !d.nfe.Transp.Reboque.Empty(); }},
    {758, "Rejeição: NFC-e com dados do Vagão de Transporte",
     [](const TDoc& d) { return !Vazio(d.nfe.Transp.vagao); }},
    {759, "Rejeição: NFC-e com dados da Balsa de Transporte",
     [](const TDoc& d) { return !Vazio(d.nfe.Transp.balsa); }},
    {760, "Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)",
     [](const TDoc& d) {
         const TFat& f = d.nfe.Cobr.Fat;
         // Instalments without an invoice also count as billing data, so the list is tested beside
         // the invoice fields.
         return !Vazio(f.nFat) || PositivoAlgum({f.vOrig, f.vDesc, f.vLiq}) || !d.nfe.Cobr.Dup.Empty();
     }},
    {769, "Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento",
     [](const TDoc& d) { return d.nfe.pag.Empty(); }},
    {762, "Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)",
     [](const TDoc& d) {
         const TCompra& c = d.nfe.compra;
         return !Vazio(c.xNEmp) || !Vazio(c.xPed) || !Vazio(c.xCont);
     }},
    {763, "Rejeição: NFC-e com dados de aquisição de Cana",
     [](const TDoc& d) {
         const TCana& c = d.nfe.cana;
         return !Vazio(c.safra) || !Vazio(c.ref) || !c.fordia.Empty() || !c.deduc.Empty();
     }},
};

// ---------------------------------------------------------------- NF-e only

bool TemVeiculoOuReboque(const TDoc& d) {
    const TveicTransp& v = d.nfe.Transp.veicTransp;
    return !Vazio(v.placa) || !Vazio(v.UF) || !Vazio(v.RNTC) || !d.nfe.Transp.Reboque.Empty();
}

// Guards NFref[0] in rules 269 and 678. No reference at all is reported by rule 254 and more than
// one by rule 255, so these two look only at the single-reference case.
bool ComplementarComUmaReferencia(const TDoc& d) {
    return d.ide().finNFe == fnComplementar && d.ide().NFref.Count() == 1;
}

// The billing rules of layout 4.00 for a normal or complementary document.
bool CobrancaVerificada(const TDoc& d) { return d.v400() && NormalOuComplementar(d.ide().finNFe); }

// These rules run for model 55 alone. Times are compared as instants in UTC, and dSaiEnt is
// optional: rules 505 and 506 test that it is set, because an unset time would otherwise look like
// a very old one.
const TRegra<TDoc> kRegrasNFe[] = {
    {504, "Rejeição: Data de Entrada/Saída posterior ao permitido",
     [](const TDoc& d) { return MaisDe30Dias(d.saida, d.recepcao); }},
    {505, "Rejeição: Data de Entrada/Saída anterior ao permitido",
     [](const TDoc& d) { return !d.ide().dSaiEnt.Vazio() && MaisDe30Dias(d.recepcao, d.saida); }},
    {506, "Rejeição: Data de Saída menor que a Data de Emissão",
     [](const TDoc& d) { return !d.ide().dSaiEnt.Vazio() && d.saida < d.emissao; }},
    {710, "Rejeição: NF-e com formato de DANFE inválido",
     [](const TDoc& d) {
         return d.ide().tpImp == TpcnTipoImpressao::tiNFCe ||
                d.ide().tpImp == TpcnTipoImpressao::tiMsgEletronica;
     }},
    {711, "Rejeição: NF-e com contingência off-line",
     [](const TDoc& d) { return d.ide().tpEmis == teOffLine; }},
    {254, "Rejeição: NF-e complementar não possui NF referenciada",
     [](const TDoc& d) { return d.ide().finNFe == fnComplementar && d.ide().NFref.Empty(); }},
    {255, "Rejeição: NF-e complementar possui mais de uma NF referenciada",
     [](const TDoc& d) { return d.ide().finNFe == fnComplementar && d.ide().NFref.Count() > 1; }},
    {269, "Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada",
     [](const TDoc& d) {
         if (!ComplementarComUmaReferencia(d)) return false;
         const TNFrefCollectionItem& r = d.ide().NFref[0];
         const std::string& emitente = d.emit().CNPJCPF;
         // Only a reference that carries an issuer's document is compared; one with both fields
         // empty passes. The texts are compared as stored, without removing punctuation, so both
         // sides must use the same form.
         return (!r.RefNF.CNPJ.empty() && r.RefNF.CNPJ != emitente) ||
                (!r.RefNFP.CNPJCPF.empty() && r.RefNFP.CNPJCPF != emitente);
     }},
    {678, "Rejeição: NF referenciada com UF diferente da NF-e complementar",
     [](const TDoc& d) {
         if (!ComplementarComUmaReferencia(d)) return false;
         const TNFrefCollectionItem& r = d.ide().NFref[0];
         const int uf = UFSiglaParaCodigo(d.emit().EnderEmit.UF);
         // A number above zero shows which kind of reference was filled in, so the state of an
         // unused one, still at its default, is not compared.
         return (r.RefNF.nNF > 0 && r.RefNF.cUF != uf) || (r.RefNFP.nNF > 0 && r.RefNFP.cUF != uf);
     }},
    {321, "Rejeição: NF-e devolução não possui NF referenciada",
     [](const TDoc& d) { return d.ide().finNFe == fnDevolucao && d.ide().NFref.Empty(); }},
    {794, "Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio",
     [](const TDoc& d) { return d.ide().indPres == pcEntregaDomicilio; }},
    {237, "Rejeição: CPF do destinatário inválido",
     [](const TDoc& d) {
         const std::string& doc = d.dest().CNPJCPF;
         // The test for digits comes first because a recipient without a document, such as a
         // foreign one, would otherwise count as a CPF. A document of 14 digits is covered by rule
         // 208.
         return !ExtrairDigitos(doc).empty() && TemDigitosDeCPF(doc) && !CPFValido(doc);
     }},
    {721, "Rejeição: Operação interestadual deve informar CNPJ ou CPF",
     [](const TDoc& d) { return d.ide().idDest == doInterestadual && Vazio(d.dest().CNPJCPF); }},
    {723, "Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final",
     [](const TDoc& d) {
         return d.ide().idDest == doInterna && !Vazio(d.dest().idEstrangeiro) &&
                d.ide().indFinal != TpcnConsumidorFinal::cfConsumidorFinal;
     }},
    {724, "Rejeição: NF-e sem o nome do destinatário", [](const TDoc& d) { return Vazio(d.dest().xNome); }},
    {726, "Rejeição: NF-e sem a informação de endereço do destinatário",
     [](const TDoc& d) { return Vazio(d.dest().EnderDest.xLgr); }},
    // The sister rules 513 and 515 for the recipient: abroad means 9999999.
    {509, "Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior",
     [](const TDoc& d) { return d.dest().EnderDest.UF == "EX" && d.dest().EnderDest.cMun != 9999999; }},
    {727, "Rejeição: Operação com Exterior e UF diferente de EX",
     [](const TDoc& d) { return d.ide().idDest == doExterior && d.dest().EnderDest.UF != "EX"; }},
    {771, "Rejeição: Operação Interestadual e UF de destino com EX",
     [](const TDoc& d) { return d.ide().idDest == doInterestadual && d.dest().EnderDest.UF == "EX"; }},
    {773, "Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial",
     [](const TDoc& d) {
         // A buyer from another state who is present at the sale is accepted as an internal
         // operation. Without presence, the recipient's UF has to be the issuer's.
         return d.ide().idDest == doInterna && d.dest().EnderDest.UF != d.emit().EnderEmit.UF &&
                d.ide().indPres != pcPresencial;
     }},
    {790, "Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS",
     [](const TDoc& d) {
         return d.ide().idDest == doExterior && d.dest().indIEDest != TpcnindIEDest::inNaoContribuinte;
     }},
    {768, "Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento",
     [](const TDoc& d) { return !d.v400() && !d.nfe.pag.Empty(); }},
    {769, "Rejeição: NF-e deve possuir o grupo de Formas de Pagamento",
     [](const TDoc& d) { return d.v400() && d.nfe.pag.Empty(); }},
    {864,
     "Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF "
     "referenciada",
     [](const TDoc& d) {
         return d.v400() && d.ide().indPres == pcPresencialForaEstabelecimento && d.ide().NFref.Empty();
     }},
    {868, "Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados",
     [](const TDoc& d) { return d.v400() && d.ide().idDest == doInterestadual && TemVeiculoOuReboque(d); }},
    {895, "Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura",
     [](const TDoc& d) { return CobrancaVerificada(d) && d.nfe.Cobr.Fat.vOrig < d.nfe.Cobr.Fat.vDesc; }},
    {896, "Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto",
     [](const TDoc& d) {
         const TFat& f = d.nfe.Cobr.Fat;
         // With 100.00 as original value and 10.00 as discount, the net value must be exactly
         // 90.00. A document without an invoice has zero in all three and passes, as 0 equals 0 -
         // 0.
         return CobrancaVerificada(d) && f.vLiq != f.vOrig - f.vDesc;
     }},
    {897, "Rejeição: Valor da Fatura maior que Valor Total da NF-e",
     [](const TDoc& d) {
         const TFat& f = d.nfe.Cobr.Fat;
         return CobrancaVerificada(d) &&
                ((f.vLiq > Currency() && f.vLiq > d.tot().vNF) || d.tot().vNF < f.vOrig);
     }},
};

// Run once per instalment, in document order. DateOf drops the time of issue, so an instalment due
// on the day of issue passes rule 894. The first instalment's predecessor is that same day, so a
// first due date before it produces both 894 and 867.
const TRegra<TParcela> kRegrasParcela[] = {
    {857, "Rejeição: Número da parcela inválido ou não informado",
     [](const TParcela& p) { return p.dup.nDup.empty(); }},
    {894, "Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão",
     [](const TParcela& p) { return p.dup.dVenc < DateOf(p.d.ide().dEmi); }},
    {867,
     "Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela "
     "anterior",
     [](const TParcela& p) { return p.dup.dVenc < p.anterior; }},
};

const TRegra<TDoc> kRegrasFatura[] = {
    {872, "Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura",
     [](const TDoc& d) {
         // The rule tests the layout and purpose itself because its table is run outside the block
         // that does so for the instalments. Without instalments there is nothing to add up.
         if (!CobrancaVerificada(d) || d.nfe.Cobr.Dup.Empty()) return false;
         const TFat& f = d.nfe.Cobr.Fat;
         Currency soma;
         for (const TDupCollectionItem& dup : d.nfe.Cobr.Dup) soma += dup.vDup;
         // Looks for a shortfall against either form of the net value. With an original value of
         // 100.00, a discount of 10.00 and a net value of 90.00, instalments of 45.00 and 44.99
         // add up to 89.99 and fail, while two of 45.00 pass.
         return (f.vLiq > Currency() && f.vLiq > soma) || soma < f.vOrig - f.vDesc;
     }},
};

// ---------------------------------------------------------------- authorised downloaders

const TRegra<TAutorizado> kRegrasAutorizados[] = {
    {325, "Rejeição: CPF autorizado para download inválido",
     [](const TAutorizado& a) { return TemDigitosDeCPF(a.aut.CNPJCPF) && !CPFValido(a.aut.CNPJCPF); }},
    {323, "Rejeição: CNPJ autorizado para download inválido",
     [](const TAutorizado& a) { return !TemDigitosDeCPF(a.aut.CNPJCPF) && !CNPJValido(a.aut.CNPJCPF); }},
};

// ---------------------------------------------------------------- items

bool GLP(const TItem& i) { return i.prod().comb.cProdANP == kANPGLP; }
bool GTINVerificado(const TItem& i) { return i.d.v400() && GTINInformado(i.prod().cEAN); }
bool GTINTribVerificado(const TItem& i) { return i.d.v400() && GTINInformado(i.prod().cEANTrib); }

const TRegra<TItem> kRegrasItem[] = {
    {777, "Rejeição: Obrigatória a informação do NCM completo",
     [](const TItem& i) {
         const std::string ncm = Trim(i.prod().NCM);
         // "00" is accepted as it stands; any other code needs at least 8 characters after
         // trimming. "0101" fails and "01012100" passes.
         return ncm != "00" && TamanhoTexto(ncm) < 8;
     }},
    {725, "Rejeição: NFC-e com CFOP inválido",
     [](const TItem& i) {
         // This table serves both models, so the NFC-e restrictions among its rows each test the
         // model themselves.
         if (!i.d.nfce()) return false;
         const std::string cfop = ExtrairDigitos(i.prod().CFOP);
         // find("") would match at once: an empty CFOP is no CFOP.
         return cfop.empty() || std::string_view(kCFOPsNFCe).find(cfop) == std::string_view::npos;
     }},
    {774, "Rejeição: NFC-e com indicador de item não participante do total",
     [](const TItem& i) { return i.d.nfce() && i.prod().IndTot == TpcnIndicadorTotal::itNaoSomaTotalNFe; }},
    {736, "Rejeição: NFC-e com grupo de Veículos novos",
     [](const TItem& i) { return i.d.nfce() && !i.prod().veicProd.chassi.empty(); }},
    {737, "Rejeição: NFC-e com grupo de Medicamentos",
     [](const TItem& i) { return i.d.nfce() && !i.prod().med.Empty(); }},
    {738, "Rejeição: NFC-e com grupo de Armamentos",
     [](const TItem& i) { return i.d.nfce() && !i.prod().arma.Empty(); }},
    {348, "Rejeição: NFC-e com grupo RECOPI",
     [](const TItem& i) { return i.d.nfce() && !i.prod().nRECOPI.empty(); }},
    {766, "Rejeição: NFC-e com CST 50-Suspensão",
     [](const TItem& i) { return i.d.nfce() && i.icms().CST == cst50; }},
    {740, "Rejeição: NFC-e com CST 51-Diferimento",
     [](const TItem& i) { return i.d.nfce() && i.icms().CST == cst51; }},
    {741, "Rejeição: NFC-e com Partilha de ICMS entre UF",
     [](const TItem& i) { return i.d.nfce() && (i.icms().CST == cstPart10 || i.icms().CST == cstPart90); }},
    {742, "Rejeição: NFC-e com grupo do IPI",
     [](const TItem& i) {
         const TIPI& ipi = i.det.Imposto.IPI;
         const Currency zero;
         // Amounts are compared with "different from zero" here, so a negative one also reveals
         // the group. The framing code cEnq alone is enough, even with no amounts.
         return i.d.nfce() && (!ipi.cEnq.empty() || ipi.vBC != zero || ipi.qUnid != zero ||
                               ipi.vUnid != zero || ipi.pIPI != zero || ipi.vIPI != zero);
     }},
    {743, "Rejeição: NFC-e com grupo do II",
     [](const TItem& i) {
         const TII& ii = i.det.Imposto.II;
         // An import CFOP counts as well as the amounts: an item with CFOP 3102 fails even when
         // its import tax fields are all zero.
         return i.d.nfce() && (PositivoAlgum({ii.vBc, ii.vDespAdu, ii.vII, ii.vIOF}) || Importacao(i.prod()));
     }},
    {746, "Rejeição: NFC-e com grupo do PIS-ST",
     [](const TItem& i) {
         const TPISST& st = i.det.Imposto.PISST;
         return i.d.nfce() && PositivoAlgum({st.vBc, st.pPis, st.qBCProd, st.vAliqProd, st.vPIS});
     }},
    {749, "Rejeição: NFC-e com grupo da COFINS-ST",
     [](const TItem& i) {
         const TCOFINSST& st = i.det.Imposto.COFINSST;
         return i.d.nfce() && PositivoAlgum({st.vBC, st.pCOFINS, st.qBCProd, st.vAliqProd, st.vCOFINS});
     }},
    {856, "Rejeição: Campo valor de partida não preenchido para produto GLP [nItem:",
     [](const TItem& i) {
         // Written as "not above zero", so both a missing value, which is zero, and a negative one
         // fail.
         return i.d.nfe.Ide.modelo == 55 && i.d.v400() && GLP(i) && !(i.prod().comb.vPart > Currency());
     }},
    {528, "Rejeição: Valor do ICMS difere do produto BC e Alíquota",
     [](const TItem& i) {
         const TICMS& c = i.icms();
         // Restricted to the tax situations in which the tax is plainly base times rate. Items
         // with another CST leave here without being compared, and so do documents that are not of
         // normal purpose.
         if (c.CST != cst00 && c.CST != cst10 && c.CST != cst20 && c.CST != cst70) return false;
         if (i.d.ide().finNFe != fnNormal) return false;
         // The raw product of two four-place values holds eight places: read
         // at ten places it is exactly vBC × pICMS / 100.
         const TDecimal10 calculado =
             TDecimal10::FromRaw128(static_cast<detail::Int128>(c.vBC.Raw()) * c.pICMS.Raw());
         // A base of 100.00 has raw value 1000000 and a rate of 18 has 180000; the product
         // 180000000000, read at ten places, is 18.00. A vICMS of 18.50 is outside the 0.01
         // tolerance and fails. The product needs 128 bits: a base of 10 billion at 18 per cent
         // gives about 1.8e19, more than a signed 64-bit integer holds.
         return CompararComTolerancia(calculado, TDecimal10(c.vICMS), 0.01) != 0;
     }},
    {625, "Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM",
     [](const TItem& i) {
         return i.icms().motDesICMS == TpcnMotivoDesoneracaoICMS::mdiSuframa && i.d.dest().ISUF.empty();
     }},
    {530, "Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal",
     [](const TItem& i) {
         const TISSQN& s = i.det.Imposto.ISSQN;
         // Any one filled ISSQN field shows that the item is taxed as a service, and then the
         // issuer must have a municipal registration.
         return i.d.emit().IM.empty() &&
                (PositivoAlgum({s.vBC, s.vAliq, s.vISSQN}) || s.cMunFG > 0 || !s.cListServ.empty());
     }},
    {287, "Rejeição: Código Município do FG - ISSQN: dígito inválido",
     [](const TItem& i) {
         const int cMun = i.det.Imposto.ISSQN.cMunFG;
         // Zero means the item has no ISSQN municipality, so only a filled code has its check
         // digit verified.
         return cMun > 0 && !CodigoMunicipioValido(cMun);
     }},
    {611, "Rejeição: GTIN (cEAN) inválido [nItem:",
     [](const TItem& i) { return GTINVerificado(i) && !GTINValido(i.prod().cEAN); }},
    {882, "Rejeição: GTIN (cEAN) com prefixo inválido [nItem:",
     [](const TItem& i) { return GTINVerificado(i) && !PrefixoGTINValido(i.prod().cEAN); }},
    {885, "Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem:",
     [](const TItem& i) { return GTINVerificado(i) && GTINAusente(i.prod().cEANTrib); }},
    {612, "Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem:",
     [](const TItem& i) { return GTINTribVerificado(i) && !GTINValido(i.prod().cEANTrib); }},
    {884, "Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem:",
     [](const TItem& i) { return GTINTribVerificado(i) && !PrefixoGTINValido(i.prod().cEANTrib); }},
    {886, "Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem:",
     [](const TItem& i) { return GTINTribVerificado(i) && GTINAusente(i.prod().cEAN); }},
    {889, "Rejeição: Obrigatória a informação do GTIN para o produto [nItem:",
     [](const TItem& i) { return i.d.v400() && Vazio(i.prod().cEAN); }},
    {879,
     "Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante [nItem:",
     [](const TItem& i) {
         return i.d.v400() && i.prod().indEscala == TpcnIndEscala::ieNaoRelevante && i.prod().CNPJFab.empty();
     }},
    {489, "Rejeição: CNPJFab informado inválido (DV ou zeros)",
     [](const TItem& i) { return i.d.v400() && !i.prod().CNPJFab.empty() && !CNPJValido(i.prod().CNPJFab); }},
    {854, "Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem:",
     [](const TItem& i) { return i.d.v400() && GLP(i) && MaiusculasPt(i.prod().uTrib) != "KG"; }},
};

// Run once per lot. Both comparisons are strict, so a lot made at the moment of issue, or with
// equal manufacture and expiry dates, passes.
const TRegra<TLote> kRegrasLote[] = {
    {877, "Rejeição: Data de fabricação maior que a data de processamento [nItem:",
     [](const TLote& l) { return l.lote.dFab > l.i.d.ide().dEmi; }},
    {870, "Rejeição: Data de validade incompatível com data de fabricação [nItem:",
     [](const TLote& l) { return l.lote.dFab > l.lote.dVal; }},
};

// The tracking lots belong to the item, not to the medicine entry, so one lot on the item
// satisfies the rule for all of its medicine entries.
const TRegra<TMed> kRegrasMedicamento[] = {
    {873, "Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem:",
     [](const TMed& m) { return !m.med.cProdANVISA.empty() && m.i.prod().rastro.Empty(); }},
};

// Kept apart from the main item table so that its messages come after those of the item's lots and
// medicines.
const TRegra<TItem> kRegrasItemCombustivel[] = {
    {461,
     "Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de GLP "
     "[nItem:",
     [](const TItem& i) {
         const TComb& c = i.prod().comb;
         // The two fuel rules split on GLP: another product may not carry these percentages, and
         // LPG must have them complete.
         return i.d.v400() && !GLP(i) && PositivoAlgum({c.pGLP, c.pGNn, c.pGNi});
     }},
    {855,
     "Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 [nItem:",
     [](const TItem& i) {
         const TComb& c = i.prod().comb;
         // The comparison is exact, with no tolerance: 60 + 30 + 10 passes, while 60 + 30 + 9.99
         // fails.
         return i.d.v400() && GLP(i) && c.pGLP + c.pGNn + c.pGNi != Currency(100);
     }},
};

// Receives only the items marked as part of the document total, so an item left out changes none
// of these sums. A new total needs a field in TSomas, a line here and a row in kRegrasTotais.
void Somar(TDoc& d, const TDetCollectionItem& det) {
    const TProd& p = det.Prod;
    const TImposto& im = det.Imposto;
    TSomas& s = d.s;
    s.vTotTrib += im.vTotTrib;
    s.vBC += im.ICMS.vBC;
    s.vICMS += im.ICMS.vICMS;
    s.vICMSDeson += im.ICMS.vICMSDeson;
    s.vBCST += im.ICMS.vBCST;
    s.vICMSST += im.ICMS.vICMSST;
    s.vFCP += im.ICMS.vFCP;
    s.vFCPST += im.ICMS.vFCPST;
    s.vFCPSTRet += im.ICMS.vFCPSTRet;
    s.vFrete += p.vFrete;
    s.vSeg += p.vSeg;
    s.vDesc += p.vDesc;
    s.vOutro += p.vOutro;
    s.vII += im.II.vII;
    s.vIPI += im.IPI.vIPI;
    s.vPIS += im.PIS.vPIS;
    s.vCOFINS += im.COFINS.vCOFINS;
    // The service value comes from the ISSQN base, not from vProd. No totals rule compares it on
    // its own; it enters the computed total of the document.
    s.vServ += im.ISSQN.vBC;
    s.vIPIDevol += det.vIPIDevol;
    // NCM "00" marks an item outside the product total, unless the document
    // is an adjustment.
    if (p.NCM != "00" || d.ide().finNFe == fnAjuste) s.vProd += p.vProd;
}

// Checks the items one at a time and prepares what the later rules need. Within an item the
// messages come in a fixed order: general rules, lots, medicines, fuel. The document is only read;
// the results go into d.
void VerificarItens(TDoc& d, TMensagens& m) {
    int posicao = 0;
    for (const TDetCollectionItem& det : d.nfe.Det) {
        ++posicao;
        const TItem item{d, det};
        m.Aplicar(kRegrasItem, item, posicao);
        const TComb& comb = det.Prod.comb;
        // Fuel consumed in a state other than the issuer's makes the operation interstate even
        // when the recipient's UF equals the issuer's, which rule 772 would otherwise refuse.
        if (d.v400() && !comb.UFcons.empty() && comb.UFcons != d.emit().EnderEmit.UF)
            d.combustivelOutraUF = true;
        for (const TrastroCollectionItem& lote : det.Prod.rastro)
            if (d.v400()) m.Aplicar(kRegrasLote, TLote{item, lote}, posicao);
        for (const TmedCollectionItem& med : det.Prod.med)
            if (d.v400()) m.Aplicar(kRegrasMedicamento, TMed{item, med}, posicao);
        m.Aplicar(kRegrasItemCombustivel, item, posicao);

        // The sums depend on IndTot but the two flags below do not, so an item left out of the
        // total can still mark the document as direct billing or as an import.
        if (det.Prod.IndTot == TpcnIndicadorTotal::itSomaTotalNFe) Somar(d, det);
        if (det.Prod.veicProd.tpOP == TpcnTipoOperacao::toFaturamentoDireto) d.faturamentoDireto = true;
        if (Importacao(det.Prod)) d.itemImportacao = true;
    }
    const TSomas& s = d.s;
    // With products of 100.00, freight of 10.00, ICMS-ST of 5.00 and a discount of 3.00, this part
    // is 110.00. The total is then 110.00 + 5.00 - 3.00 = 112.00, or 107.00 under direct billing,
    // where the ST is left out.
    const Currency comum = s.vProd + s.vFrete + s.vSeg + s.vOutro + s.vII + s.vIPI + s.vServ;
    d.totalCalculado = d.faturamentoDireto
                           ? comum - (s.vDesc + s.vICMSDeson)
                           : comum + s.vICMSST + s.vFCPST + s.vIPIDevol - (s.vDesc + s.vICMSDeson);
}

// ---------------------------------------------------------------- after the items

bool NFe55(const TDoc& d) { return d.nfe.Ide.modelo == 55; }

// The totals are compared exactly, so a difference of one cent fails. They rest on the sums made
// by VerificarItens; run before it, this table would compare the document's totals with zeros.
const TRegra<TDoc> kRegrasTotais[] = {
    {772, "Rejeição: Operação Interestadual e UF de destino igual à UF do emitente",
     [](const TDoc& d) {
         // Besides the fuel case, the rule lets through a document whose recipient has the same
         // CNPJ or CPF as the issuer.
         return !d.combustivelOutraUF && d.ide().idDest == doInterestadual &&
                d.dest().EnderDest.UF == d.emit().EnderEmit.UF && d.dest().CNPJCPF != d.emit().CNPJCPF;
     }},
    {531, "Rejeição: Total da BC ICMS difere do somatório dos itens",
     [](const TDoc& d) { return d.s.vBC != d.tot().vBC; }},
    {532, "Rejeição: Total do ICMS difere do somatório dos itens",
     [](const TDoc& d) { return d.s.vICMS != d.tot().vICMS; }},
    {795, "Rejeição: Total do ICMS desonerado difere do somatório dos itens",
     [](const TDoc& d) { return d.s.vICMSDeson != d.tot().vICMSDeson; }},
    {533, "Rejeição: Total da BC ICMS-ST difere do somatório dos itens",
     [](const TDoc& d) { return d.s.vBCST != d.tot().vBCST; }},
    {534, "Rejeição: Total do ICMS-ST difere do somatório dos itens",
     [](const TDoc& d) { return d.s.vICMSST != d.tot().vST; }},
    {564, "Rejeição: Total do Produto / Serviço difere do somatório dos itens",
     [](const TDoc& d) { return d.s.vProd != d.tot().vProd; }},
    {535, "Rejeição: Total do Frete difere do somatório dos itens",
     [](const TDoc& d) { return d.s.vFrete != d.tot().vFrete; }},
    {536, "Rejeição: Total do Seguro difere do somatório dos itens",
     [](const TDoc& d) { return d.s.vSeg != d.tot().vSeg; }},
    {537, "Rejeição: Total do Desconto difere do somatório dos itens",
     [](const TDoc& d) { return d.s.vDesc != d.tot().vDesc; }},
    {601, "Rejeição: Total do II difere do somatório dos itens",
     [](const TDoc& d) { return d.s.vII != d.tot().vII; }},
    {538, "Rejeição: Total do IPI difere do somatório dos itens",
     [](const TDoc& d) { return d.s.vIPI != d.tot().vIPI; }},
    {602, "Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS",
     [](const TDoc& d) { return d.s.vPIS != d.tot().vPIS; }},
    {603, "Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS",
     [](const TDoc& d) { return d.s.vCOFINS != d.tot().vCOFINS; }},
    {604, "Rejeição: Total do vOutro difere do somatório dos itens",
     [](const TDoc& d) { return d.s.vOutro != d.tot().vOutro; }},
    {861, "Rejeição: Total do FCP difere do somatório dos itens",
     [](const TDoc& d) { return d.s.vFCP != d.tot().vFCP; }},
    {862, "Rejeição: Total do FCP ST difere do somatório dos itens",
     [](const TDoc& d) { return NFe55(d) && d.s.vFCPST != d.tot().vFCPST; }},
    {859,
     "Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens",
     [](const TDoc& d) { return NFe55(d) && d.s.vFCPSTRet != d.tot().vFCPSTRet; }},
    {863, "Rejeição: Total do IPI devolvido difere do somatório dos itens",
     [](const TDoc& d) { return NFe55(d) && d.s.vIPIDevol != d.tot().vIPIDevol; }},
    {610, "Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.",
     [](const TDoc& d) {
         // Two totals are accepted, with the relieved ICMS deducted or not. If the other values
         // add up to 100.00 and vICMSDeson is 18.00, the computed total is 82.00, and both 82.00
         // and 100.00 pass. One import item switches the rule off.
         return !d.itemImportacao && d.totalCalculado != d.tot().vNF &&
                d.tot().vNF != d.totalCalculado + d.s.vICMSDeson;
     }},
    {685, "Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens",
     [](const TDoc& d) { return d.s.vTotTrib != d.tot().vTotTrib; }},
};

// ---------------------------------------------------------------- payments

bool PagamentoVerificado(const TDoc& d) { return d.v400() && NormalOuComplementar(d.ide().finNFe); }

// Layouts before 4.00 have only rule 767 here, which wants the NFC-e's payments to equal the
// total. From 4.00 on, the purpose must also be normal or complementary, and a larger payment is
// accepted when the change explains it.
const TRegra<TDoc> kRegrasPagamento[] = {
    {767, "Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal",
     [](const TDoc& d) { return d.nfce() && !d.v400() && d.somaPag != d.tot().vNF; }},
    {899, "Rejeição: Informado incorretamente o campo meio de pagamento",
     [](const TDoc& d) {
         if (!PagamentoVerificado(d) || !d.nfce()) return false;
         // One entry marked "no payment" is enough to fail, even beside entries that do carry
         // money.
         for (const TpagCollectionItem& p : d.nfe.pag)
             if (p.tPag == TpcnFormaPagamento::fpSemPagamento) return true;
         return false;
     }},
    {865, "Rejeição: Total dos pagamentos menor que o total da nota",
     [](const TDoc& d) { return PagamentoVerificado(d) && d.nfce() && d.tot().vNF > d.somaPag; }},
    {866,
     "Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota",
     [](const TDoc& d) {
         // Unlike rules 899 and 865, this one and rule 869 hold for both models. It covers a
         // change of zero and 869 a change above zero, so the two never fail together.
         return PagamentoVerificado(d) && d.nfe.pag.vTroco == Currency() && d.tot().vNF < d.somaPag;
     }},
    {869, "Rejeição: Valor do troco incorreto",
     [](const TDoc& d) {
         // Payments of 120.00 with change of 20.00 fit a total of 100.00. With change of 15.00
         // they leave 105.00, and the rule fails.
         return PagamentoVerificado(d) && d.nfe.pag.vTroco > Currency() &&
                d.tot().vNF != d.somaPag - d.nfe.pag.vTroco;
     }},
};

// Run once per payment, so a return document with two ordinary payments gets the message twice.
const TRegra<TPagamento> kRegrasDevolucao[] = {
    {871, "Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento",
     [](const TPagamento& p) {
         return p.d.v400() && p.d.ide().finNFe == fnDevolucao &&
                p.pag.tPag != TpcnFormaPagamento::fpSemPagamento;
     }},
};

}  // namespace

// The common, item, totals and payment tables run whatever the model is; the model only selects
// between the NFC-e and the NF-e tables. A document of any other model therefore goes through
// neither of those two. The rules are judged against the moment, environment and service given in
// the parameters, not against values read here.
std::vector<std::string> ValidarRegrasNegocioNFe(const TNFe& nfe, const TParametrosRegrasNFe& parametros) {
    std::vector<std::string> saida;
    TMensagens m(saida);
    TDoc d(nfe, parametros);

    m.Aplicar(kRegrasDocumento, d);
    if (d.nfce()) m.Aplicar(kRegrasNFCe, d);
    if (NFe55(d)) {
        m.Aplicar(kRegrasNFe, d);
        if (CobrancaVerificada(d)) {
            TDateTime anterior = DateOf(nfe.Ide.dEmi);
            for (const TDupCollectionItem& dup : nfe.Cobr.Dup) {
                m.Aplicar(kRegrasParcela, TParcela{d, dup, anterior});
                // The predecessor moves on even when the instalment failed. With due dates of 10
                // March, 10 February and 10 March, the second fails and the third passes, because
                // it is compared with February.
                anterior = dup.dVenc;
            }
        }
        m.Aplicar(kRegrasFatura, d);
    }
    for (const TautXMLCollectionItem& aut : nfe.autXML) m.Aplicar(kRegrasAutorizados, TAutorizado{d, aut});

    // Has to stay before the totals table, since it fills the sums, the flags and totalCalculado
    // that those rules read.
    VerificarItens(d, m);
    m.Aplicar(kRegrasTotais, d);

    // The sum starts at zero with each new TDoc and must be complete before the payment rules,
    // because 767, 865, 866 and 869 compare it with the document's total.
    for (const TpagCollectionItem& p : nfe.pag) d.somaPag += p.vPag;
    m.Aplicar(kRegrasPagamento, d);
    for (const TpagCollectionItem& p : nfe.pag) m.Aplicar(kRegrasDevolucao, TPagamento{d, p});
    return saida;
}

}  // namespace pdv
