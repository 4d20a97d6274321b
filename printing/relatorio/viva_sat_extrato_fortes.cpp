/*
 * Composes the receipt of a sale or of its cancellation as report bands and sends it to a PDF, an
 * HTML file or a printer. The print methods call the base class and then ProcessarRelatorio, which
 * gets the report from MontarRelatorio and picks the output. MontarRelatorio checks the
 * preconditions and creates a short-lived form object that fills the bands and runs the layout.
 * Band hooks refer to that form and to the documents, so the layout has to finish while they
 * exist; drawing afterwards needs the report alone.
 */
#include "printing/relatorio/viva_sat_extrato_fortes.h"

#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/viva_dfe_util.h"
#include "fiscal_core/viva_validador.h"
#include "platform/data_hora.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"
#include "printing/proteger_texto.h"
#include "printing/relatorio/relatorio_bandas.h"
#include "sat/viva_sat_erro.h"

namespace pdv {

namespace {

using A = TAlinhamentoRelatorio;
using Ctl = TControleRelatorio;

const char* const kCRLF = "\r\n";
constexpr double kFontePadrao = 11;
// In report pixels at 96 per inch, like the fonts and gaps here: 140 is about 37 mm on paper.
constexpr double kLadoQRCode = 140;
constexpr double kAlturaGap = 8;

// The mask may bring its own sign: the item bands pass "-,0.00" for a discount and "+,0.00" for a
// surcharge, with a positive amount.
std::string Valor(const Currency& v, std::string_view mascara = ",0.00") {
    return NumeroComSeparadores(v, mascara);
}

// In this mask mm is the month and nn the minute.
std::string DataHoraParaTexto(TDateTime dt) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", dt); }

// Both dialogs are modal and work on the caller's QPrinter, so what the user chooses there is
// still set when the caller goes on.
class TDialogosQt : public IDialogosRelatorio {
  public:
    bool ConfigurarImpressao(QPrinter& impressora) override {
        QPrintDialog dialogo(&impressora);
        return dialogo.exec() == QDialog::Accepted;
    }
    void Visualizar(QPrinter& impressora, const std::function<void(QPrinter&)>& pintar) override {
        QPrintPreviewDialog dialogo(&impressora);
        // The preview can ask for painting repeatedly, for instance after a page setting changes,
        // so `pintar` must give the same result on each call. Capturing it by reference is enough
        // because exec returns only when the dialog closes.
        QObject::connect(&dialogo, &QPrintPreviewDialog::paintRequested, [&](QPrinter* p) { pintar(*p); });
        dialogo.exec();
    }
};

// A label of `texto` on the left and `valor` on the right, on one line.
Ctl ParValor(const std::string& nome, const std::string& texto, const std::string& valor,
             double fonte = kFontePadrao, bool negrito = false) {
    // Both labels keep the full panel width and lie over each other; only their alignment
    // separates them, so text and value must fit on one line together. For "lTotal" the names
    // become "lTotalTitulo", "lTotal" and "plTotal".
    Ctl rotulo = Ctl::Rotulo(nome + "Titulo", texto, A::Esquerda, fonte, negrito);
    Ctl v = Ctl::Rotulo(nome, valor, A::Direita, fonte, negrito);
    return Ctl::Painel("p" + nome, {rotulo, v});
}

// "SAT N°" and "TOTAL R$" panels: the title ends at the centre, the value
// starts there.
Ctl PainelCentro(const std::string& nome, const std::string& titulo, const std::string& valor,
                 bool negritoTitulo) {
    // Each label gets half the panel. The title is aligned right and the value left, so they meet
    // in the middle whatever their lengths.
    Ctl t = Ctl::Rotulo(nome + "Titulo", titulo, A::Direita, kFontePadrao, negritoTitulo);
    t.Largura = 0.5;
    Ctl v = Ctl::Rotulo(nome, valor, A::Esquerda, kFontePadrao, true);
    v.Esquerda = 0.5;
    v.Largura = 0.5;
    return Ctl::Painel("p" + nome, {t, v});
}

// Two lines of titles on the left and their values on the right.
Ctl Pares(const std::string& nome, const std::string& t1, const std::string& t2, const std::string& v1,
          const std::string& v2) {
    // The two memos share font and line height, so each value stands beside its title as long as
    // none of the lines wraps.
    Ctl titulos = Ctl::Memo(nome + "Titulos", t1 + kCRLF + t2, A::Esquerda);
    Ctl valores = Ctl::Memo(nome + "Valores", v1 + kCRLF + v2, A::Direita);
    return Ctl::Painel(nome, {titulos, valores});
}

std::vector<Ctl> Teste() {
    std::vector<Ctl> r = {
        Ctl::Memo("mTeste", std::string(kCRLF) + "= T E S T E =" + kCRLF + " ", A::Centro, 14, true)};
    // Labels do not wrap, so each row of 45 characters stays on one line.
    for (int i = 0; i < 3; ++i)
        r.push_back(Ctl::Rotulo("lTeste" + std::to_string(i), std::string(45, '>'), A::Centro));
    return r;
}

std::string SoftwareHouseSite(const TVIVaSATExtratoClass& e) {
    // Only filled parts enter the list, so a missing name or site leaves no blank line.
    std::vector<std::string> linhas;
    if (!e.SoftwareHouse.empty()) linhas.push_back(e.SoftwareHouse);
    if (!e.Site.empty()) linhas.push_back(e.Site);
    return JuntarTexto(linhas, kCRLF);
}

// Street, number and complement form the first line, district, city and CEP the second: "Rua A, 10
// - Sala 2" above "Centro - Cidade - " and the CEP. Empty parts drop out together with the
// separator in front of them.
std::string TextoEnderecoEmitente(const pcnCFe::TenderEmit& e) {
    std::string r = e.xLgr;
    if (!e.nro.empty()) r += ", " + e.nro;
    if (!e.xCpl.empty()) r += " - " + e.xCpl;
    r += kCRLF;
    if (!e.xBairro.empty()) r += e.xBairro;
    if (!e.xMun.empty()) r += " - " + e.xMun;
    // The CEP is a number; zero counts as not filled in.
    if (e.CEP != 0) r += " - " + FormatarCEPTexto(e.CEP);
    return r;
}

std::string TextoDocumentosEmitente(const pcnCFe::TEmit& e) {
    // The CNPJ is printed as the document holds it; IE and IM appear only when filled.
    std::string r = "CNPJ:" + e.CNPJ;
    if (!e.IE.empty()) r += " IE:" + e.IE;
    if (!e.IM.empty()) r += " IM:" + e.IM;
    return r;
}

}  // namespace

std::unique_ptr<IDialogosRelatorio> CriarDialogosQt() { return std::make_unique<TDialogosQt>(); }

// The report form: builds the bands of the sale and cancellation reports
// over the owner's documents and settings.
class TVIVaSATExtratoFortesFr {
  public:
    // Owner and documents are held by reference or pointer and must outlive the form. `canc` may
    // be null for a sale, but rlCancelamento dereferences it.
    explicit TVIVaSATExtratoFortesFr(TVIVaSATExtratoFortes& dono, const pcnCFe::TCFe& cfe,
                                     const pcnCFeCanc::TCFeCanc* canc, bool resumido)
        : FDono(dono), FCFe(cfe), FCanc(canc), fResumido(resumido) {}

    std::unique_ptr<TRelatorioBandas> rlVenda();
    std::unique_ptr<TRelatorioBandas> rlCancelamento();

  private:
    std::unique_ptr<TRelatorioBandas> NovoRelatorio(const std::string& titulo) const;
    TBandaRelatorio BandaLogo(const std::string& nome) const;
    TBandaRelatorio BandaRodapeVenda() const;
    std::vector<Ctl> RodapeChave(const std::string& sufixo, const std::string& tituloSAT, int nserieSAT,
                                 TDateTime emissao, const std::string& id, const std::string& qrcode) const;
    std::string QRCodeDe(const std::string& id, TDateTime emissao, const Currency& valor,
                         const std::string& cnpjcpf, const std::string& assinatura) const;
    std::string LinhaItem(const pcnCFe::TDetCollectionItem& det, double largura) const;
    // Looks at the sale document, also when a cancellation is printed.
    bool Homologacao() const { return FCFe.ide.tpAmb == TpcnTipoAmbiente::taHomologacao; }

    TVIVaSATExtratoFortes& FDono;
    const pcnCFe::TCFe& FCFe;
    const pcnCFeCanc::TCFeCanc* FCanc;
    bool fResumido;
    // rlVenda appends to this list without clearing it and its hooks read it during the layout, so
    // one form builds one sale report.
    std::vector<std::string> fObsFisco;
};

std::unique_ptr<TRelatorioBandas> TVIVaSATExtratoFortesFr::NovoRelatorio(const std::string& titulo) const {
    // The settings are copied, so the finished report no longer depends on the owner. The roll
    // width is in pixels, the margins are in millimetres.
    auto r = std::make_unique<TRelatorioBandas>();
    r->Titulo = titulo;
    r->LarguraPixels = FDono.LarguraBobina;
    r->MargemEsquerda = FDono.Margens.Esquerda;
    r->MargemDireita = FDono.Margens.Direita;
    r->MargemTopo = FDono.Margens.Topo;
    r->MargemFundo = FDono.Margens.Fundo;
    return r;
}

TBandaRelatorio TVIVaSATExtratoFortesFr::BandaLogo(const std::string& nome) const {
    TBandaRelatorio b{nome, TTipoBanda::Cabecalho, {}, {}, {}, {}};
    Ctl img;
    img.Tipo = Ctl::TTipo::Imagem;
    img.Nome = nome == "rlLogo" ? "imgLogo" : "imgLogoCanc";
    const TVIVaSATExtratoLogo& logo = FDono.PictureLogo();
    // Without logo data, or with data that Qt cannot decode, the image stays null and Medir gives
    // it no piece.
    if (!logo.Vazio())
        img.Imagem = QImage::fromData(reinterpret_cast<const uchar*>(logo.Dados.data()),
                                      static_cast<int>(logo.Dados.size()),
                                      logo.Formato == TVIVaSATExtratoLogo::TFormato::BMP ? "BMP" : "JPEG");
    img.Centralizar = FDono.LogoCenter;
    img.LarguraCaixa = FDono.LogoWidth;
    img.AlturaCaixa = FDono.LogoHeigth;
    img.AutoSize = FDono.LogoAutoSize;
    img.Esticar = FDono.LogoStretch;
    Ctl painel = Ctl::Painel("p" + nome, {img});
    // The panel holds the configured height open even when there is no image; only LogoVisible
    // removes the space, by skipping the whole band.
    painel.AlturaCaixa = FDono.LogoHeigth;
    b.Controles.push_back(painel);
    // Copied into a local so that the hook carries the value and does not reach back to the owner.
    const bool visivel = FDono.LogoVisible;
    b.AntesDeImprimir = [visivel](TBandaRelatorio&, int, bool& imprimir) { imprimir = visivel; };
    return b;
}

std::string TVIVaSATExtratoFortesFr::QRCodeDe(const std::string& id, TDateTime emissao, const Currency& valor,
                                              const std::string& cnpjcpf,
                                              const std::string& assinatura) const {
    // Only the consumer document is trimmed before the owner composes the content; the other
    // values go through unchanged.
    return FDono.CalcularConteudoQRCode(id, emissao, valor, Trim(cnpjcpf), assinatura);
}

std::vector<Ctl> TVIVaSATExtratoFortesFr::RodapeChave(const std::string& sufixo, const std::string& tituloSAT,
                                                      int nserieSAT, TDateTime emissao, const std::string& id,
                                                      const std::string& qrcode) const {
    // The 44 digits of the key are split into positions 1 to 22 and 23 to 44. In one symbol they
    // would need 297 modules with quiet zones, under one pixel each in a column of 280; each half
    // needs 176, about 1.6 pixels. Subset C takes digits in pairs, so each half must be an even
    // number of digits and `id` must hold digits only; anything else raises when the report is
    // drawn.
    Ctl barras1 = Ctl::Barras("bcChaveAcesso" + sufixo + "1");
    barras1.Texto = CopiarTexto(id, 1, 22);
    Ctl barras2 = Ctl::Barras("bcChaveAcesso" + sufixo + "2");
    barras2.Texto = CopiarTexto(id, 23, 22);
    Ctl qr = Ctl::QRCode("imgQRCode" + sufixo, kLadoQRCode);
    qr.Texto = qrcode;
    // A hidden QR code takes no height and is not generated when the report is drawn.
    qr.Visivel = FDono.ImprimeQRCode;
    // The suffix keeps control names apart, because the footer of a cancellation holds this block
    // twice. The blank spaces separate the two bar codes from each other and from the QR code.
    return {PainelCentro("lNumSAT" + sufixo, tituloSAT, std::to_string(nserieSAT), false),
            Ctl::Rotulo("lDataHora" + sufixo, DataHoraParaTexto(emissao), A::Centro),
            Ctl::Memo("lChaveAcesso" + sufixo, AgruparChaveAcesso(id), A::Centro, 9),
            barras1,
            Ctl::Espaco(2),
            barras2,
            Ctl::Espaco(kAlturaGap),
            qr};
}

TBandaRelatorio TVIVaSATExtratoFortesFr::BandaRodapeVenda() const {
    TBandaRelatorio b{"rlbRodape", TTipoBanda::Sumario, {Ctl::Linha()}, {}, {}, {}};
    // The temporary vector lives until the loop ends, so its controls can be moved into the band.
    for (Ctl& c :
         RodapeChave("", "SAT N°:   ", FCFe.ide.nserieSAT, FCFe.ide.DataHoraEmissao(), FCFe.infCFe.ID,
                     QRCodeDe(FCFe.infCFe.ID, FCFe.ide.DataHoraEmissao(), FCFe.Total.vCFe, FCFe.Dest.CNPJCPF,
                              FCFe.ide.assinaturaQRCODE)))
        b.Controles.push_back(std::move(c));
    b.Controles.push_back(Ctl::Memo("mMsgAppQRCode", FDono.MsgAppQRCode, A::Centro, 9));
    b.Controles.push_back(Ctl::Memo("mSwHouseSite", SoftwareHouseSite(FDono), A::Centro, 8));
    // Stacked, so that the dotted line comes below the blank space and marks the end of the paper
    // feed. Side by side, it would be drawn at the top of the space.
    Ctl final = Ctl::Painel("pEspacoFinal", {Ctl::Espaco(FDono.EspacoFinal), Ctl::Linha()}, true);
    b.Controles.push_back(final);
    return b;
}

std::string TVIVaSATExtratoFortesFr::LinhaItem(const pcnCFe::TDetCollectionItem& det, double largura) const {
    const pcnCFe::TProd& p = det.Prod;
    // Columns at font height 9, the height of the mLinhaItem memo this text goes into; both must
    // change together. The count can be negative in a very narrow column.
    const long long W = TRelatorioBandas::ColunasDoMemo(largura, 9);
    // Fuel prices always show three decimals; other items follow the configured mask.
    const std::string mascara = p.EhCombustivel ? ",0.000" : FDono.Mask_vUnCom;
    const std::string ean = Trim(p.cEAN);
    // The EAN replaces the product code only when the setting asks for it and the item has one
    // that is not blank.
    const std::string codigo = FDono.UsaCodigoEanImpressao && !ean.empty() ? ean : Trim(p.cProd);
    // The tax amount appears in brackets only when greater than zero; otherwise the empty text
    // adds nothing to the line.
    const std::string tributo =
        det.Imposto.vItem12741 > Currency() ? " (" + Valor(det.Imposto.vItem12741) + ") " : "";
    const std::string qtde = FDono.FormatQuantidade(p.qCom, false);
    const std::string unitario = NumeroComSeparadores(p.vUnCom, mascara);
    // The unit may hold a "|": marked while the line is justified.
    const std::string un = MarcarDado(Trim(p.uCom));
    if (FDono.ImprimeEmUmaLinha) {
        const std::string antes = codigo + " ";
        const std::string depois = " " + qtde + " " + un + " X " + unitario + tributo;
        const long long L = static_cast<long long>(TamanhoTexto(antes + "[DesProd]" + depois));
        // The maximum keeps the description's column count from going negative when code, quantity
        // and price already fill the line. With tags off, RestaurarDados turns the marks back into
        // plain "<" and "|", since the report draws text literally.
        return RestaurarDados(antes + CompletarADireita(Trim(p.xProd), std::max(0LL, W - L)) + depois, false);
    }
    std::string linha1 = codigo + " " + Trim(p.xProd);
    // A ";" in the additional information starts a new line. This text stays outside the justified
    // line, and the memo wraps it later.
    if (!Trim(det.infAdProd).empty()) linha1 += "-" + SubstituirTexto(det.infAdProd, ";", kCRLF);
    // The "|" written here separate the columns: quantity, unit with price, and tax. The marks are
    // turned back only after the spacing is done, so a unit such as "K|G" remains in one column.
    const std::string linha2 =
        JustificarLinha(qtde + "|" + un + " X " + unitario + "|" + tributo + "|" + "|", W);
    return linha1 + kCRLF + RestaurarDados(linha2, false);
}

// Adds the bands in print order and leaves the choice of what prints to their hooks. The summary
// form uses the same list: legend, item bands, gap, subtotal, discount and surcharge are skipped,
// while total, payments and footer remain.
std::unique_ptr<TRelatorioBandas> TVIVaSATExtratoFortesFr::rlVenda() {
    const pcnCFe::TCFe& cfe = FCFe;
    auto r = NovoRelatorio("CFe: " + AgruparChaveAcesso(cfe.infCFe.ID));
    // rlVendaBeforePrint
    for (const pcnCFe::TobsFiscoCollectionItem& o : cfe.InfAdic.obsFisco)
        fObsFisco.push_back(o.xCampo + "-" + o.xTexto);
    // Added after the document's own notes, so it prints last among them.
    if (cfe.Emit.cRegTrib == TpcnRegTrib::RTSimplesNacional)
        fObsFisco.push_back("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional");
    const bool resumido = fResumido;
    const Currency zero;
    // Discounts on items and on the subtotal are added into one amount: 2.00 and 3.00 print as
    // 5.00. The surcharges in the next line work the same way.
    const Currency D = cfe.Total.ICMSTot.vDesc + cfe.Total.DescAcrEntr.vDescSubtot;
    const Currency A_ = cfe.Total.ICMSTot.vOutro + cfe.Total.DescAcrEntr.vAcresSubtot;
    const std::string cnpjcpf = Trim(cfe.Dest.CNPJCPF);
    // In the test environment the receipt shows zeros in place of its number.
    const std::string numero = Homologacao() ? "000000" : std::to_string(cfe.ide.nCFe);
    // Makes a hook from a condition known now. The value is captured by copy, so the decision is
    // fixed when the band is added, not when it is laid out.
    const auto se = [](bool condicao) {
        return [condicao](TBandaRelatorio&, int, bool& imprimir) { imprimir = condicao; };
    };

    std::vector<TBandaRelatorio>& b = r->Bandas;
    b.push_back(BandaLogo("rlLogo"));
    // The trade name is a label: it stays on one line however long it is, and keeps its row when
    // empty. The memos below it wrap to the paper width.
    b.push_back({"rlbDadosCliche",
                 TTipoBanda::SubDetalheCabecalho,
                 {Ctl::Rotulo("lNomeFantasia", cfe.Emit.xFant, A::Centro, 16, true),
                  Ctl::Memo("lRazaoSocial", cfe.Emit.xNome, A::Centro, 9),
                  Ctl::Memo("lEndereco", TextoEnderecoEmitente(cfe.Emit.EnderEmit), A::Centro, 9),
                  Ctl::Memo("lEmitCNPJ_IE_IM", TextoDocumentosEmitente(cfe.Emit), A::Centro), Ctl::Linha()},
                 {},
                 {},
                 {}});
    b.push_back({"rlbNumExtrato",
                 TTipoBanda::SubDetalheCabecalho,
                 {Ctl::Rotulo("lNumeroExtrato", SubstituirTexto("Extrato N°: <NUMERO>", "<NUMERO>", numero),
                              A::Centro, kFontePadrao, true),
                  Ctl::Rotulo("lTituloCFe", "CUPOM FISCAL ELETRÔNICO - SAT", A::Centro, kFontePadrao, true)},
                 {},
                 {},
                 {}});
    b.push_back({"rlbTeste", TTipoBanda::SubDetalheCabecalho, Teste(), {}, {}, se(Homologacao())});
    {
        Ctl nome = Ctl::Memo("lRazaoSocialNome",
                             SubstituirTexto("Razão Social/Nome: <xNome>", "<xNome>", Trim(cfe.Dest.xNome)),
                             A::Centro);
        // Hidden on the control and not on the band, so the consumer's document can print without
        // a name.
        nome.Visivel = !Trim(cfe.Dest.xNome).empty();
        // Printed for an identified consumer, or for any sale when the setting asks for it. A name
        // alone does not bring up the band, since only the document is tested.
        b.push_back({"rlbConsumidor",
                     TTipoBanda::SubDetalheCabecalho,
                     {Ctl::Linha(),
                      Ctl::Memo("lCPF_CNPJ",
                                SubstituirTexto("CPF/CNPJ Consumidor: <CPF_CNPJ>", "<CPF_CNPJ>",
                                                cnpjcpf.empty() ? "CONSUMIDOR NÃO IDENTIFICADO"
                                                                : FormatarCNPJouCPFTexto(cfe.Dest.CNPJCPF)),
                                A::Centro),
                      nome},
                     {},
                     {},
                     se(!cnpjcpf.empty() || FDono.ImprimeCPFNaoInformado)});
    }
    b.push_back({"rlbLegenda",
                 TTipoBanda::SubDetalheCabecalho,
                 {Ctl::Linha(),
                  Ctl::Rotulo("lCabItem", "#|COD|DESC|QTD|UN| VL UN R$|(VLTR R$)*| VL ITEM R$", A::Centro, 9),
                  Ctl::Linha()},
                 {},
                 {},
                 se(!resumido)});

    // The item sub-detail, one record per item.
    {
        // The band has no controls of its own: its children run once per item, so the discount,
        // surcharge and deduction of an item follow directly below its line.
        TBandaRelatorio itens{
            "rlsbDetItem", TTipoBanda::SubDetalhe, {}, [&cfe] { return cfe.Det.Count(); }, {}, {}};
        // The three columns share one line and their fractions add up to 1: number 0.1, text 0.72
        // starting at 0.1, total 0.18 starting at 0.82. In a content width of 287 pixels they get
        // about 29, 207 and 52.
        Ctl seq = Ctl::Rotulo("lSequencia", "", A::Esquerda, 9);
        seq.Largura = 0.1;
        Ctl memo = Ctl::Memo("mLinhaItem", "", A::Esquerda, 9);
        memo.Esquerda = 0.1;
        memo.Largura = 0.72;
        Ctl total = Ctl::Rotulo("lTotalItem", "", A::Direita, 9);
        total.Esquerda = 0.82;
        total.Largura = 0.18;
        // Repeats the memo's 0.72 of the content width, so this factor must change with
        // memo.Largura. A roll of 302 pixels with margins of 2 mm gives 206.6, close to the 206.8
        // of the layout, which rounds the paper to 80 mm.
        const double larguraMemo =
            0.72 * (FDono.LarguraBobina - (FDono.Margens.Esquerda + FDono.Margens.Direita) * 96.0 / 25.4);
        itens.Detalhes.push_back(
            {"rlbDetItem",
             TTipoBanda::Detalhe,
             {Ctl::Painel("pDetItem", {seq, memo, total})},
             {},
             {},
             [this, &cfe, resumido, larguraMemo](TBandaRelatorio& banda, int i, bool& imprimir) {
                 imprimir = !resumido;
                 // In a summary the hook stops here and no item text is composed.
                 if (!imprimir) return;
                 const pcnCFe::TDetCollectionItem& det = cfe.Det[i];
                 // The controls are found by name inside the panel of the band copy; renaming one
                 // above without changing it here raises an error during the layout.
                 banda.Controle("lSequencia").Texto = Int64ComZeros(det.nItem, 3);
                 banda.Controle("lTotalItem").Texto = Valor(det.Prod.vProd);
                 banda.Controle("mLinhaItem").Texto = LinhaItem(det, larguraMemo);
             }});
        // One setting covers both the discount and the surcharge lines of an item.
        const bool descAcresc = FDono.ImprimeDescAcrescItem;
        itens.Detalhes.push_back(
            {"rlbDescItem",
             TTipoBanda::Detalhe,
             {},
             {},
             {},
             [&cfe, resumido, descAcresc](TBandaRelatorio& banda, int i, bool& imprimir) {
                 const pcnCFe::TProd& p = cfe.Det[i].Prod;
                 imprimir = !resumido && p.vDesc > Currency() && descAcresc;
                 // The controls are built anew for each item from its amounts: a product value of
                 // 10.00 with a discount of 1.50 shows a net value of 8.50.
                 banda.Controles = {Pares("pDescItem", "Desconto", "Valor Líquido", Valor(p.vDesc, "-,0.00"),
                                          Valor(p.vProd - p.vDesc))};
             }});
        itens.Detalhes.push_back(
            {"rlbOutroItem",
             TTipoBanda::Detalhe,
             {},
             {},
             {},
             [&cfe, resumido, descAcresc](TBandaRelatorio& banda, int i, bool& imprimir) {
                 const pcnCFe::TProd& p = cfe.Det[i].Prod;
                 imprimir = !resumido && p.vOutro > Currency() && descAcresc;
                 // The net value here includes the discount as well: 10.00 plus 2.00 minus 1.50
                 // gives 10.50, so it continues from the discount band printed just before.
                 banda.Controles = {Pares("pOutroItem", "Acréscimo", "Valor Líquido",
                                          Valor(p.vOutro, "+,0.00"), Valor(p.vProd + p.vOutro - p.vDesc))};
             }});
        itens.Detalhes.push_back({"rlbDeducISSQN",
                                  TTipoBanda::Detalhe,
                                  {},
                                  {},
                                  {},
                                  [&cfe, resumido](TBandaRelatorio& banda, int i, bool& imprimir) {
                                      const pcnCFe::TISSQN& iss = cfe.Det[i].Imposto.ISSQN;
                                      // Depends on the deduction alone; the setting for item
                                      // discounts and surcharges does not hide it.
                                      imprimir = !resumido && iss.vDeducISSQN > Currency();
                                      banda.Controles = {
                                          Pares("pDeducISSQN", "Dedução para ISSQN", "Base de cálculo ISSQN",
                                                Valor(iss.vDeducISSQN, "-,0.00"), Valor(iss.vBC))};
                                  }});
        b.push_back(std::move(itens));
    }
    b.push_back({"rlbGap", TTipoBanda::Sumario, {Ctl::Espaco(kAlturaGap)}, {}, {}, se(!resumido)});
    // A subtotal only appears when a discount or surcharge sets it apart from the total.
    b.push_back({"rlbSubTotal",
                 TTipoBanda::Sumario,
                 {ParValor("lSubTotal", "Subtotal", Valor(cfe.Total.ICMSTot.vProd))},
                 {},
                 {},
                 se(!resumido && (D > zero || A_ > zero))});
    b.push_back({"rlbDescontos",
                 TTipoBanda::Sumario,
                 {ParValor("lDescontos", "Descontos", Valor(D))},
                 {},
                 {},
                 se(!resumido && D > zero)});
    b.push_back({"rlbAcrescimos",
                 TTipoBanda::Sumario,
                 {ParValor("lAcrescimos", "Acréscimos", Valor(A_))},
                 {},
                 {},
                 se(!resumido && A_ > zero)});
    b.push_back({"rlbTotal",
                 TTipoBanda::Sumario,
                 {ParValor("lTotal", "TOTAL R$", Valor(cfe.Total.vCFe), 13, true)},
                 {},
                 {},
                 {}});

    {
        // One line per payment, in a summary too. The hook leaves `imprimir` untouched; it starts
        // as true, so each payment prints.
        TBandaRelatorio pagamentos{
            "rlsbPagamentos", TTipoBanda::SubDetalhe, {}, [&cfe] { return cfe.Pagto.Count(); }, {}, {}};
        pagamentos.Detalhes.push_back(
            {"rlbPagamento", TTipoBanda::Detalhe, {}, {}, {}, [&cfe](TBandaRelatorio& banda, int i, bool&) {
                 const pcnCFe::TMPCollectionItem& mp = cfe.Pagto[i];
                 banda.Controles = {ParValor("lPagamento", CodigoMPParaDescricao(mp.cMP), Valor(mp.vMP))};
             }});
        b.push_back(std::move(pagamentos));
    }
    b.push_back({"rlbTroco",
                 TTipoBanda::Sumario,
                 {ParValor("lTroco", "Troco R$", Valor(cfe.Pagto.vTroco), 13)},
                 {},
                 {},
                 se(cfe.Pagto.vTroco > zero)});
    {
        // The count is taken during the layout, from the list filled at the top of this method; an
        // empty list prints no band.
        TBandaRelatorio notas{"rlsbObsFisco",
                              TTipoBanda::SubDetalhe,
                              {},
                              [this] { return static_cast<int>(fObsFisco.size()); },
                              {},
                              {}};
        notas.Detalhes.push_back({"rlbObsFisco",
                                  TTipoBanda::Nota,
                                  {Ctl::Memo("mObsFisco", "", A::Esquerda, 9)},
                                  {},
                                  {},
                                  [this](TBandaRelatorio& banda, int i, bool&) {
                                      banda.Controle("mObsFisco").Texto = fObsFisco[static_cast<size_t>(i)];
                                  }});
        b.push_back(std::move(notas));
    }
    {
        const pcnCFe::TEntrega& e = cfe.Entrega;
        // The five address fields are joined after trimming, so fields with only blanks count as
        // empty and one filled field is enough. The recipient's name alone does not start a
        // delivery block.
        const bool entrega =
            !(Trim(e.xLgr) + Trim(e.nro) + Trim(e.xCpl) + Trim(e.xBairro) + Trim(e.xMun)).empty();
        std::string endereco = "Endereço: " + e.xLgr;
        if (!e.nro.empty()) endereco += ", " + e.nro;
        if (!e.xCpl.empty()) endereco += " - " + e.xCpl;
        if (!e.xBairro.empty()) endereco += " - " + e.xBairro;
        if (!e.xMun.empty()) endereco += " - " + e.xMun;
        const std::string destinatario = cfe.Dest.xNome.empty() ? "" : "Destinatário: " + cfe.Dest.xNome;
        b.push_back(
            {"rlDadosEntrega",
             TTipoBanda::Sumario,
             {Ctl::Linha(),
              Ctl::Rotulo("lTituloEntrega", "DADOS PARA ENTREGA", A::Centro, kFontePadrao, true),
              Ctl::Memo("mEndEnt", endereco, A::Esquerda), Ctl::Memo("mDestEnt", destinatario, A::Esquerda)},
             {},
             {},
             se(entrega)});
    }
    {
        const Currency& lei = cfe.Total.vCFeLei12741;
        Ctl lei12741 = Ctl::Painel(
            "pLei12741", {Ctl::Memo("mLei12741",
                                    std::string("Valor aproximado dos Tributos deste Cupom") + kCRLF +
                                        "(Conforme Lei Fed. 12.741/2012)",
                                    A::Esquerda, 9),
                          Ctl::Rotulo("lValorLei12741", Valor(lei), A::Direita, kFontePadrao, true)});
        // The tax row has its own condition because the band can also print for the contributor's
        // notes alone, with no tax amount.
        lei12741.Visivel = lei > zero;
        Ctl asterisco =
            Ctl::Rotulo("lAsterisco", "* Valor Aproximado dos Tributos dos Itens", A::Esquerda, 9);
        Ctl pAsterisco = Ctl::Painel("pAsterisco", {asterisco});
        // Explains the amounts in brackets on the item lines, so it goes away when the items are
        // not printed.
        pAsterisco.Visivel = !resumido;
        // Notes in infCpl are enough to print the band, and the tax row then follows its amount
        // alone. Without notes, the band needs both the setting and an amount above zero.
        b.push_back({"rlObsContrib",
                     TTipoBanda::Sumario,
                     {Ctl::Linha(),
                      Ctl::Rotulo("lTituloObs", "OBSERVAÇÕES DO CONTRIBUINTE", A::Centro, kFontePadrao, true),
                      Ctl::Memo("mObsContrib", SubstituirTexto(cfe.InfAdic.infCpl, ";", kCRLF), A::Esquerda),
                      lei12741, pAsterisco},
                     {},
                     {},
                     se(!cfe.InfAdic.infCpl.empty() || (FDono.ImprimeMsgOlhoNoImposto && lei > zero))});
    }
    b.push_back(BandaRodapeVenda());
    // The layout must run before returning: several hooks hold `this` or a reference to the
    // document, and the form ends with its caller. Drawing later uses only the prepared copies and
    // runs no hook.
    r->Preparar();
    return r;
}

std::unique_ptr<TRelatorioBandas> TVIVaSATExtratoFortesFr::rlCancelamento() {
    const pcnCFe::TCFe& cfe = FCFe;
    // Dereferenced without a test, so this method may only run with a cancellation document;
    // rlVenda does not use it.
    const pcnCFeCanc::TCFeCanc& canc = *FCanc;
    auto r = NovoRelatorio("CFeCan: " + AgruparChaveAcesso(canc.infCFe.ID));
    // The number comes from the cancellation, while the issuer, consumer and total printed further
    // down come from the cancelled sale.
    const std::string numero = Homologacao() ? "000000" : std::to_string(canc.ide.nCFe);
    std::vector<TBandaRelatorio>& b = r->Bandas;
    b.push_back(BandaLogo("rlLogoCanc"));
    b.push_back(
        {"rlbCabecalhoCan",
         TTipoBanda::Cabecalho,
         {Ctl::Rotulo("lNomeFantasiaCan", cfe.Emit.xFant, A::Centro, 16, true),
          Ctl::Memo("lEnderecoCan", TextoEnderecoEmitente(cfe.Emit.EnderEmit), A::Centro, 9),
          Ctl::Memo("lRazaoSocialCan", cfe.Emit.xNome, A::Centro, 9),
          Ctl::Memo("lEmitCNPJ_IE_IMCan", TextoDocumentosEmitente(cfe.Emit), A::Centro), Ctl::Linha(),
          Ctl::Rotulo("lNumeroExtratoCan", SubstituirTexto("Extrato N°: <NUMERO>", "<NUMERO>", numero),
                      A::Centro, kFontePadrao, true),
          Ctl::Rotulo("lTituloCFeCan", "CUPOM FISCAL ELETRÔNICO - SAT", A::Centro, kFontePadrao, true),
          Ctl::Rotulo("lCancelamento", "CANCELAMENTO", A::Centro, kFontePadrao, true)},
         {},
         {},
         {}});
    const bool homologacao = Homologacao();
    b.push_back({"rlbTesteCan",
                 TTipoBanda::Cabecalho,
                 Teste(),
                 {},
                 {},
                 [homologacao](TBandaRelatorio&, int, bool& imprimir) { imprimir = homologacao; }});
    {
        Ctl cpf = Ctl::Memo("lCPF_CNPJCan",
                            SubstituirTexto("CPF/CNPJ Consumidor: <CPF_CNPJ>", "<CPF_CNPJ>",
                                            FormatarCNPJouCPFTexto(cfe.Dest.CNPJCPF)),
                            A::Centro);
        // The conditions sit on the controls here, because the band also carries the heading and
        // the total, which print in every case.
        cpf.Visivel = !cfe.Dest.CNPJCPF.empty() || FDono.ImprimeCPFNaoInformado;
        Ctl nome =
            Ctl::Memo("lRazaoSocialNomeCanc",
                      SubstituirTexto("Razão Social/Nome: <xNome>", "<xNome>", cfe.Dest.xNome), A::Centro);
        nome.Visivel = !Trim(cfe.Dest.xNome).empty();
        b.push_back(
            {"rlbDadosCupomCancelado",
             TTipoBanda::Detalhe,
             {Ctl::Linha(),
              Ctl::Memo("lTituloCancelado", "DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO", A::Centro, 9, true),
              cpf, nome, PainelCentro("lTotalCan", "TOTAL R$   ", Valor(cfe.Total.vCFe), true)},
             {},
             {},
             {}});
    }
    // The footer repeats the key block: first the cancelled sale, then the cancellation, each with
    // its own serial number, time, bar codes and QR code.
    TBandaRelatorio rodape{"rlbCanRodape", TTipoBanda::Sumario, {Ctl::Linha()}, {}, {}, {}};
    for (Ctl& c : RodapeChave("Can", "SAT N°:  ", cfe.ide.nserieSAT, cfe.ide.DataHoraEmissao(), cfe.infCFe.ID,
                              QRCodeDe(cfe.infCFe.ID, cfe.ide.DataHoraEmissao(), cfe.Total.vCFe,
                                       cfe.Dest.CNPJCPF, cfe.ide.assinaturaQRCODE)))
        rodape.Controles.push_back(std::move(c));
    rodape.Controles.push_back(Ctl::Linha());
    rodape.Controles.push_back(Ctl::Memo(
        "lTituloCancelamento", "DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO", A::Centro, 8, true));
    // Built wholly from the cancellation document; the suffix "Canl" keeps its names apart from
    // the "Can" block above.
    for (Ctl& c :
         RodapeChave("Canl", "SAT N°:  ", canc.ide.nserieSAT, canc.ide.DataHoraEmissao(), canc.infCFe.ID,
                     QRCodeDe(canc.infCFe.ID, canc.ide.DataHoraEmissao(), canc.Total.vCFe, canc.Dest.CNPJCPF,
                              canc.ide.assinaturaQRCODE)))
        rodape.Controles.push_back(std::move(c));
    rodape.Controles.push_back(Ctl::Memo("mMsgAppQRCodeCanc", FDono.MsgAppQRCode, A::Centro, 9));
    rodape.Controles.push_back(Ctl::Memo("mSwHouseSiteCanc", SoftwareHouseSite(FDono), A::Centro, 8));
    rodape.Controles.push_back(
        Ctl::Painel("pEspacoFinalCan", {Ctl::Espaco(FDono.EspacoFinal), Ctl::Linha()}, true));
    b.push_back(std::move(rodape));
    // As for the sale, the layout ends while the form exists, so the returned report can be drawn
    // on its own.
    r->Preparar();
    return r;
}

// --- the component ----------------------------------------------------------

TVIVaSATExtratoFortes::TVIVaSATExtratoFortes(TVIVaComponent* AOwner) : TVIVaSATExtratoReportClass(AOwner) {}

TVIVaSATExtratoFortes::~TVIVaSATExtratoFortes() = default;

void TVIVaSATExtratoFortes::ImprimirExtrato(pcnCFe::TCFe* ACFe) {
    // The base call comes first because ProcessarRelatorio takes no arguments and reads the
    // document and the layout from the component's fields.
    TVIVaSATExtratoReportClass::ImprimirExtrato(ACFe);
    ProcessarRelatorio();
}

void TVIVaSATExtratoFortes::ImprimirExtratoResumido(pcnCFe::TCFe* ACFe) {
    TVIVaSATExtratoReportClass::ImprimirExtratoResumido(ACFe);
    ProcessarRelatorio();
}

void TVIVaSATExtratoFortes::ImprimirExtratoCancelamento(pcnCFe::TCFe* ACFe, pcnCFeCanc::TCFeCanc* ACFeCanc) {
    TVIVaSATExtratoReportClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
    ProcessarRelatorio();
}

std::unique_ptr<TRelatorioBandas> TVIVaSATExtratoFortes::MontarRelatorio() {
    // Font metrics and images need a running QGuiApplication, and Qt aborts the process when fonts
    // are used without one; this turns that case into an error the caller can handle.
    if (!QGuiApplication::instance())
        throw EVIVaSATErro("O extrato em relatório precisa da aplicação gráfica iniciada");
    if (!FpCFe) throw EVIVaSATErro("Nenhum CFe carregado na memória");
    const bool cancelamento = FpLayOut == TVIVaSATExtratoLayOut::lCancelamento;
    // The form lives only until this method returns. That is enough because both builders run the
    // layout before they hand over the report.
    TVIVaSATExtratoFortesFr form(*this, *FpCFe, FpCFeCanc, FpLayOut == TVIVaSATExtratoLayOut::lResumido);
    return cancelamento ? form.rlCancelamento() : form.rlVenda();
}

void TVIVaSATExtratoFortes::ProcessarRelatorio() {
    const std::unique_ptr<TRelatorioBandas> relatorio = MontarRelatorio();
    switch (Filtro) {
        // The file outputs return here, so copies, printer and dialogs have no effect on them.
        case TVIVaSATExtratoFiltro::fiPDF:
            relatorio->GravarPDF(NomeArquivo());
            return;
        case TVIVaSATExtratoFiltro::fiHTML:
            relatorio->GravarHTML(NomeArquivo());
            return;
        case TVIVaSATExtratoFiltro::fiNenhum:
            break;
    }
    // Zero or fewer copies print nothing, but the report has been built by then, so a missing
    // document is still reported.
    if (NumCopias <= 0) return;
    QPrinter impressora(QPrinter::HighResolution);
    // With an empty name the system's default printer stays selected.
    if (!PrinterName.empty()) impressora.setPrinterName(QString::fromStdString(PrinterName));
    impressora.setCopyCount(NumCopias);
    // Puts the origin at the paper's edge. The report adds its own margins, and the printer's
    // would otherwise come on top of them.
    impressora.setFullPage(true);
    impressora.setDocName(QString::fromStdString(relatorio->Titulo));
    // The page size depends on the measured content height, so it is set for each report, and
    // before the dialogs and the painter use the printer.
    relatorio->DefinirPagina(impressora);
    // Dialogs already set are kept; the Qt ones are created on first need and reused afterwards.
    if (!FDialogos) FDialogos = CriarDialogosQt();
    // Cancelling the setup dialog ends the job without printing.
    if (MostrarSetup && !FDialogos->ConfigurarImpressao(impressora)) return;
    // With a preview, painting happens only when the dialog asks for it, and printing is up to the
    // user there. The report is captured by reference and stays alive until Visualizar returns.
    if (MostrarPreview)
        FDialogos->Visualizar(impressora, [&](QPrinter& p) { relatorio->Pintar(p); });
    else
        relatorio->Pintar(impressora);
}

}  // namespace pdv
