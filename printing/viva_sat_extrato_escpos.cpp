/*
 * Builds the SAT receipts as a list of tagged lines and either prints them or returns them as
 * plain text. The print operations call the base class, activate the printer, run a sequence of
 * section methods that append to FBuffer, and finish in EnviarBuffer, which joins, empties and
 * prints the list. CabecalhoExtrato has to run first, because it clears FBuffer and the flag that
 * keeps the taxpayer notes under one heading. The sections read the documents through FpCFe and
 * FpCFeCanc and dereference FPosPrinter directly, so ExigirPosPrinter must have passed before
 * them. Document text travels marked by Dado and is restored only when the lines are joined.
 */
#include "printing/viva_sat_extrato_escpos.h"

#include <algorithm>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/viva_dfe_util.h"
#include "fiscal_core/viva_validador.h"
#include "platform/ao_sair.h"
#include "platform/data_hora.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"
#include "printing/pos_printer.h"
#include "printing/proteger_texto.h"
#include "sat/viva_sat_erro.h"

namespace pdv {

namespace {

// Separates lines in the text GerarImpressaoFiscalMFe returns and breaks inside the taxpayer
// notes; EnviarBuffer ends its lines with a bare "\n" instead.
const char* const kCRLF = "\r\n";

// Document data stays marked (MarcarDado) until the receipt is sent.
std::string Dado(std::string_view s, bool quebras = false) { return MarcarDado(s, quebras); }

// Discounts and deductions pass "-,0.00" and surcharges "+,0.00": the amounts are stored positive,
// so the sign has to come from the mask.
std::string Valor(const Currency& v, std::string_view mascara = ",0.00") {
    return NumeroComSeparadores(v, mascara);
}

// Minutes are "nn" because "mm" already stands for the month in this mask style.
std::string DataHoraParaTexto(TDateTime dt) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", dt); }

}  // namespace

TVIVaSATExtratoESCPOS::TVIVaSATExtratoESCPOS(TVIVaComponent* AOwner) : TVIVaSATExtratoClass(AOwner) {}

TVIVaSATExtratoESCPOS::~TVIVaSATExtratoESCPOS() = default;

// --- links --------------------------------------------------------------

void TVIVaSATExtratoESCPOS::DefinirPosPrinter(TVIVaPosPrinter* AValue) {
    // Setting the same printer again must not register a second notification. For a real change
    // the old printer is released first, so that its later destruction no longer concerns this
    // object.
    if (AValue == FPosPrinter) return;
    if (FPosPrinter) FPosPrinter->RemoveFreeNotification(this);
    FPosPrinter = AValue;
    FPosPrinterComponente = AValue;
    if (AValue) AValue->FreeNotification(this);
}

void TVIVaSATExtratoESCPOS::TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) {
    TVIVaSATExtratoClass::TratarNotificacao(AComponent, Operation);
    // Both pointers are dropped together, after which ExigirPosPrinter throws instead of returning
    // a dead printer. Removal of other components leaves the link alone.
    if (Operation == opRemove && FPosPrinterComponente && AComponent == FPosPrinterComponente) {
        FPosPrinter = nullptr;
        FPosPrinterComponente = nullptr;
    }
}

// The one place where a missing printer becomes a clear error. The sections do not repeat the
// test, so each public operation has to come through here, directly or by PrepararImpressora,
// before it composes anything.
TVIVaPosPrinter& TVIVaSATExtratoESCPOS::ExigirPosPrinter() const {
    if (!FPosPrinter) throw EVIVaSATErro("Componente PosPrinter não associado");
    return *FPosPrinter;
}

void TVIVaSATExtratoESCPOS::PrepararImpressora() { ExigirPosPrinter().Ativar(); }

// --- print operations ---------------------------------------------------

void TVIVaSATExtratoESCPOS::MontarCompleto() {
    // The header goes first because it empties FBuffer; lines pushed before it would be lost. This
    // sequence is shared by the printed complete receipt and the MF-e text, so a change here
    // alters both.
    CabecalhoExtrato(false);
    ItensExtrato();
    TotaisExtrato(false);
    PagamentosExtrato();
    ObsFiscoExtrato();
    EntregaExtrato();
    ObsContribuinteExtrato(false);
    RodapeExtrato(true, false);
}

// The base call precedes activation, so an exception thrown there leaves the printer untouched and
// nothing composed.
void TVIVaSATExtratoESCPOS::ImprimirExtrato(pcnCFe::TCFe* ACFe) {
    TVIVaSATExtratoClass::ImprimirExtrato(ACFe);
    PrepararImpressora();
    MontarCompleto();
    EnviarBuffer();
}

// Differs from the complete receipt in three ways: no item lines, no subtotal, discount or
// surcharge lines above the total, and no footnote about the tax shown per item. Payments, notes
// and delivery data stay.
void TVIVaSATExtratoESCPOS::ImprimirExtratoResumido(pcnCFe::TCFe* ACFe) {
    TVIVaSATExtratoClass::ImprimirExtratoResumido(ACFe);
    PrepararImpressora();
    CabecalhoExtrato(false);
    TotaisExtrato(true);
    PagamentosExtrato();
    ObsFiscoExtrato();
    EntregaExtrato();
    ObsContribuinteExtrato(true);
    RodapeExtrato(true, false);
    EnviarBuffer();
}

// Needs both documents: the sale supplies the header, total and first footer, the cancellation the
// printed number and second footer. The first footer is told not to cut, so both stay on the same
// strip of paper and RodapeCancelamento does the only cut.
void TVIVaSATExtratoESCPOS::ImprimirExtratoCancelamento(pcnCFe::TCFe* ACFe, pcnCFeCanc::TCFeCanc* ACFeCanc) {
    TVIVaSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
    PrepararImpressora();
    CabecalhoExtrato(true);
    TotaisExtrato(true);
    RodapeExtrato(false, true);
    RodapeCancelamento();
    EnviarBuffer();
}

std::string TVIVaSATExtratoESCPOS::GerarImpressaoFiscalMFe(pcnCFe::TCFe* ACFe) {
    SelecionarCFe(ACFe);
    FpLayOut = TVIVaSATExtratoLayOut::lCompleto;
    // Tested before the printer, so with neither present the caller gets the message about the
    // document.
    if (!FpCFe || FpCFe->infCFe.ID.empty()) throw EVIVaSATErro("Nenhum CFe carregado na memória");
    ExigirPosPrinter();

    // Runs on every way out, including an exception from a section. The QR code setting is copied
    // when the guard is created, hence before it is switched off below. The returned string is
    // already built when the guard empties FBuffer.
    TAoSair restaurar([this, qrcode = ImprimeQRCode] {
        FBuffer.clear();
        ImprimeQRCode = qrcode;
    });
    ImprimeQRCode = false;
    MontarCompleto();
    // The data's "<" protected as on paper, so that the tag removal leaves
    // it standing.
    return RemoverTagsHTML(RestaurarDados(JuntarTexto(FBuffer, kCRLF)));
}

// Each copy is one print of the whole receipt: the printer's own buffer,
// which may print itself every few entries, never holds part of it.
void TVIVaSATExtratoESCPOS::EnviarBuffer() {
    std::string texto;
    for (const std::string& linha : FBuffer) texto += linha + "\n";
    // Emptied before printing, so a failure in Imprimir leaves no lines behind.
    FBuffer.clear();
    texto = RestaurarDados(texto, FPosPrinter->TraduzirTags());
    // With NumCopias at zero or below nothing is printed, yet the composed receipt is still
    // discarded.
    for (int i = 0; i < NumCopias; ++i) FPosPrinter->Imprimir(texto, false, true, true, 1);
}

// --- sections -------------------------------------------------------------

std::string TVIVaSATExtratoESCPOS::Justificar(const std::string& texto) const {
    // Measures against the condensed font, so the line must be printed under "<c>". The expanded
    // total line calls JustificarLinha with its own width for that reason.
    return JustificarLinha(texto, FPosPrinter->ColunasFonteCondensada());
}

// Starts a receipt: besides printing the issuer, number and consumer, it resets the state left by
// the previous one. NumeroCancelamento chooses whose number is shown, and only then is FpCFeCanc
// read.
void TVIVaSATExtratoESCPOS::CabecalhoExtrato(bool NumeroCancelamento) {
    FBuffer.clear();
    FCabecalhoObservacoes = false;
    const int C = FPosPrinter->ColunasFonteCondensada();
    const int N = FPosPrinter->ColunasFonteNormal;
    const pcnCFe::TEmit& e = FpCFe->Emit;
    const pcnCFe::TenderEmit& end = e.EnderEmit;

    FBuffer.push_back("</zera></ce></logo>");
    FBuffer.push_back("<n>" + Dado(e.xFant) + "</n>");
    // The condensed font stays open for the address line that follows, which is why that one is
    // wrapped at C and not at N.
    FBuffer.push_back("<c>" + Dado(e.xNome));
    FBuffer.push_back(
        DividirEmColunas(Dado(Trim(end.xLgr) + " " + Trim(end.nro) + " " + Trim(end.xCpl) + " " +
                              Trim(end.xBairro) + "-" + Trim(end.xMun) + "-" + FormatarCEPTexto(end.CEP)),
                         C));
    std::string documentos = "</ce><c>CNPJ:" + Dado(FormatarCNPJTexto(e.CNPJ)) + " IE:" + Dado(Trim(e.IE));
    const std::string im = Trim(e.IM);
    // A municipal registration of "0" counts as absent, just like an empty one.
    if (!im.empty() && im != "0") documentos += " IM:" + Dado(im);
    FBuffer.push_back(documentos);
    FBuffer.push_back("</linha_simples>");

    // A receipt from the test environment shows a fixed zero number, even for a cancellation, and
    // is marked as a test with three rows of ">" across the normal font.
    if (FpCFe->ide.tpAmb == TpcnTipoAmbiente::taHomologacao) {
        FBuffer.push_back("</fn></ce><n>Extrato No. 000000");
        FBuffer.push_back("CUPOM FISCAL ELETRÔNICO - SAT</n>");
        FBuffer.push_back(" ");
        FBuffer.push_back(" = T E S T E =");
        FBuffer.push_back(" ");
        // The lower bound matters: a negative column count cast to size_t would ask for an
        // enormous string.
        for (int i = 0; i < 3; ++i) FBuffer.push_back(std::string(static_cast<size_t>(std::max(N, 0)), '>'));
    } else {
        const int numero = NumeroCancelamento ? FpCFeCanc->ide.nCFe : FpCFe->ide.nCFe;
        FBuffer.push_back("</fn></ce><n>Extrato No. " + Int64ComZeros(numero, 6));
        FBuffer.push_back("CUPOM FISCAL ELETRÔNICO - SAT</n>");
    }

    const std::string cnpjcpf = Trim(FpCFe->Dest.CNPJCPF);
    // Without a CPF or CNPJ the block appears only if ImprimeCPFNaoInformado asks for it, with the
    // "not identified" wording.
    if (!cnpjcpf.empty() || ImprimeCPFNaoInformado) {
        FBuffer.push_back("</linha_simples>");
        FBuffer.push_back("</ae><c>CPF/CNPJ do Consumidor: " +
                          (cnpjcpf.empty() ? std::string("CONSUMIDOR NÃO IDENTIFICADO")
                                           : Dado(FormatarCNPJouCPFTexto(FpCFe->Dest.CNPJCPF))));
    }
    if (!Trim(FpCFe->Dest.xNome).empty()) FBuffer.push_back("Razão Social/Nome: " + Dado(FpCFe->Dest.xNome));
}

void TVIVaSATExtratoESCPOS::ItensExtrato() {
    // Held as a signed 64-bit value so that the width subtraction for one-line items can go below
    // zero and be clamped.
    const long long C = FPosPrinter->ColunasFonteCondensada();
    FBuffer.push_back("</ae><c></linha_simples>");
    FBuffer.push_back(Justificar("#|COD|DESC|QTD|UN|VL UN R$|(VLTR R$)*|VL ITEM R$"));
    FBuffer.push_back("</linha_simples>");

    for (const pcnCFe::TDetCollectionItem& det : FpCFe->Det) {
        const pcnCFe::TProd& p = det.Prod;
        const std::string n = Int64ComZeros(det.nItem, 3);
        const std::string ean = Trim(p.cEAN);
        // The EAN replaces the product code only when it is enabled and filled in; otherwise the
        // item keeps cProd.
        const std::string codigo = Dado(UsaCodigoEanImpressao && !ean.empty() ? ean : Trim(p.cProd));
        const std::string descricao = Dado(Trim(p.xProd));
        const std::string un = Dado(Trim(p.uCom));
        const std::string total = Valor(p.vProd);
        const std::string qtde = FormatQuantidade(p.qCom, false);
        const std::string unitario = NumeroComSeparadores(p.vUnCom, p.EhCombustivel ? ",0.000" : Mask_vUnCom);
        // Without a tax amount this is still one space, because it is also the only separator
        // between unit price and total in the one-line form.
        const std::string tributo =
            det.Imposto.vItem12741 > Currency() ? " (" + Valor(det.Imposto.vItem12741) + ") " : " ";

        if (ImprimeEmUmaLinha) {
            // The description takes what the rest of the line leaves of the
            // condensed width, as L's "[DesProd]" placeholder of nine
            // characters stood for it.
            const std::string antes = n + " " + codigo + " ";
            const std::string depois = " " + qtde + " " + un + " X " + unitario + tributo + total;
            // With C at 64, 8 characters before and 18 after the description leave 38 for it. If
            // the fixed parts alone exceed C, the result is zero and not a negative width.
            const long long largura =
                std::max(0LL, C - static_cast<long long>(TamanhoTexto(antes) + TamanhoTexto(depois)));
            FBuffer.push_back("</ae><c>" + antes + CompletarADireita(descricao, largura) + depois);
        } else {
            FBuffer.push_back("</ae><c>" + n + " " + codigo + " " + descricao);
            // Fixed widths of 15, 6 and 13 keep quantity, unit and price aligned from item to
            // item.
            FBuffer.push_back("</ae><c>" +
                              Justificar(CompletarADireita(qtde, 15) + " " + CompletarADireita(un, 6) +
                                         " X " + CompletarADireita(unitario, 13) + "|" + tributo + total));
        }

        if (ImprimeDescAcrescItem) {
            // Running net value of the item: 100.00 with a discount of 10.00 and a surcharge of
            // 5.00 shows 90.00 on the first line and 95.00 on the second. The surcharge therefore
            // has to come after the discount.
            Currency liquido = p.vProd;
            if (p.vDesc > Currency()) {
                liquido = liquido - p.vDesc;
                FBuffer.push_back("</ae><c>" +
                                  Justificar("desconto " + CompletarAEsquerda(Valor(p.vDesc, "-,0.00"), 15) +
                                             "|" + Valor(liquido)));
            }
            if (p.vOutro > Currency()) {
                liquido = liquido + p.vOutro;
                FBuffer.push_back("</ae><c>" + Justificar("acréscimo " +
                                                          CompletarAEsquerda(Valor(p.vOutro, "+,0.00"), 15) +
                                                          "|" + Valor(liquido)));
            }
        }

        const pcnCFe::TISSQN& issqn = det.Imposto.ISSQN;
        // The calculation base is shown only together with a deduction, never by itself.
        if (issqn.vDeducISSQN > Currency()) {
            FBuffer.push_back(Justificar("Dedução para ISSQN|" + Valor(issqn.vDeducISSQN, "-,0.00")));
            FBuffer.push_back(Justificar("Base de cálculo ISSQN|" + Valor(issqn.vBC)));
        }
    }
}

void TVIVaSATExtratoESCPOS::TotaisExtrato(bool Resumido) {
    const pcnCFe::TTotal& t = FpCFe->Total;
    if (!Resumido) {
        // Adds the discounts in the ICMS totals to the one given on the subtotal, so 3.00 and 2.00
        // print as a single 5.00; surcharges likewise. The subtotal line appears only when at
        // least one of the two sums is positive.
        const Currency D = t.ICMSTot.vDesc + t.DescAcrEntr.vDescSubtot;
        const Currency A = t.ICMSTot.vOutro + t.DescAcrEntr.vAcresSubtot;
        if (D > Currency() || A > Currency())
            FBuffer.push_back("<c>" + Justificar("Subtotal|" + Valor(t.ICMSTot.vProd)));
        if (D > Currency()) FBuffer.push_back("<c>" + Justificar("Descontos|" + Valor(D, "-,0.00")));
        if (A > Currency()) FBuffer.push_back("<c>" + Justificar("Acréscimos|" + Valor(A, "+,0.00")));
    }
    // Printed in both forms. The width is that of the expanded font, matching the "<e>" around it.
    FBuffer.push_back("</ae></fn><e>" +
                      JustificarLinha("TOTAL R$|" + Valor(t.vCFe), FPosPrinter->ColunasFonteExpandida()) +
                      "</e>");
}

void TVIVaSATExtratoESCPOS::PagamentosExtrato() {
    for (const pcnCFe::TMPCollectionItem& mp : FpCFe->Pagto)
        FBuffer.push_back("<c>" + Justificar(CodigoMPParaDescricao(mp.cMP) + "|" + Valor(mp.vMP)));
    // Change is listed only when there is some; the payments above are listed whatever their
    // amount.
    if (FpCFe->Pagto.vTroco > Currency())
        FBuffer.push_back("<c>" + Justificar("Troco R$|" + Valor(FpCFe->Pagto.vTroco)));
}

void TVIVaSATExtratoESCPOS::ObsFiscoExtrato() {
    const bool simples = FpCFe->Emit.cRegTrib == TpcnRegTrib::RTSimplesNacional;
    // The blank line precedes the block if it has either the Simples Nacional notice or a tax
    // authority note, and is left out when both are missing.
    if (FpCFe->InfAdic.obsFisco.Count() > 0 || simples) FBuffer.push_back("<c> ");
    if (simples) FBuffer.push_back("<c>ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional");
    for (const pcnCFe::TobsFiscoCollectionItem& obs : FpCFe->InfAdic.obsFisco)
        FBuffer.push_back("<c>" + Dado(obs.xCampo) + "-" + Dado(obs.xTexto));
}

void TVIVaSATExtratoESCPOS::EntregaExtrato() {
    const pcnCFe::TEntrega& e = FpCFe->Entrega;
    const std::string lgr = Trim(e.xLgr), nro = Trim(e.nro), cpl = Trim(e.xCpl), bairro = Trim(e.xBairro),
                      mun = Trim(e.xMun);
    // Only the address decides. A consumer name without any address part prints no delivery block.
    if ((lgr + nro + cpl + bairro + mun).empty()) return;
    FBuffer.push_back("</fn></linha_simples>");
    FBuffer.push_back("DADOS PARA ENTREGA");
    FBuffer.push_back("<c>" + Dado(lgr + " " + nro + " " + cpl + " " + bairro + " " + mun));
    FBuffer.push_back(Dado(FpCFe->Dest.xNome));
}

void TVIVaSATExtratoESCPOS::ObsContribuinteExtrato(bool Resumido) {
    // Two independent blocks share this heading. Whichever prints first emits it, the flag
    // suppresses it for the second, and with neither there is no heading at all.
    const auto cabecalho = [this] {
        if (FCabecalhoObservacoes) return;
        FCabecalhoObservacoes = true;
        FBuffer.push_back("</fn></linha_simples>");
        FBuffer.push_back("OBSERVAÇÕES DO CONTRIBUINTE");
    };
    const std::string infCpl = Trim(FpCFe->InfAdic.infCpl);
    if (!infCpl.empty()) {
        cabecalho();
        // A ";" in the notes is a line break, so "a;b" comes out on two lines. The text is marked
        // first, with breaks allowed, and the breaks are inserted afterwards.
        FBuffer.push_back("<c>" + SubstituirTexto(Dado(infCpl, true), ";", kCRLF));
    }
    const Currency& lei = FpCFe->Total.vCFeLei12741;
    if (ImprimeMsgOlhoNoImposto && lei > Currency()) {
        cabecalho();
        if (!Resumido) FBuffer.push_back("<c>*Valor aproximado dos tributos do item");
        FBuffer.push_back("<c>" +
                          Justificar("Valor aproximado dos tributos deste cupom R$ |<n>" + Valor(lei)));
        // Closes the "<n>" opened before the amount on the preceding line, so the two pushes
        // belong together.
        FBuffer.push_back("</n>(conforme Lei Fed. 12.741/2012)");
    }
}

std::string TVIVaSATExtratoESCPOS::TagCodigoBarras() const {
    const std::vector<std::string>& nao = FPosPrinter->TagsNaoSuportadas();
    // The printer lists unsupported tags with their angle brackets, while the name returned here
    // has none because CodigosBarras adds them.
    return std::find(nao.begin(), nao.end(), "<code128c>") == nao.end() ? "code128c" : "code128";
}

void TVIVaSATExtratoESCPOS::CodigosBarras(const std::string& ID, bool TestarTamanho) {
    const std::string T = TagCodigoBarras();
    const auto barras = [&](const std::string& codigo) {
        FBuffer.push_back("<" + T + ">" + Dado(codigo) + "</" + T + ">");
    };
    // For a 44-digit key, 48 normal columns give 46 and it fits; 42 give 40 and it does not. With
    // TestarTamanho false the key counts as fitting whatever the width.
    const bool cabe =
        !TestarTamanho || FPosPrinter->ColunasFonteNormal - 2 >= static_cast<int>(TamanhoTexto(ID));
    // rSim forces one barcode even without Code 128 C or enough width, and rNao forces two. Only
    // rAuto looks at the printer.
    if (ImprimeChaveEmUmaLinha == TAutoSimNao::rSim ||
        (ImprimeChaveEmUmaLinha == TAutoSimNao::rAuto && T == "code128c" && cabe)) {
        barras(ID);
    } else {
        // Positions count from 1: characters 1 to 22, then 23 to 44. The halves must be printed in
        // this order for the key to read correctly.
        barras(CopiarTexto(ID, 1, 22));
        barras(CopiarTexto(ID, 23, 22));
    }
}

std::string TVIVaSATExtratoESCPOS::TextoQRCode(const std::string& Conteudo) const {
    return "<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode>" + Dado(Conteudo) +
           "</qrcode>";
}

// Closes a sale receipt, or the sale's part of a cancellation. TituloCancelamento adds the title
// of the cancelled document and leaves out the application message, software house and site.
void TVIVaSATExtratoESCPOS::RodapeExtrato(bool CortaPapel, bool TituloCancelamento) {
    const long long C = FPosPrinter->ColunasFonteCondensada();
    const pcnCFe::TCFe& cfe = *FpCFe;
    FBuffer.push_back("</fn></linha_simples>");
    if (TituloCancelamento) FBuffer.push_back("</ce><n>DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO</n>");
    std::string K = AgruparChaveAcesso(cfe.infCFe.ID);
    // A grouped key wider than the condensed line is reduced to its bare digits. This affects the
    // readable text only; the barcode and QR code take the ID itself.
    if (static_cast<long long>(TamanhoTexto(K)) > C) K = ExtrairDigitos(K);
    FBuffer.push_back("</ce>SAT No. <n>" + std::to_string(cfe.ide.nserieSAT) + "</n>");
    FBuffer.push_back(DataHoraParaTexto(cfe.ide.DataHoraEmissao()));
    // The key is written as text only when the barcode is not set to show its own code.
    if (!FPosPrinter->ConfigBarras.MostrarCodigo) FBuffer.push_back("<c>" + Dado(K) + "</fn>");
    CodigosBarras(cfe.infCFe.ID, true);
    if (ImprimeQRCode)
        FBuffer.push_back(
            TextoQRCode(CalcularConteudoQRCode(cfe.infCFe.ID, cfe.ide.DataHoraEmissao(), cfe.Total.vCFe,
                                               cfe.Dest.CNPJCPF, cfe.ide.assinaturaQRCODE)));
    if (!TituloCancelamento) {
        if (!MsgAppQRCode.empty()) FBuffer.push_back("</ce><c>" + DividirEmColunas(Dado(MsgAppQRCode), C));
        if (!SoftwareHouse.empty() || !Site.empty()) FBuffer.push_back("</linha_simples>");
        if (!SoftwareHouse.empty()) FBuffer.push_back("</ce><c>" + Dado(SoftwareHouse));
        if (!Site.empty()) FBuffer.push_back("</ce><c>" + Dado(Site));
    }
    FBuffer.push_back("</zera>");
    // A printer set not to cut gets a line feed instead, which moves the end of the receipt out.
    if (CortaPapel) FBuffer.push_back(FPosPrinter->CortaPapel ? "</corte_total>" : "</pular_linhas>");
}

// Second half of a cancellation, run after RodapeExtrato. Date, key and QR code come from the
// cancellation document, while the SAT serial number is taken from the sale.
void TVIVaSATExtratoESCPOS::RodapeCancelamento() {
    const long long C = FPosPrinter->ColunasFonteCondensada();
    const pcnCFeCanc::TCFeCanc& canc = *FpCFeCanc;
    FBuffer.push_back("</fn></linha_simples>");
    FBuffer.push_back("</ce><n>DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO</n>");
    FBuffer.push_back("</ce>SAT No. <n>" + std::to_string(FpCFe->ide.nserieSAT) + "</n>");
    FBuffer.push_back(DataHoraParaTexto(canc.ide.DataHoraEmissao()));
    std::string K = AgruparChaveAcesso(canc.infCFe.ID);
    if (static_cast<long long>(TamanhoTexto(K)) > C) K = ExtrairDigitos(K);
    if (!FPosPrinter->ConfigBarras.MostrarCodigo) FBuffer.push_back("<c>" + Dado(K) + "</fn>");
    // The width test is skipped here, so under rAuto the support for Code 128 C alone decides
    // between one barcode and two.
    CodigosBarras(canc.infCFe.ID, false);
    if (ImprimeQRCode)
        FBuffer.push_back(TextoQRCode(Win1252ParaUtf8(Utf8ParaWin1252(
            CalcularConteudoQRCode(canc.infCFe.ID, canc.ide.DataHoraEmissao(), canc.Total.vCFe,
                                   canc.Dest.CNPJCPF, canc.ide.assinaturaQRCODE)))));
    // Printed here because RodapeExtrato skipped it for a cancellation, which keeps it to one
    // appearance at the end of the strip.
    if (!MsgAppQRCode.empty()) FBuffer.push_back("</ce><c>" + DividirEmColunas(Dado(MsgAppQRCode), C));
    FBuffer.push_back("</zera>");
    FBuffer.push_back(FPosPrinter->CortaPapel ? "</corte_total>" : "</pular_linhas>");
}

}  // namespace pdv
