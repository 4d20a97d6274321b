/*
 * Turns the data items handed over by a card library or terminal driver into the response
 * properties, and stores them as text lines. GravaInformacao escapes a value and files it in
 * Conteudo under its kind and occurrence. ConteudoToProperty later walks a copy of those lines,
 * decodes each value and assigns it, trying the shared readers LerComum and Ler899 around each
 * class's own switch. The total is built up from several lines, so both mappings start by zeroing
 * it. The instalments come last, because they depend on the count, and in the interactive class
 * also on the total, NSU and host time, gathered by the loop.
 */
#include "tef/tefd_resp_clisitef.h"

#include <algorithm>
#include <cstdio>

#include "platform/fixed.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit, which DesescaparBytesTEF
// takes as "not an escape".
int ValorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A value of the content as UTF-8 text.
std::string Texto(const TVIVaInformacao& info) {
    // The escapes must be undone first: they stand for Windows-1252 bytes, and the conversion to
    // UTF-8 needs those bytes, not their written form.
    return Win1252ParaUtf8(DesescaparBytesTEF(info.AsString()));
}

// The lines of a receipt text; a final line break adds no empty line.
std::vector<std::string> Linhas(const std::string& texto) {
    std::vector<std::string> linhas;
    if (texto.empty()) return linhas;
    std::string atual;
    for (size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '\r' || c == '\n') {
            linhas.push_back(atual);
            atual.clear();
            // A CR LF pair counts as one break, so its LF is skipped; otherwise an empty line
            // would follow each printed line. A lone CR or a lone LF also ends a line, and
            // "A\r\n\r\nB" gives "A", an empty line and "B".
            if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
        } else {
            atual += c;
        }
    }
    if (!atual.empty()) linhas.push_back(atual);
    return linhas;
}

// GravaInformacao numbers the values of these kinds from 1; any other kind has the single
// occurrence 0. 607 carries a bill's number, and its neighbours carry that bill's fields.
bool Repetido(int id) {
    return id == 141 || id == 142 || (id >= 600 && id <= 607) || (id >= 611 && id <= 624);
}

// The content's line, copied before the next lookup replaces the shared one.
struct TLinhaLida {
    int id;
    int seq;
    TVIVaInformacao info;
};

// The mappings loop over this copy because they call Conteudo.LeInformacao on the way, as for a
// bill payment, and the kind, occurrence and value in hand must not change under them.
std::vector<TLinhaLida> LerLinhas(TVIVaTEFDArquivo& conteudo) {
    std::vector<TLinhaLida> r;
    for (int i = 0; i < conteudo.Count(); ++i) {
        TVIVaTEFDLinha& l = conteudo.GetLinha(i);
        r.push_back({l.Identificacao(), l.Sequencia(), l.Informacao()});
    }
    return r;
}

void LerCheque(TVIVaTEFDResp& r, const std::string& cmc7) {
    r.CMC7 = cmc7;
    // The cheque number is cut out of the CMC7 text: six characters from position 21, counted from
    // 1.
    r.Cheque = CopiarTexto(cmc7, 21, 6);
}

// The fields both library responses read alike; false for the others.
bool LerComum(TVIVaTEFDResp& r, const TLinhaLida& l, const std::string& texto) {
    switch (l.id) {
        case 101:
            r.ModalidadePagtoExtenso = texto;
            return true;
        case 102:
            r.ModalidadePagtoDescrita = texto;
            return true;
        case 120:
            r.Autenticacao = texto;
            return true;
        case 130:
            r.Saque = l.info.AsValor();
            // A withdrawal is part of what was charged, so it is added to the total. This is a
            // running sum, which is why the caller must zero ValorTotal before the loop.
            r.ValorTotal += r.Saque;
            return true;
        case 131:
            r.Instituicao = texto;
            return true;
        case 133:
            r.CodigoAutorizacaoTransacao = l.info.AsString();
            return true;
        case 501:
            r.TipoPessoa = l.info.AsInteger() == 0 ? 'J' : 'F';
            return true;
        case 502:
            r.DocumentoPessoa = texto;
            return true;
        case 505:
            // The interactive response also fills this count from 511; when both kinds are
            // present, the later line in the content wins.
            r.QtdParcelas = l.info.AsInteger();
            return true;
        case 506:
            r.DataPreDatado = l.info.AsDate();
            return true;
        case 527:
            r.DataVencimento = l.info.AsDate();
            return true;
        case 613:
            LerCheque(r, texto);
            return true;
        case 626:
            r.Banco = texto;
            return true;
        case 627:
            r.Agencia = texto;
            return true;
        case 628:
            r.AgenciaDC = texto;
            return true;
        case 629:
            r.Conta = texto;
            return true;
        case 630:
            r.ContaDC = texto;
            return true;
        default:
            return false;
    }
}

// 899 by occurrence; false for the occurrences the client reads itself.
bool Ler899(TVIVaTEFDResp& r, const TLinhaLida& l, const std::string& texto, bool& cnf, std::string& indice,
            int& ordem) {
    // The flag, index and order come in as references because they are protected members of the
    // response, which this free function cannot reach itself. Occurrences 1 to 3 are the ones the
    // base class setters record.
    switch (l.seq) {
        case 1:
            cnf = MaiusculasPt(texto) == "S";
            return true;
        case 2:
            indice = texto;
            return true;
        case 3:
            ordem = l.info.AsInteger();
            return true;
        case 100:
            r.Header = texto;
            return true;
        case 101:
            r.ID = l.info.AsInteger();
            return true;
        case 102:
            r.DocumentoVinculado = texto;
            return true;
        case 103:
            // Added, not assigned, so that this amount, a withdrawal and a discount may come in
            // any order: 100.00 here, 20.00 under 130 and a discount of 5.00 end as 115.00.
            r.ValorTotal += l.info.AsValor();
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string EscaparBytesTEF(const std::string& dados) {
    std::string r;
    r.reserve(dados.size());
    for (unsigned char c : dados) {
        // The unsigned loop variable matters: with a signed char, bytes from 128 up would be
        // negative and the upper test would miss them. A line feed becomes "\x0A", which keeps a
        // value with line breaks on one content line; byte 127 stays as it is. The buffer holds
        // the four characters and the terminating null.
        if (c < 32 || c > 127) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            r += hex;
        } else {
            r += static_cast<char>(c);
        }
    }
    return r;
}

std::string DesescaparBytesTEF(const std::string& dados) {
    std::string r;
    r.reserve(dados.size());
    for (size_t i = 0; i < dados.size(); ++i) {
        // An escape needs four characters, so one at the very end of the text still passes: in
        // "\x0A" the index is 0 and 0 + 3 is below 4. When either digit is not hexadecimal, as in
        // "\x4G", the backslash is copied as plain text and the scan goes on with the next
        // character.
        if (dados[i] == '\\' && i + 3 < dados.size() && dados[i + 1] == 'x') {
            const int a = ValorHex(dados[i + 2]), b = ValorHex(dados[i + 3]);
            if (a >= 0 && b >= 0) {
                r += static_cast<char>(a * 16 + b);
                i += 3;
                continue;
            }
        }
        r += dados[i];
    }
    return r;
}

TDateTime LerCarimboTEF(const std::string& dados) {
    // Separators are dropped first, so punctuated and bare stamps read alike, and digits after the
    // fourteenth are ignored. The length check also keeps substr and stoi from throwing, since
    // each piece is then two or four digits. An impossible month or hour gives the zero date.
    const std::string d = ExtrairDigitos(dados);
    if (d.size() < 14) return TDateTime();
    auto n = [&](size_t pos, size_t tam) { return std::stoi(d.substr(pos, tam)); };
    return TryEncodeDateTime(n(0, 4), n(4, 2), n(6, 2), n(8, 2), n(10, 2), n(12, 2)).value_or(TDateTime());
}

// ---- the interactive library's response ----

bool TVIVaTEFDRespCliSiTef::TipoLido(int id) {
    // Kept by hand beside the mapping: a kind newly read by LerComum, the switch below or the
    // instalment part has to be added here too. 508, 524 and 525 are read in the instalment part
    // alone.
    static const int kTipos[] = {29,  100, 101, 102, 105, 120,  121,  122,  123, 130, 131, 132, 133,
                                 134, 136, 139, 140, 156, 501,  502,  504,  505, 506, 508, 511, 515,
                                 516, 524, 525, 527, 589, 590,  591,  592,  600, 601, 602, 603, 604,
                                 605, 607, 609, 610, 611, 612,  613,  623,  624, 626, 627, 628, 629,
                                 630, 950, 951, 952, 953, 1002, 1003, 1190, 4029};
    return std::find(std::begin(kTipos), std::end(kTipos), id) != std::end(kTipos);
}

void TVIVaTEFDRespCliSiTef::GravaInformacao(int Identificacao, const std::string& Informacao) {
    int seq = 0;
    if (Repetido(Identificacao)) {
        // Looks for the first occurrence whose value is blank: with 601-001 and 601-002 filled,
        // the next 601 goes to 601-003. The search stops at 999, the last number a three-digit
        // sequence can hold, and a value arriving after that replaces the one stored there.
        seq = 1;
        while (seq < 999 && !Trim(Conteudo.LeInformacao(Identificacao, seq).AsString()).empty()) ++seq;
    }
    Conteudo.GravaInformacao(Identificacao, seq, EscaparBytesTEF(Informacao));
}

void TVIVaTEFDRespCliSiTef::ConteudoToProperty() {
    // The loop adds to and subtracts from the total, so a second run over the same content would
    // count the amounts twice without this reset. The flags are cleared because the switch sets
    // Debito and Credito to true but never back to false.
    ValorTotal = Currency();
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    Debito = Credito = Digitado = false;

    for (const TLinhaLida& l : LerLinhas(Conteudo)) {
        const std::string texto = Texto(l.info);
        if (LerComum(*this, l, texto)) continue;
        switch (l.id) {
            case 29:
                Digitado = texto == "True";
                break;
            case 100: {
                ModalidadePagto = texto;
                // The first two characters tell debit from credit and the next two the form of
                // payment. "0203" gives Credito, opParcelado and parcADM; "0100" gives Debito and
                // opAvista. Another first pair leaves both flags false, and another second pair
                // gives opOutras.
                const std::string d12 = CopiarTexto(texto, 1, 2), d34 = CopiarTexto(texto, 3, 2);
                if (d12 == "01") Debito = true;
                if (d12 == "02") Credito = true;
                if (d34 == "00") {
                    TipoOperacao = TVIVaTEFDRespTipoOperacao::opAvista;
                } else if (d34 == "01") {
                    TipoOperacao = TVIVaTEFDRespTipoOperacao::opPreDatado;
                } else if (d34 == "02" || d34 == "03") {
                    TipoOperacao = TVIVaTEFDRespTipoOperacao::opParcelado;
                    ParceladoPor = d34 == "02" ? TVIVaTEFDRespParceladoPor::parcLoja
                                               : TVIVaTEFDRespParceladoPor::parcADM;
                } else {
                    TipoOperacao = TVIVaTEFDRespTipoOperacao::opOutras;
                }
                break;
            }
            case 105:
                // One stamp serves all three times. The host time is also the base of the due
                // dates worked out for instalments that have none.
                DataHoraTransacaoComprovante = DataHoraTransacaoHost = DataHoraTransacaoLocal =
                    LerCarimboTEF(l.info.AsString());
                break;
            case 121:
                ImagemComprovante1aVia = Linhas(SubstituirTexto(texto, "\n", "\r\n"));
                break;
            case 122:
                ImagemComprovante2aVia = Linhas(SubstituirTexto(texto, "\n", "\r\n"));
                break;
            case 123:
                TipoTransacao = l.info.AsInteger();
                break;
            case 132:
                CodigoBandeiraPadrao = texto;
                break;
            case 134:
                NSU = texto;
                break;
            case 136:
                Bin = l.info.AsString();
                break;
            case 139:
                ValorEntradaCDC = l.info.AsValor();
                break;
            case 140:
                // Only occurrence 0 is the down payment's date; occurrences from 1 up are read
                // below as the instalments' due dates.
                if (l.seq == 0) DataEntradaCDC = l.info.AsDate();
                break;
            case 156:
                Rede = texto;
                break;
            case 504:
                TaxaServico = l.info.AsValor();
                break;
            case 511:
                QtdParcelas = l.info.AsInteger();
                break;
            case 515:
                DataHoraTransacaoCancelada = l.info.AsDate();
                break;
            case 516:
                NSUTransacaoCancelada = texto;
                break;
            case 589:
                CodigoOperadoraCelular = texto;
                break;
            case 590:
                NomeOperadoraCelular = texto;
                break;
            case 591:
                ValorRecargaCelular = l.info.AsValor();
                break;
            case 592:
                NumeroRecargaCelular = texto;
                break;
            case 607: {
                // The value of 607 is the bill's number, and it picks the occurrence of the other
                // kinds: 2 reads 600-002, 601-002 and so on into one entry. Number 1 starts the
                // list afresh, so mapping the content again does not append the same bills twice.
                // The bill's fields must therefore be stored under the same occurrence as its
                // number.
                const int n = l.info.AsInteger();
                if (n == 1) CorrespBancarios.Clear();
                TVIVaTEFDRespCB& cb = CorrespBancarios.Add();
                cb.DataVencimento = Conteudo.LeInformacao(600, n).AsDate();
                cb.ValorPago = Conteudo.LeInformacao(601, n).AsValor();
                cb.ValorOriginal = Conteudo.LeInformacao(602, n).AsValor();
                cb.Acrescimo = Conteudo.LeInformacao(603, n).AsValor();
                cb.Desconto = Conteudo.LeInformacao(604, n).AsValor();
                cb.DataPagamento = Conteudo.LeInformacao(605, n).AsDate();
                cb.NSUTransacaoCB = Texto(Conteudo.LeInformacao(611, n));
                cb.TipoDocumento = Conteudo.LeInformacao(612, n).AsInteger();
                cb.NSUCancelamento = Texto(Conteudo.LeInformacao(623, n));
                cb.Documento = Texto(Conteudo.LeInformacao(624, n));
                break;
            }
            case 609:
                CorrespBancarios.TotalTitulos = l.info.AsValor();
                break;
            case 610:
                CorrespBancarios.TotalTitulosNaoPago = l.info.AsValor();
                break;
            case 899:
                if (!Ler899(*this, l, texto, FCNFEnviado, FIndiceFPG_ECF, FOrdemPagamento)) {
                    // Ler899 has turned these occurrences down, so they are handled here; the
                    // terminal driver's response gives its own meaning to others.
                    if (l.seq == 500) IdPagamento = l.info.AsInteger();
                    if (l.seq == 501) IdRespostaFiscal = l.info.AsInteger();
                }
                break;
            case 950:
                NFCeSAT.CNPJCredenciadora = texto;
                break;
            case 951:
                NFCeSAT.Bandeira = texto;
                break;
            case 952:
                NFCeSAT.Autorizacao = texto;
                break;
            case 953:
                NFCeSAT.CodCredenciadora = texto;
                break;
            case 1002:
                NFCeSAT.DataExpiracao = texto;
                break;
            case 1003:
                NFCeSAT.DonoCartao = texto;
                break;
            case 1190:
                NFCeSAT.UltimosQuatroDigitos = texto;
                break;
            case 4029:
                Desconto = l.info.AsValor();
                ValorTotal -= Desconto;
                break;
            default:
                break;
        }
    }

    // The two copies may differ in length, so the count is that of the longer one.
    QtdLinhasComprovante =
        static_cast<int>(std::max(ImagemComprovante1aVia.size(), ImagemComprovante2aVia.size()));

    Parcelas.Clear();
    if (QtdParcelas > 0) {
        // The equal share, rounded to cents, for instalments that bring no value of their own. A
        // total of 100.00 in three gives 33.33 each, and the last takes 100.00 - 66.66 = 33.34, so
        // the rounding difference is not lost. The test above also keeps a count of zero from
        // reaching the division.
        const Currency parte = ArredondarNBR5891(ValorTotal / Currency(QtdParcelas), 2);
        Currency dadas;
        for (int n = 1; n <= QtdParcelas; ++n) {
            TVIVaTEFDRespParcela& p = Parcelas.Add();
            p.VencimentoParcela = Conteudo.LeInformacao(140, n).AsDate();
            if (n == 1) {
                p.ValorParcela = Conteudo.LeInformacao(524, n).AsValor();
            } else {
                // From the second instalment on, 508 holds a number of days to add to the date. It
                // is widened to 64 bits before the multiplication, so a large count cannot
                // overflow an int.
                p.VencimentoParcela =
                    IncHour(p.VencimentoParcela, int64_t{Conteudo.LeInformacao(508, n).AsInteger()} * 24);
                p.ValorParcela = Conteudo.LeInformacao(525, n).AsValor();
            }
            if (p.NSUParcela.empty()) p.NSUParcela = NSU;
            // Without a due date, the instalments fall 30 days (720 hours) apart counting from the
            // host time: the third is due 3 x 720 = 2160 hours, or 90 days, after it.
            if (p.VencimentoParcela.Milissegundos() <= 0)
                p.VencimentoParcela = IncHour(DataHoraTransacaoHost, int64_t{n} * 720);
            if (p.ValorParcela <= Currency()) p.ValorParcela = n == QtdParcelas ? ValorTotal - dadas : parte;
            dadas += parte;
        }
    }
}

// ---- the terminal driver's response ----

void TVIVaTEFDRespCliDTEF::GravaInformacao(int Identificacao, const std::string& Informacao) {
    Conteudo.GravaInformacao(Identificacao, 0, EscaparBytesTEF(Informacao));
}

void TVIVaTEFDRespCliDTEF::ConteudoToProperty() {
    ValorTotal = Currency();
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();

    for (const TLinhaLida& l : LerLinhas(Conteudo)) {
        // The hook comes before any decoding or assignment, so a line that a derived class leaves
        // out changes no property here. The instalment lookups below do not go through it.
        if (!LeLinha(l.id, l.seq)) continue;
        const std::string texto = Texto(l.info);
        if (LerComum(*this, l, texto)) continue;
        switch (l.id) {
            case 100:
                ModalidadePagto = texto;
                break;
            case 105:
                // Unlike the interactive response, this one leaves DataHoraTransacaoLocal alone.
                DataHoraTransacaoComprovante = DataHoraTransacaoHost = LerCarimboTEF(l.info.AsString());
                break;
            case 121:
                ImagemComprovante1aVia = Linhas(texto);
                break;
            case 122:
                ImagemComprovante2aVia = Linhas(texto);
                break;
            case 134:
                NSU = l.info.AsString();
                break;
            case 135:
                Desconto = l.info.AsValor();
                // The discount is kept in its own property and also taken off the running total;
                // here it arrives as 135, in the interactive response as 4029.
                ValorTotal -= Desconto;
                break;
            case 899:
                if (!Ler899(*this, l, texto, FCNFEnviado, FIndiceFPG_ECF, FOrdemPagamento)) {
                    if (l.seq == 104) Rede = l.info.AsString();
                    if (l.seq == 130) TextoEspecialOperador = l.info.AsString();
                }
                break;
            default:
                break;
        }
    }

    Parcelas.Clear();
    // The count comes from 505 by way of LerComum. Occurrences have three digits, so the loop ends
    // at 999 even if the count is larger, and with a count of zero or less the list stays empty.
    // Dates and values are taken as they stand in 141 and 142, with no share or due date worked
    // out.
    for (int n = 1; n <= QtdParcelas && n < 1000; ++n) {
        TVIVaTEFDRespParcela& p = Parcelas.Add();
        p.VencimentoParcela = Conteudo.LeInformacao(141, n).AsDate();
        p.ValorParcela = Conteudo.LeInformacao(142, n).AsValor();
    }
}

}  // namespace pdv
