/*
 * Builds the text of consumer invoice receipts, layout tags included, and sends it to a linked
 * ESC/POS printer component. A receipt operation clears FLinhas, sets FpNFe, activates the
 * printer, lets the sections append their lines in paper order and ends in Enviar, which prints
 * the collected text. The sections read FpNFe and the printer's column counts, so both must be
 * ready before the first of them runs. The blocks return strings instead of appending, so that the
 * layout beside the QR code can measure them first. A plain report bypasses these steps and goes
 * straight to the printer.
 */
#include "printing/viva_nfe_danfe_escpos.h"

#include <algorithm>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/textos_campos.h"
#include "fiscal_core/viva_dfe_util.h"
#include "fiscal_core/viva_validador.h"
#include "nfe_model/pcn_nfe.h"
#include "nfe_services/nfe_excecao.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/pcn_evento_nfe.h"
#include "nfe_services/pcn_inf_evento.h"
#include "nfe_services/pcn_ret_evento_nfe.h"
#include "nfe_services/viva_nfe.h"
#include "platform/ao_sair.h"
#include "platform/data_hora.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"
#include "printing/pos_printer.h"
#include "printing/proteger_texto.h"

namespace pdv {

namespace {

const char* const kCRLF = "\r\n";

// Document data stands in the receipt marked (MarcarDado) until Enviar
// turns it back, once the layout is done.
std::string Dado(std::string_view s, bool quebras = false) { return MarcarDado(s, quebras); }

// In this mask nn stands for the minutes, as mm is already the month.
std::string DataHora(TDateTime dt) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", dt); }

// Through the ANSI code page and back: what it cannot hold becomes "?".
std::string PelaPaginaAnsi(const std::string& s) { return Win1252ParaUtf8(Utf8ParaWin1252(s)); }

std::string Juntar(const std::vector<std::string>& linhas) { return JuntarTexto(linhas, kCRLF); }

// The mask may carry the sign: a discount stored as a positive amount shows its minus through
// "-,0.00".
std::string Valor(const Currency& v, std::string_view mascara = ",0.00") {
    return NumeroComSeparadores(v, mascara);
}

}  // namespace

TVIVaNFeDANFeESCPOS::TVIVaNFeDANFeESCPOS(TVIVaComponent* AOwner) : TVIVaNFeDANFEClass(AOwner) {}

TVIVaNFeDANFeESCPOS::~TVIVaNFeDANFeESCPOS() = default;

// --- links --------------------------------------------------------------

void TVIVaNFeDANFeESCPOS::DefinirPosPrinter(TVIVaPosPrinter* AValue) {
    if (AValue == FPosPrinter) return;
    // The old printer must stop notifying this object before the link moves. A null AValue simply
    // unlinks.
    if (FPosPrinter) FPosPrinter->RemoveFreeNotification(this);
    FPosPrinter = AValue;
    // The same pointer as its component base, so TratarNotificacao can compare it with AComponent
    // without converting the printer pointer while the printer is being destroyed.
    FPosPrinterComponente = AValue;
    if (AValue) AValue->FreeNotification(this);
}

void TVIVaNFeDANFeESCPOS::TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) {
    TVIVaNFeDANFEClass::TratarNotificacao(AComponent, Operation);
    // Another printer going leaves the link.
    if (Operation == opRemove && FPosPrinterComponente && AComponent == FPosPrinterComponente) {
        // Both pointers are cleared together; the next print operation then raises for a missing
        // printer instead of using a destroyed one.
        FPosPrinter = nullptr;
        FPosPrinterComponente = nullptr;
    }
}

TVIVaNFe& TVIVaNFeDANFeESCPOS::ExigirVIVaNFe() const {
    if (!VIVaNFe()) throw EVIVaNFeException("Componente VIVaNFe não atribuído");
    return *VIVaNFe();
}

// Without a note from the caller, the first one loaded in the linked component is used. The result
// refers to that note and is no copy, so the note must stay alive until the receipt is sent.
const TNFe& TVIVaNFeDANFeESCPOS::SelecionarNFe(const TNFe* NFE) const {
    if (NFE) return *NFE;
    return ExigirVIVaNFe().NotasFiscais().Items(0).NFe();
}

// Has to run before the first section, because the sections use FPosPrinter without a null test of
// their own.
void TVIVaNFeDANFeESCPOS::AtivarPosPrinter() {
    if (!FPosPrinter) throw EVIVaNFeException("Componente PosPrinter não associado");
    FPosPrinter->Ativar();
}

// The printer lists the tags it lacks, so page mode is available when "<mp>" is not in that list.
// Needs a linked printer.
bool TVIVaNFeDANFeESCPOS::SuportaModoPagina() const {
    const std::vector<std::string>& nao = FPosPrinter->TagsNaoSuportadas();
    return std::find(nao.begin(), nao.end(), "<mp>") == nao.end();
}

// The whole receipt in one call, so that it never mixes with the printer's
// buffer: a buffer that prints itself every few entries would send a receipt
// in pieces, repeat only its tail for the copies, and leave the head of a
// failed receipt in front of the next one.
void TVIVaNFeDANFeESCPOS::Enviar(bool PulaLinha, int Copias) {
    std::string texto;
    for (const std::string& linha : FLinhas) texto += linha + "\n";
    // Emptied before the printer is called, so a failure in Imprimir leaves no lines behind.
    FLinhas.clear();
    // The data are restored only here, after columns were split and justified; the flag tells
    // whether the printer is set to translate tags.
    texto = RestaurarDados(texto, FPosPrinter->TraduzirTags());
    FPosPrinter->Imprimir(texto, PulaLinha, true, true, Copias);
}

// --- print operations ---------------------------------------------------

void TVIVaNFeDANFeESCPOS::ImprimirDANFE(const TNFe* NFE) { MontarComprovante(NFE, false); }

void TVIVaNFeDANFeESCPOS::ImprimirDANFEResumido(const TNFe* NFE) {
    // Puts the caller's setting back on every way out, an exception included. The old value is
    // captured by copy before the next statement changes it.
    TAoSair restaurar([this, antigo = ImprimirItens] { ImprimirItens = antigo; });
    ImprimirItens = false;
    MontarComprovante(NFE, true);
}

void TVIVaNFeDANFeESCPOS::ImprimirEVENTO(const TNFe* NFE) { ImprimirDANFECancelado(NFE); }

void TVIVaNFeDANFeESCPOS::MontarComprovante(const TNFe* NFE, bool Resumido) {
    // Drops lines left by a receipt that raised before reaching Enviar; they would otherwise print
    // at the head of this one.
    FLinhas.clear();
    AtivarPosPrinter();
    FpNFe = &SelecionarNFe(NFE);

    SecaoEmitente();
    SecaoTitulo();
    if (!Resumido && ImprimirItens) SecaoItens();
    SecaoTotais();
    SecaoPagamentos();
    SecaoConsultaChave();
    SecaoConsumidorQRCode(ConteudoQRCode());
    SecaoObsContribuinte();
    SecaoTributos();
    SecaoRodape();
    // The receipt text is handed over only here, so an exception in a section prints no partial
    // receipt.
    Enviar(false, NumCopias);
}

void TVIVaNFeDANFeESCPOS::ImprimirDANFECancelado(const TNFe* NFE) {
    FLinhas.clear();
    if (NFE) {
        FpNFe = NFE;
    } else {
        TVIVaNFe& nfe = ExigirVIVaNFe();
        // An empty list raises here with a message about the XML, before index 0 is read.
        if (nfe.NotasFiscais().Count() == 0)
            throw EVIVaNFeException("XML da NFe não informado, obrigatório para o modelo ESCPOS");
        FpNFe = &nfe.NotasFiscais().Items(0).NFe();
    }
    // The component always holds its batch: one without events is a batch
    // that was never loaded.
    const TEventoNFe& lote = ExigirVIVaNFe().EventoNFe();
    if (lote.Evento.Count() == 0) throw EVIVaNFeException("Arquivo de Evento não informado!");
    // Only the first event of the batch is printed. Its item holds both the event as sent and the
    // answer to it.
    const TInfEventoCollectionItem& evento = lote.Evento.GetItem(0);
    FpEvento = &evento.InfEvento;

    // Activated only after the note and the event are known to exist, so missing data raise before
    // the printer is touched.
    AtivarPosPrinter();
    SecaoEmitente();
    SecaoEvento(evento.InfEvento, evento.RetInfEvento);
    FLinhas.push_back(TextoConsumidor(false));
    SecaoJustificativa(evento.InfEvento);
    FLinhas.push_back(TextoQRCode(ConteudoQRCode(), true));
    SecaoRodape();
    Enviar(false, NumCopias);
}

void TVIVaNFeDANFeESCPOS::ImprimirRelatorio(const std::vector<std::string>& ATexto, int AVias,
                                            bool ACortaPapel, bool ALogo) {
    if (!FPosPrinter) throw EVIVaNFeException("Componente PosPrinter não associado");
    // The lines of ATexto are not marked with Dado, so tags the caller writes in them act as
    // layout. FLinhas is not used either.
    std::string texto = std::string("</zera>") + (ALogo ? "</ce></logo>" : "") + "</ae>\n";
    for (const std::string& linha : ATexto) texto += linha + "\n";
    texto += std::string(ACortaPapel ? "</corte_parcial>" : "</pular_linhas>") + "\n";
    FPosPrinter->Imprimir(texto, true, true, true, AVias);
}

// --- sections of the sale receipt ----------------------------------------

void TVIVaNFeDANFeESCPOS::SecaoEmitente() {
    const TEmit& e = FpNFe->Emit;
    const TenderEmit& end = e.EnderEmit;
    const int C = FPosPrinter->ColunasFonteCondensada();
    const std::string cnpj = Dado(FormatarCNPJTexto(e.CNPJCPF));
    const std::string ie = Dado(FormatarIETexto(e.IE, end.UF));
    // The trade name needs both the option and a name that is not blank.
    const bool fantasia = ImprimeNomeFantasia && !Trim(e.xFant).empty();

    // Logo in a left region and text in a right one. A printer without page mode gets the stacked
    // layout further down, even with the option set.
    if (ImprimeLogoLateral && SuportaModoPagina()) {
        const int H = C / 2;
        std::string T = "<c>";
        if (fantasia) T += DividirEmColunas("<n>" + Dado(e.xFant) + " </n>", H);
        T += DividirEmColunas("<n>" + Dado(e.xNome) + "</n>" + " CNPJ:" + cnpj + " IE:" + ie, H) + kCRLF;
        std::string endereco = Trim(end.xLgr) + ", " + Trim(end.nro) + " ";
        if (!Trim(end.xCpl).empty()) endereco += Trim(end.xCpl) + " ";
        if (!Trim(end.xBairro).empty()) endereco += Trim(end.xBairro) + " ";
        endereco += Trim(end.xMun) + "-" + Trim(end.UF) + " ";
        // Only the address data are marked. The phone is appended afterwards, so the <n> tags
        // around it stay layout tags.
        endereco = Dado(endereco);
        if (!Trim(end.fone).empty()) endereco += "<n>" + Dado(FormatarTelefone(Trim(end.fone))) + "</n>";
        T += DividirEmColunas(Trim(endereco), H);

        // Both regions share one height, at least 250. With a line spacing of 30 a line counts as
        // 32, so 7 lines (224) still give 250 and 10 lines give 320.
        const int altura = std::max(250, AlturaTextoLinhas(static_cast<int>(DividirLinhas(T).size())));
        FLinhas.push_back("</zera><mp>" + TextoRegiaoPagina(0, 0, 260, altura) + "</logo>");
        // Starts at 260, where the width of the logo region ends, so the two do not overlap.
        FLinhas.push_back(TextoRegiaoPagina(260, 0, 325, altura) + T + "</mp>");
        return;
    }

    FLinhas.push_back("</zera></ce></logo>");
    if (fantasia) FLinhas.push_back("</ce><c><n>" + Dado(e.xFant) + "</n>");
    FLinhas.push_back("</ce><c>CNPJ: " + cnpj + " <n>" + Dado(e.xNome) + "</n>");
    FLinhas.push_back(
        "<c>" + DividirEmColunas(Dado(Trim(end.xLgr) + ", " + Trim(end.nro) + "  " + Trim(end.xCpl) + "  " +
                                      Trim(end.xBairro) + " " + Trim(end.xMun) + "-" + Trim(end.UF)),
                                 C));
    // Without a phone the line holds just the I.E., with no empty label before it.
    if (end.fone.empty())
        FLinhas.push_back("</ce></fn><c>I.E.: " + ie);
    else
        FLinhas.push_back("</ce></fn><c>Fone: <n>" + Dado(FormatarTelefone(end.fone)) + "</n> I.E.: " + ie);
}

void TVIVaNFeDANFeESCPOS::SecaoTitulo() {
    const int C = FPosPrinter->ColunasFonteCondensada();
    FLinhas.push_back("</ce><c><n>" +
                      DividirEmColunas("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", C) +
                      "</n>");
    // The '=' fills the line around the pending-authorization notice. With nothing to warn about
    // the text is empty and no blank line is added.
    const std::string avisos = TextoAvisos('=');
    if (!Trim(avisos).empty()) FLinhas.push_back(avisos);
}

void TVIVaNFeDANFeESCPOS::SecaoItens() {
    const int C = FPosPrinter->ColunasFonteCondensada();
    // Each "|" parts two fields, which JustificarLinha spreads over the C columns.
    FLinhas.push_back("</ae><c>" + JustificarLinha("#|Código|Descrição|Qtde|Un|Valor unit.|Valor total", C));
    for (const TDetCollectionItem& det : FpNFe->Det) {
        const TProd& p = det.Prod;
        const std::string n = InteiroComZeros(p.nItem, 3);
        const std::string codigo = Dado(ManterCodigo(p.cEAN, p.cProd));
        const std::string descricao = Dado(Trim(p.xProd));
        const std::string qtde = FormatQuantidade(p.qCom, false);
        const std::string un = Dado(Trim(p.uCom));
        const std::string unitario = FormatValorUnitario(p.vUnCom);
        const std::string total = Valor(p.vProd);

        if (ImprimeEmUmaLinha) {
            // The description takes what the rest of the line leaves of C.
            const std::string antes = n + " " + codigo + " ";
            const std::string depois = " " + qtde + " " + un + " X " + unitario + " " + total;
            // If C is 56 and the two parts take 18 and 19 characters, the description gets 19.
            // Parts longer than the line give a width of 0, not a negative one.
            const long long resto = static_cast<long long>(TamanhoTexto(antes) + TamanhoTexto(depois));
            const long long largura = std::max(0LL, C - resto);
            FLinhas.push_back("</ae><c>" + antes + CompletarADireita(descricao, largura) + depois);
        } else {
            FLinhas.push_back("</ae><c>" + n + " " + codigo + " " + descricao);
            // Quantity, unit and unit price are padded to 15, 6 and 13, so they line up from item
            // to item; the "|" sets the total apart from them.
            FLinhas.push_back("</ae><c>" +
                              JustificarLinha(CompletarADireita(qtde, 15) + " " + CompletarADireita(un, 6) +
                                                  " X " + CompletarADireita(unitario, 13) + "|" + total,
                                              C));
        }

        if (ImprimeDescAcrescItem) {
            const Currency acrescimo = p.vFrete + p.vSeg + p.vOutro;
            // Exact: quantity times the ten-decimal unit price, rounded only
            // when it is shown.
            const TDecimal10 liquido =
                Multiplicar<TDecimal10>(p.qCom, p.vUnCom) + TDecimal10(acrescimo) - TDecimal10(p.vDesc);
            // For example, 3 units at 2.50 with 1.00 of additions and 0.50 of discount give 7.50 +
            // 1.00 - 0.50 = 8.00.
            const std::string textoLiquido = NumeroComSeparadores(liquido);
            if (p.vDesc > Currency()) {
                std::string linha = "desconto " + CompletarAEsquerda(Valor(p.vDesc, "-,0.00"), 15);
                // The net value appears once, on the item's last adjustment line, so the discount
                // line carries it only when no line of additions follows.
                if (!(acrescimo > Currency())) linha += "|" + textoLiquido;
                FLinhas.push_back("</ae><c>" + JustificarLinha(linha, C));
            }
            if (acrescimo > Currency())
                FLinhas.push_back("</ae><c>" +
                                  JustificarLinha("acréscimo " +
                                                      CompletarAEsquerda(Valor(acrescimo, "+,0.00"), 15) +
                                                      "|" + textoLiquido,
                                                  C));
        }

        // The ";" is replaced after the marking, so the breaks belong to the layout and not to the
        // data: "A;B" prints on two lines.
        if (!det.infAdProd.empty())
            FLinhas.push_back("<c>" + SubstituirTexto(Dado(det.infAdProd, true), ";", kCRLF));
    }
}

void TVIVaNFeDANFeESCPOS::SecaoTotais() {
    const int C = FPosPrinter->ColunasFonteCondensada();
    const TICMSTot& t = FpNFe->Total.ICMSTot;
    const Currency zero;
    const auto linha = [&](const std::string& texto) {
        FLinhas.push_back("<c>" + JustificarLinha(texto, C));
    };
    linha("Qtde. Total de Itens|" + InteiroComZeros(FpNFe->Det.Count(), 3));
    // Products and services together, before any adjustment: 100.00 of products and 20.00 of
    // services show as 120.00.
    linha("Valor Total R$|" + Valor(t.vProd + FpNFe->Total.ISSQNtot.vServ));
    if (t.vDesc > zero) linha("Descontos|" + Valor(t.vDesc, "-,0.00"));
    if (t.vOutro + t.vSeg > zero) linha("Acréscimos|" + Valor(t.vOutro + t.vSeg, "+,0.00"));
    if (t.vFrete > zero) linha("Frete|" + Valor(t.vFrete, "+,0.00"));
    // The amount to pay is read from vNF, not recomputed from the lines above, and is shown only
    // when there is a discount or an addition. Expanded characters are wider, hence half the
    // condensed columns.
    if (t.vDesc > zero || t.vOutro + t.vFrete + t.vSeg > zero)
        FLinhas.push_back("</ae><e>" + JustificarLinha("Valor a Pagar R$|" + Valor(t.vNF), C / 2) + "</e>");
}

void TVIVaNFeDANFeESCPOS::SecaoPagamentos() {
    const int C = FPosPrinter->ColunasFonteCondensada();
    const auto linha = [&](const std::string& texto) {
        FLinhas.push_back("<c>" + JustificarLinha(texto, C));
    };
    linha("FORMA DE PAGAMENTO | VALOR PAGO R$");
    // One line per payment entry, in the note's order; entries of the same kind are not merged.
    for (const TpagCollectionItem& pag : FpNFe->pag)
        linha(FormaPagamentoParaDescricao(pag.tPag) + "|" + Valor(pag.vPag));
    // The change recorded in the note comes first; the component's own vTroco stands in when the
    // note has none above zero. If neither is positive, no line is printed.
    const Currency troco = FpNFe->pag.vTroco > Currency() ? FpNFe->pag.vTroco : vTroco;
    if (troco > Currency()) linha("Troco R$|" + Valor(troco));
}

void TVIVaNFeDANFeESCPOS::SecaoConsultaChave() {
    FLinhas.push_back("</ce><c><n>Consulte pela Chave de Acesso em</n>");
    // The address stored in the note is preferred. Only a blank one needs the linked component,
    // and ExigirVIVaNFe raises when that is absent.
    std::string url = FpNFe->infNFeSupl.urlChave;
    if (Trim(url).empty())
        url =
            ExigirVIVaNFe().GetURLConsultaNFCe(FpNFe->Ide.cUF, FpNFe->Ide.tpAmb, FpNFe->infNFe.ObterVersao());
    FLinhas.push_back("</ce><c>" + Dado(url));
    // The ID starts with letters before the access key, so only its digits are grouped.
    FLinhas.push_back("</ce><c>" + AgruparChaveAcesso(ExtrairDigitos(FpNFe->infNFe.ID)));
}

std::string TVIVaNFeDANFeESCPOS::ConteudoQRCode() const {
    const TNFe& nfe = *FpNFe;
    // The text stored in the note is used unchanged, so the symbol agrees with the XML; the
    // component builds one only when it is blank.
    if (!Trim(nfe.infNFeSupl.qrCode).empty()) return nfe.infNFeSupl.qrCode;
    // A foreign id takes precedence over CNPJCPF, the same order TextoConsumidor follows. With
    // both empty the recipient is passed empty.
    const std::string destinatario =
        !nfe.Dest.idEstrangeiro.empty() ? nfe.Dest.idEstrangeiro : nfe.Dest.CNPJCPF;
    return ExigirVIVaNFe().GetURLQRCode(nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.ID, destinatario, nfe.Ide.dEmi,
                                        nfe.Total.ICMSTot.vNF, nfe.Total.ICMSTot.vICMS,
                                        nfe.signature.DigestValue, nfe.infNFe.ObterVersao());
}

void TVIVaNFeDANFeESCPOS::SecaoConsumidorQRCode(const std::string& QRCode) {
    // Printing side by side needs the option, at least 48 columns and page mode. If one is
    // missing, the blocks go one under another.
    if (QRCodeLateral && FPosPrinter->Colunas() >= 48 && SuportaModoPagina()) {
        FLinhas.push_back(" ");
        // The empty first entry makes the joined text start with a line break, which leaves a
        // blank line above the column and is counted in its height.
        std::vector<std::string> blocos = {"", TextoConsumidor(true), TextoIdentificacao(true)};
        const std::string avisos = TextoAvisos('\0');
        // An empty warning is left out, because joining it would add a line break to the text.
        if (!avisos.empty()) blocos.push_back(avisos);
        const std::string R = Juntar(blocos);
        const int Q = AlturaSimboloQR(QRCode);
        const int altura = std::max(Q, AlturaTextoLinhas(static_cast<int>(DividirLinhas(R).size())));
        // Centres the symbol in the left 270 units, taking Q / 2 as its width. A QR text of 150
        // characters gives Q = 392, so 270 - 196 = 74, P = 37 and the region is 233 wide. From Q =
        // 540 on, P is 0 and not negative.
        const int P = std::max(0, 270 - Q / 2) / 2;
        FLinhas.push_back("<mp>" + TextoRegiaoPagina(P, 0, 270 - P, altura) + TextoQRCode(QRCode, false));
        FLinhas.push_back(TextoRegiaoPagina(270, 0, 325, altura) + R + "</mp>");
        return;
    }
    FLinhas.push_back(TextoConsumidor(false));
    FLinhas.push_back(TextoIdentificacao(false));
    SecaoObsFisco();
    const std::string avisos = TextoAvisos(' ');
    if (!Trim(avisos).empty()) FLinhas.push_back(avisos);
    FLinhas.push_back(TextoQRCode(QRCode, false));
}

void TVIVaNFeDANFeESCPOS::SecaoObsContribuinte() {
    const std::string& texto = FpNFe->InfAdic.infCpl;
    // The order matters: the code page conversion works on the raw text, then the result is
    // marked, and only then does each ";" become a layout break.
    if (!Trim(texto).empty())
        FLinhas.push_back("<c>" + SubstituirTexto(Dado(PelaPaginaAnsi(texto), true), ";", kCRLF));
}

void TVIVaNFeDANFeESCPOS::SecaoObsFisco() {
    const std::string& texto = FpNFe->InfAdic.infAdFisco;
    // Same steps and order as for the taxpayer's notes above.
    if (!Trim(texto).empty())
        FLinhas.push_back("<c>" + SubstituirTexto(Dado(PelaPaginaAnsi(texto), true), ";", kCRLF));
}

void TVIVaNFeDANFeESCPOS::SecaoTributos() {
    if (!ImprimirTributos) return;
    const int C = FPosPrinter->ColunasFonteCondensada();
    const Currency separados = vTribFed + vTribEst + vTribMun;
    // The split needs the option and a sum above zero. Otherwise the total stored in the note is
    // printed, and a total of zero prints nothing.
    if (!TributosSeparadamente || !(separados > Currency())) {
        const Currency& total = FpNFe->Total.ICMSTot.vTotTrib;
        if (total > Currency())
            FLinhas.push_back(
                "<c>" +
                DividirEmColunas("Tributos Totais Incidentes(Lei Federal 12.741/12): R$ " + Valor(total), C));
    } else {
        // The total shown is the sum of the three parts: 1.20 federal, 0.80 state and 0.10
        // municipal give 2.10.
        FLinhas.push_back("<c>" + DividirEmColunas("Tributos Incidentes Lei Federal 12.741/12 - Total R$ " +
                                                       Valor(separados) + " Federal R$ " + Valor(vTribFed) +
                                                       " Estadual R$ " + Valor(vTribEst) + " Municipal R$ " +
                                                       Valor(vTribMun),
                                                   C));
    }
}

void TVIVaNFeDANFeESCPOS::SecaoRodape() {
    if (!Sistema.empty()) FLinhas.push_back("</ce><c>" + Dado(Sistema));
    if (!Site.empty()) FLinhas.push_back("</ce><c>" + Dado(Site));
    // Has to stay the last line of the receipt, since it cuts or feeds the paper.
    FLinhas.push_back(FPosPrinter->CortaPapel ? "</corte_total>" : "</pular_linhas>");
}

// --- blocks ---------------------------------------------------------------

// Fill '\0': the narrow column beside the QR code.
std::string TVIVaNFeDANFeESCPOS::TextoAvisos(char Preenchimento) const {
    const bool lateral = Preenchimento == '\0';
    const int C = FPosPrinter->ColunasFonteCondensada();
    const int N = FPosPrinter->ColunasFonteNormal;
    const int X = FPosPrinter->ColunasFonteExpandida();
    std::vector<std::string> linhas;
    // This warning and the contingency one are independent, so a receipt may carry both, one or
    // neither.
    if (FpNFe->Ide.tpAmb == TpcnTipoAmbiente::taHomologacao)
        linhas.push_back(
            "</ce><c><n>" +
            DividirEmColunas("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", lateral ? C / 2 : C) +
            "</n>");
    // Once the note has a protocol the contingency notice disappears, although tpEmis keeps its
    // value.
    if (FpNFe->Ide.tpEmis != TpcnTipoEmissao::teNormal && Trim(FpNFe->procNFe.nProt).empty()) {
        if (lateral)
            linhas.push_back("</ce></fn><n>" + DividirEmColunas("EMITIDA EM CONTINGÊNCIA", N / 2) + "</n>");
        else
            linhas.push_back("</ce></fn><e><n>" + DividirEmColunas("EMITIDA EM CONTINGÊNCIA", X) +
                             "</n></e>");
        // The narrow column gets the bare text, as '\0' is only a signal and cannot serve as fill.
        if (lateral)
            linhas.push_back("</ce><c><n>Pendente de autorização</n>");
        else
            linhas.push_back(
                "<c><n>" +
                CentralizarTexto("Pendente de autorização", C, static_cast<unsigned char>(Preenchimento)) +
                "</n>");
    }
    return Juntar(linhas);
}

std::string TVIVaNFeDANFeESCPOS::TextoConsumidor(bool Lateral) const {
    const int C = FPosPrinter->ColunasFonteCondensada();
    // Beside the QR code only half of the condensed columns are available.
    const int W = Lateral ? C / 2 : C;
    const TDest& d = FpNFe->Dest;
    const TenderDest& end = d.EnderDest;
    if (d.idEstrangeiro.empty() && d.CNPJCPF.empty()) return "<c>CONSUMIDOR NÃO IDENTIFICADO";

    std::string titulo;
    // Without a foreign id the length decides: up to 11 characters after trimming is a CPF, more
    // is a CNPJ. Punctuation would count, so the number is expected bare.
    if (!d.idEstrangeiro.empty())
        titulo = "CONSUMIDOR - Id. Estrangeiro " + Dado(d.idEstrangeiro);
    else if (TamanhoTexto(Trim(d.CNPJCPF)) <= 11)
        titulo = "CONSUMIDOR - CPF " + Dado(FormatarCPFTexto(d.CNPJCPF));
    else
        titulo = "CONSUMIDOR - CNPJ " + Dado(FormatarCNPJTexto(d.CNPJCPF));
    std::vector<std::string> linhas = {"</ce><c><n>" + DividirEmColunas(titulo, W) + "</n> ",
                                       DividirEmColunas(Dado(Trim(d.xNome)), W)};
    const std::string logradouro = Trim(end.xLgr);
    // The house number is dropped when there is no street to go with it. If every part is blank,
    // the trimmed result is empty and gets no line.
    const std::string endereco =
        Trim(logradouro + " " + (logradouro.empty() ? "" : Trim(end.nro)) + " " + Trim(end.xCpl) + " " +
             Trim(end.xBairro) + " " + Trim(end.xMun) + " " + Trim(end.UF));
    if (!endereco.empty()) linhas.push_back("<c>" + DividirEmColunas(Dado(endereco), W));
    return Juntar(linhas);
}

std::string TVIVaNFeDANFeESCPOS::TextoIdentificacao(bool Lateral) const {
    const int C = FPosPrinter->ColunasFonteCondensada();
    const int W = Lateral ? C / 2 : C;
    // The composer's "|": a line break beside the QR code, a blank below it.
    const std::string sep = Lateral ? kCRLF : " ";
    const TIde& ide = FpNFe->Ide;
    const std::string protocolo = Trim(FpNFe->procNFe.nProt);

    // The </n> closes the bold opened where r is started below, so the "Via" text after it prints
    // in normal weight.
    std::string texto1 = "NFC-e nº " + InteiroComZeros(ide.nNF, 9) + " Série " +
                         InteiroComZeros(ide.serie, 3) + sep + DataHora(ide.dEmi) + "</n>";
    // Which copy this is gets printed only while the note has no protocol.
    if (protocolo.empty()) texto1 += sep + (ViaConsumidor ? "Via Consumidor" : "Via Empresa");
    std::string r = "</ce><c><n>" + DividirEmColunas(texto1, W) + kCRLF;
    // An offline emission without a protocol skips this block. The date has its own test because
    // it may be empty even when the block is printed.
    if (ide.tpEmis != TpcnTipoEmissao::teOffLine || !protocolo.empty()) {
        r += "<c><n>Protocolo de Autorização:</n>" + sep + Dado(protocolo) + kCRLF;
        if (!FpNFe->procNFe.dhRecbto.Vazio())
            r += "<c><n>Data de Autorização</n>" + sep + DataHora(FpNFe->procNFe.dhRecbto) + kCRLF;
    }
    return r + "</fn>";
}

std::string TVIVaNFeDANFeESCPOS::TextoQRCode(const std::string& QRCode, bool Cancelamento) const {
    std::vector<std::string> linhas;
    if (Cancelamento) {
        linhas.push_back("</fn></linha_simples>");
        linhas.push_back("</ce>Consulta via leitor de QR Code");
    }
    // The configured module width is capped at 4: a setting of 6 prints as 4, while 3 stays 3. The
    // setting tags stand before <qrcode> so that they are read before the symbol.
    const int modulo = std::min(FPosPrinter->ConfigQRCode.LarguraModulo(), 4);
    linhas.push_back("<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode_largura>" +
                     std::to_string(modulo) + "</qrcode_largura><qrcode>" + Dado(QRCode) + "</qrcode>");
    if (Cancelamento) {
        const TProcNFe& proc = FpNFe->procNFe;
        linhas.push_back("<c>Protocolo de Autorização");
        // An empty receipt date leaves only the protocol instead of printing a meaningless date.
        linhas.push_back("<c>" + Dado(Trim(proc.nProt)) + " " +
                         (proc.dhRecbto.Vazio() ? "" : DataHora(proc.dhRecbto)) + "</fn>");
        linhas.push_back("</linha_simples>");
    }
    return Juntar(linhas);
}

// Height before width, as the printer reads the region.
std::string TVIVaNFeDANFeESCPOS::TextoRegiaoPagina(int Esquerda, int Topo, int Largura, int Altura) const {
    // The sizes and the spacing come first and </mp_configurar> closes the group.
    return "<mp_esquerda>" + std::to_string(Esquerda) + "</mp_esquerda><mp_topo>" + std::to_string(Topo) +
           "</mp_topo><mp_altura>" + std::to_string(Altura) + "</mp_altura><mp_largura>" +
           std::to_string(Largura) + "</mp_largura><mp_espaco>" +
           std::to_string(FPosPrinter->EspacoEntreLinhas) + "</mp_espaco></mp_configurar>";
}

int TVIVaNFeDANFeESCPOS::AlturaTextoLinhas(int Linhas) const {
    // Expects the count of lines after wrapping, which callers get from DividirLinhas. With a
    // spacing of 30, 12 lines give 12 * 32 = 384.
    return Linhas * (FPosPrinter->EspacoEntreLinhas + 2);
}

int TVIVaNFeDANFeESCPOS::AlturaSimboloQR(const std::string& AQRCode) {
    // Modules of the symbol by the length of its text.
    static const std::pair<std::size_t, int> kModulos[] = {
        {19, 21},  {37, 25},  {60, 29},  {89, 33},  {121, 37}, {153, 41}, {177, 45}, {220, 49},
        {261, 53}, {310, 57}, {365, 61}, {418, 65}, {482, 69}, {527, 73}, {599, 77}};
    // The limits ascend, so the first one not below the length gives the smallest entry that fits:
    // 150 characters stop at 153, with 41 modules and a height of (41 + 8) * 8 = 392. New entries
    // must keep this order.
    const std::size_t tamanho = TamanhoTexto(AQRCode);
    for (const auto& [ate, modulos] : kModulos)
        if (tamanho <= ate) return (modulos + 8) * 8;
    // Reached above 599 characters. Only the layout beside the text measures the symbol, and it
    // does so before Enviar, so no receipt text has been sent when this raises.
    throw EVIVaNFeException("QRCode muito grande");
}

// --- the event receipt ------------------------------------------------------

void TVIVaNFeDANFeESCPOS::SecaoEvento(const TInfEvento& Evento, const TRetInfEvento& Retorno) {
    const TNFe& nfe = *FpNFe;
    // Pads each label to 11 so that the values start in one column: "Evento:" gets 4 blanks.
    const auto rotulo = [](const char* r) { return CompletarADireita(r, 11); };
    FLinhas.push_back("</fn></ce><n>Nota Fiscal para Consumidor Final</n>");
    FLinhas.push_back("Número: " + InteiroComZeros(nfe.Ide.nNF, 9) +
                      " Série: " + InteiroComZeros(nfe.Ide.serie, 3));
    FLinhas.push_back("Emissão: " + DataHora(nfe.Ide.dEmi) + "</n>");
    if (nfe.Total.ICMSTot.vNF > Currency())
        FLinhas.push_back("Valor Documento: R$ " + Valor(nfe.Total.ICMSTot.vNF) + "</n>");
    FLinhas.push_back(" ");
    FLinhas.push_back("<c>CHAVE ACESSO");
    FLinhas.push_back(AgruparChaveAcesso(ExtrairDigitos(nfe.infNFe.ID)));
    FLinhas.push_back("</linha_simples>");
    FLinhas.push_back("</fn><n>EVENTO</n>");
    FLinhas.push_back("</fn></ae>" + rotulo("Evento:") + Dado(Evento.TipoEvento()));
    FLinhas.push_back(rotulo("Descrição:") + Dado(Evento.DescEvento()));
    FLinhas.push_back(rotulo("Orgão:") + std::to_string(Evento.cOrgao()));
    // The environment is taken from the answer, like the status, protocol and registration time
    // below; the other labelled fields come from the event itself.
    FLinhas.push_back(rotulo("Ambiente:") + (Retorno.tpAmb == TpcnTipoAmbiente::taHomologacao
                                                 ? "HOMOLOGAÇÃO - SEM VALOR FISCAL"
                                                 : "PRODUCAO"));
    FLinhas.push_back(rotulo("Emissão:") + DataHora(Evento.dhEvento));
    FLinhas.push_back(rotulo("Sequencia:") + std::to_string(Evento.nSeqEvento));
    FLinhas.push_back(rotulo("Versão:") + Dado(Evento.versaoEvento));
    FLinhas.push_back(rotulo("Status:") + Dado(Retorno.xMotivo));
    FLinhas.push_back(rotulo("Protocolo:") + Dado(Retorno.nProt));
    FLinhas.push_back(rotulo("Registro:") + DataHora(Retorno.dhRegEvento));
    FLinhas.push_back("</linha_simples>");
}

void TVIVaNFeDANFeESCPOS::SecaoJustificativa(const TInfEvento& Evento) {
    // A justification takes precedence over a correction text. An event with neither adds nothing,
    // not even the separating line.
    if (!Evento.detEvento.xJust.empty()) {
        FLinhas.push_back("</linha_simples>");
        FLinhas.push_back("</fn></ce><n>JUSTIFICATIVA</n>");
        FLinhas.push_back("</fn></ae>" + Dado(Evento.detEvento.xJust));
    } else if (!Evento.detEvento.xCorrecao.empty()) {
        FLinhas.push_back("</linha_simples>");
        FLinhas.push_back("</fn></ce><n>CORREÇÃO</n>");
        FLinhas.push_back("</fn></ae>" + Dado(Evento.detEvento.xCorrecao));
    }
}

}  // namespace pdv
