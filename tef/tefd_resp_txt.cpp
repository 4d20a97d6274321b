/*
 * Maps the lines of a transaction manager's response file onto the response properties and decides
 * from the status whether the transaction was approved. The base class's LeArquivo clears the
 * object, loads Conteudo and calls ConteudoToProperty, which assigns the lines one by one in
 * content order. Receipt lines are routed by flags that earlier lines have set, so their order
 * matters. Instalments and the operation type are settled after the loop, once the count and
 * transaction type are known. ObterTransacaoAprovada relies on StatusTransacao, so it gives a
 * meaningful answer only after the mapping.
 */
#include "tef/tefd_resp_txt.h"

#include <algorithm>

#include "platform/texto.h"

namespace pdv {

namespace {

// A receipt line loses one enclosing pair of double quotes, each side alone.
std::string LinhaComprovante(const std::string& ansi) {
    std::string s = ansi;
    // The emptiness is tested again for the second quote because a line that is a single quote is
    // already empty after the first removal.
    if (!s.empty() && s.front() == '"') s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
    return Win1252ParaUtf8(s);
}

// The instalment fields' sequence has three digits: no more can be read.
constexpr int kMaxParcelas = 999;

}  // namespace

// Approved means "P1" in either case, or a number equal to zero: "0", "000" and "-0" pass, "01"
// does not. One leading sign is dropped, and a lone sign is refused because no digit remains. A
// blank status, as when the file has no 009 line, counts as not approved.
bool TVIVaTEFDRespTXT::ObterTransacaoAprovada() {
    const std::string status = Trim(StatusTransacao);
    if (status.empty()) return false;
    if (IgualSemCaixa(status, "P1")) return true;
    std::string_view d = status;
    if (d.front() == '+' || d.front() == '-') d.remove_prefix(1);
    return !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c == '0'; });
}

void TVIVaTEFDRespTXT::ConteudoToProperty() {
    // Must start from zero, because 022 and 023 each add their part to it; a value left from an
    // earlier run would be added in as well.
    DataHoraTransacaoComprovante = TDateTime();
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    // These record which receipt forms the lines so far have announced. A copy of its own, under
    // 710, 712 or 714, takes precedence over the common receipt of 028 and 029, whose lines then
    // no longer go to that copy.
    bool viaReduzida = false, viaCliente = false, viaEstabelecimento = false, viasSeparadas = false;
    bool temParcelas = false;

    for (int i = 0; i < Conteudo.Count(); ++i) {
        // The loop works on the content's own lines by reference, so it makes no LeInformacao
        // lookup inside, which could replace the shared line; the lookups by kind wait until the
        // loop is over.
        TVIVaTEFDLinha& linha = Conteudo.GetLinha(i);
        const int id = linha.Identificacao();
        const int seq = linha.Sequencia();
        const TVIVaInformacao& info = linha.Informacao();
        const std::string texto = Win1252ParaUtf8(info.AsString());
        switch (id) {
            case 0:
                Header = texto;
                break;
            case 1:
                ID = info.AsInteger();
                break;
            case 2:
                DocumentoVinculado = texto;
                break;
            case 3:
                // Assigned here, while 899-103 adds to it: 100.00 in 003 followed by 20.00 in
                // 899-103 gives 120.00. The 899 line has to come after this one, or its amount is
                // overwritten.
                ValorTotal = info.AsValor();
                break;
            case 4:
                Moeda = info.AsInteger();
                break;
            case 5:
                CMC7 = texto;
                break;
            case 6: {
                const std::string& v = info.AsString();
                // Only the first byte is kept, and a blank value gives a space. A byte from 0x80
                // up becomes a question mark, since alone it would not be valid UTF-8 text.
                TipoPessoa = v.empty() ? ' ' : (static_cast<unsigned char>(v[0]) < 0x80 ? v[0] : '?');
                break;
            }
            case 7:
                DocumentoPessoa = texto;
                break;
            case 8:
                DataCheque = info.AsDate();
                break;
            case 9:
                StatusTransacao = texto;
                break;
            case 10:
                // The occurrence selects the field: 0 the network, 4 the Bin, 5 the card's last
                // digits; others are ignored. The Bin may also come under 136, and the later line
                // wins.
                if (seq == 0)
                    Rede = texto;
                else if (seq == 4)
                    Bin = texto;
                else if (seq == 5)
                    NFCeSAT.UltimosQuatroDigitos = texto;
                break;
            case 11:
                TipoTransacao = info.AsInteger();
                break;
            case 12:
                NSU = texto;
                break;
            case 13:
                CodigoAutorizacaoTransacao = texto;
                break;
            case 14:
                NumeroLoteTransacao = info.AsInteger();
                break;
            case 15:
                DataHoraTransacaoHost = info.AsTimeStamp();
                break;
            case 16:
                DataHoraTransacaoLocal = info.AsTimeStamp();
                break;
            case 17:
                TipoParcelamento = info.AsInteger();
                // 0 means financed by the shop and 1 by the administrator. Transaction type 40
                // overrides this after the loop.
                ParceladoPor = TipoParcelamento == 0   ? TVIVaTEFDRespParceladoPor::parcLoja
                               : TipoParcelamento == 1 ? TVIVaTEFDRespParceladoPor::parcADM
                                                       : TVIVaTEFDRespParceladoPor::parcNenhum;
                break;
            case 18:
                QtdParcelas = info.AsInteger();
                break;
            case 19:
                // Merely notes that due dates exist. The instalments are built after the loop,
                // when the count from 018 is known wherever it stood in the file.
                temParcelas = true;
                break;
            case 22:
                // Date and time come in separate lines, 022 and 023; adding their milliseconds
                // makes one moment whichever comes first.
                DataHoraTransacaoComprovante = TDateTime::DeMilissegundos(
                    DataHoraTransacaoComprovante.Milissegundos() + info.AsDate().Milissegundos());
                break;
            case 23:
                DataHoraTransacaoComprovante = TDateTime::DeMilissegundos(
                    DataHoraTransacaoComprovante.Milissegundos() + info.AsTime().Milissegundos());
                break;
            case 24:
                DataPreDatado = info.AsDate();
                break;
            case 25:
                NSUTransacaoCancelada = texto;
                break;
            case 26:
                DataHoraTransacaoCancelada = info.AsTimeStamp();
                break;
            case 27:
                Finalizacao = texto;
                break;
            case 28:
                // Occurrence 1 announces two receipts numbered in one run of 029 lines, its value
                // being the length of the first. Any other occurrence announces one receipt for
                // both copies, and there a copy that already has its own lines is left untouched.
                if (seq == 1) {
                    viasSeparadas = true;
                    ImagemComprovante1aVia.clear();
                    ImagemComprovante2aVia.clear();
                    QtdLinhasComprovante = info.AsInteger();
                } else {
                    if (!viaReduzida && !viaCliente) {
                        ImagemComprovante1aVia.clear();
                        QtdLinhasComprovante = info.AsInteger();
                    }
                    if (!viaEstabelecimento) ImagemComprovante2aVia.clear();
                }
                break;
            case 29:
                if (viasSeparadas) {
                    (seq <= QtdLinhasComprovante ? ImagemComprovante1aVia : ImagemComprovante2aVia)
                        .push_back(LinhaComprovante(info.AsString()));
                } else {
                    // In the common form the same line goes to both copies, except to one that has
                    // its own text.
                    if (!viaReduzida && !viaCliente)
                        ImagemComprovante1aVia.push_back(LinhaComprovante(info.AsString()));
                    if (!viaEstabelecimento)
                        ImagemComprovante2aVia.push_back(LinhaComprovante(info.AsString()));
                }
                break;
            case 30:
                TextoEspecialOperador = texto;
                break;
            case 31:
                TextoEspecialCliente = texto;
                break;
            case 32:
                Autenticacao = texto;
                break;
            case 33:
                Banco = texto;
                break;
            case 34:
                Agencia = texto;
                break;
            case 35:
                AgenciaDC = texto;
                break;
            case 36:
                Conta = texto;
                break;
            case 37:
                ContaDC = texto;
                break;
            case 38:
                Cheque = texto;
                break;
            case 39:
                ChequeDC = texto;
                break;
            case 40:
                NomeAdministradora = texto;
                break;
            case 131:
                Instituicao = texto;
                break;
            case 132:
                CodigoBandeiraPadrao = texto;
                break;
            case 136:
                Bin = texto;
                break;
            case 300:
                if (seq == 1)
                    NFCeSAT.DataExpiracao = texto;
                else if (seq == 2)
                    NFCeSAT.DonoCartao = texto;
                break;
            case 600:
                NFCeSAT.CNPJCredenciadora = texto;
                break;
            case 601:
                NFCeSAT.Bandeira = texto;
                break;
            case 602:
                NFCeSAT.Autorizacao = texto;
                break;
            case 603:
                NFCeSAT.CodCredenciadora = texto;
                break;
            case 707:
                ValorOriginal = info.AsValor();
                break;
            case 708:
                Saque = info.AsValor();
                break;
            case 709:
                Desconto = info.AsValor();
                break;
            case 710:
                // The reduced customer copy is used only when ViaClienteReduzida asks for it and
                // the announced number of lines is above zero. Clearing the image drops common
                // lines already collected, so this copy also wins when 028 and 029 came first.
                // ViaClienteReduzida must be set before the content is read.
                if (info.AsInteger() > 0 && ViaClienteReduzida) {
                    viaReduzida = true;
                    ImagemComprovante1aVia.clear();
                    QtdLinhasComprovante = info.AsInteger();
                }
                break;
            case 711:
                if (viaReduzida) ImagemComprovante1aVia.push_back(LinhaComprovante(info.AsString()));
                break;
            case 712:
                // The full customer copy has the opposite condition to 710, so at most one of the
                // two is taken in a run, and the 711 or 713 lines of the other are skipped.
                if (info.AsInteger() > 0 && !ViaClienteReduzida) {
                    viaCliente = true;
                    ImagemComprovante1aVia.clear();
                    QtdLinhasComprovante = info.AsInteger();
                }
                break;
            case 713:
                if (viaCliente) ImagemComprovante1aVia.push_back(LinhaComprovante(info.AsString()));
                break;
            case 714:
                // QtdLinhasComprovante is left alone here, since it counts the customer copy's
                // lines.
                if (info.AsInteger() > 0) {
                    viaEstabelecimento = true;
                    ImagemComprovante2aVia.clear();
                }
                break;
            case 715:
                if (viaEstabelecimento) ImagemComprovante2aVia.push_back(LinhaComprovante(info.AsString()));
                break;
            case 899:
                switch (seq) {
                    case 1:
                        // Read without regard to case; any text other than "S" means not sent.
                        FCNFEnviado = MaiusculasPt(texto) == "S";
                        break;
                    case 2:
                        FIndiceFPG_ECF = texto;
                        break;
                    case 3:
                        FOrdemPagamento = info.AsInteger();
                        break;
                    case 103:
                        ValorTotal += info.AsValor();
                        break;
                    case 500:
                        IdPagamento = info.AsInteger();
                        break;
                    case 501:
                        IdRespostaFiscal = info.AsInteger();
                        break;
                    case 502:
                        SerialPOS = texto;
                        break;
                    case 503:
                        Estabelecimento = texto;
                        break;
                    default:
                        break;
                }
                break;
            case 999:
                Trailer = texto;
                break;
            default:
                break;
        }
    }

    Parcelas.Clear();
    if (temParcelas) {
        // A larger count is cut to 999, and a count of zero or less gives no instalments.
        // Instalment p takes its due date, value and NSU from occurrence p of 019, 020 and 021.
        const int n = std::min(QtdParcelas, kMaxParcelas);
        for (int p = 1; p <= n; ++p) {
            TVIVaTEFDRespParcela& parcela = Parcelas.Add();
            parcela.VencimentoParcela = Conteudo.LeInformacao(19, p).AsDate();
            parcela.ValorParcela = Conteudo.LeInformacao(20, p).AsValor();
            parcela.NSUParcela = Win1252ParaUtf8(Conteudo.LeInformacao(21, p).AsString());
        }
    }

    // Types 20 to 25 and 40 are debit, 10 to 12 credit; for the rest both flags are false. This
    // waits for the end of the loop because it needs the final TipoTransacao.
    Debito = (TipoTransacao >= 20 && TipoTransacao <= 25) || TipoTransacao == 40;
    Credito = TipoTransacao >= 10 && TipoTransacao <= 12;
    switch (TipoTransacao) {
        case 10:
        case 20:
        case 23:
            TipoOperacao = TVIVaTEFDRespTipoOperacao::opAvista;
            break;
        case 11:
        case 12:
        case 22:
            TipoOperacao = TVIVaTEFDRespTipoOperacao::opParcelado;
            break;
        case 21:
        case 24:
        case 25:
            TipoOperacao = TVIVaTEFDRespTipoOperacao::opPreDatado;
            // Taken again from occurrence 0 by name, so for these types it prevails over a 024
            // line with another occurrence that the loop may have read last.
            DataPreDatado = Conteudo.LeInformacao(24, 0).AsDate();
            break;
        case 40:
            TipoOperacao = TVIVaTEFDRespTipoOperacao::opParcelado;
            // Type 40 is an instalment plan carried by the administrator whatever 017 said, and
            // being set after the loop it replaces that choice.
            ParceladoPor = TVIVaTEFDRespParceladoPor::parcADM;
            break;
        default:
            TipoOperacao = TVIVaTEFDRespTipoOperacao::opOutras;
            break;
    }
}

}  // namespace pdv
