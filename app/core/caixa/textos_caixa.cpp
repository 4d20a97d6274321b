/*
 * Builds the cash receipts and summaries as lists of lines and sends them to the fiscal module for
 * printing. Each text starts with the nine lines of Cabecalho; a supply or withdrawal adds its
 * amount and note, a summary adds the fourteen lines of Totais. The builders only return text,
 * with the printer's formatting tags inside the lines. ImprimirTextoCaixa does the printing and
 * turns a failure into a message.
 */
#include "app/core/caixa/textos_caixa.h"

#include <stdexcept>

#include "app/core/aplicacao/mensagens.h"
#include "app/core/fiscal/nota_eletronica.h"
#include "platform/formatar_numero.h"
#include "printing/proteger_texto.h"

namespace pdv {

namespace {

// In this format nn is the minutes, as mm already stands for the month.
std::string DataHora(TDateTime t) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", t); }

// Lines 1 to 9 of every cash text: title, date line and the cash opening.
std::vector<std::string> Cabecalho(const std::string& titulo, const std::string& data, int caixa,
                                   const std::string& operador, const std::string& turno) {
    // The labels are padded with dots to 19 characters so that the colons line up, and a new label
    // should keep that width. The shift comes as text because the period summary passes a word
    // instead of a number.
    return {titulo,
            "</linha_dupla>",
            data,
            "</linha_simples>",
            " ",
            "CAIXA.............. : " + FormatarNumero("000", caixa),
            "OPERADOR........... : " + ProtegerTexto(operador),
            "TURNO.............. : " + turno,
            " "};
}

// Lines 10 to 23 of the day and period summaries; `rotulos` are the six
// labels of the amounts.
void Totais(std::vector<std::string>& l, const char* const (&rotulos)[6], const TCaixaResumoRecord& r) {
    // The order here must match the labels of both callers, because amounts and labels are paired
    // by index alone. Received comes first, then sales, discount, change, supply and withdrawal.
    const Currency* valores[6] = {&r.Vl_Recebido, &r.Vl_Vendas,     &r.Vl_Desconto,
                                  &r.Vl_Troco,    &r.Vl_Suprimento, &r.Vl_Sangria};
    for (int i = 0; i < 6; ++i)
        l.push_back(std::string("<n>") + rotulos[i] + MoedaCaixa(*valores[i]) + "</n>");
    l.push_back("</linha_simples>");
    // Printed as found in the record and not worked out here, so the caller must have set Vl_Saldo
    // along with the amounts.
    l.push_back("<n>SALDO DO CAIXA..... : " + MoedaCaixa(r.Vl_Saldo) + "</n>");
    l.insert(l.end(), {" ", " ", "</linha_dupla>", " ", " ", " "});
}

}  // namespace

// The mask asks for at least one digit before the decimals and two after them, so an amount of
// zero still prints as a number.
std::string MoedaCaixa(const Currency& valor) { return FormatarNumero("R$ ###,##0.00", valor); }

std::vector<std::string> TextoSuprimentoSangria(bool suprimento, TDateTime agora,
                                                const TIdentificacaoCaixa& caixa, const Currency& valor,
                                                const std::string& anotacao) {
    // The shift is padded to two digits, so shift 1 prints as 01; the register gets three in
    // Cabecalho.
    std::vector<std::string> l =
        Cabecalho(suprimento ? "<ce><e>SUPRIMENTO</e></ce>" : "<ce><e>SANGRIA</e></ce>", DataHora(agora),
                  caixa.Caixa, caixa.Operador, FormatarNumero("00", caixa.Turno));
    l.push_back(std::string(suprimento ? "<n>VALOR DO SUPRIMENTO : " : "<n>VALOR DA SANGRIA... : ") +
                MoedaCaixa(valor) + "</n>");
    l.insert(l.end(), {" ", "ANOTAÇÃO........... : " + ProtegerTexto(anotacao, true, true), " ",
                       "</linha_dupla>", " ", " ", " "});
    return l;
}

std::vector<std::string> TextoResumoDeCaixa(TDateTime agora, const TIdentificacaoCaixa& caixa,
                                            const TCaixaResumoRecord& resumo) {
    static const char* const kRotulos[6] = {
        "VALOR RECEBIDO..... : ", "VALOR DE VENDAS.... : ", "VALOR DE DESCONTO.. : ",
        "VALOR DE TROCO..... : ", "VALOR DE SUPRIMENTO : ", "VALOR DE SANGRIA... : "};
    std::vector<std::string> l = Cabecalho("<e><ce>RESUMO DE CAIXA</ce></e>", DataHora(agora), caixa.Caixa,
                                           caixa.Operador, FormatarNumero("00", caixa.Turno));
    Totais(l, kRotulos, resumo);
    return l;
}

std::vector<std::string> TextoResumoPeriodo(TDateTime dataInicial, TDateTime dataFinal, int caixa,
                                            const std::string& operador, const TCaixaResumoRecord& totais) {
    static const char* const kRotulos[6] = {
        "TOTAL RECEBIDO..... : ", "TOTAL DE VENDAS.... : ", "TOTAL DE DESCONTO.. : ",
        "TOTAL DE TROCO..... : ", "TOTAL DE SUPRIMENTO : ", "TOTAL DE SANGRIA... : "};
    // The date line carries the range instead of the time of printing, and the shift reads as all
    // of them, since the listed openings are not limited to one shift.
    std::vector<std::string> l = Cabecalho("<e><ce>RESUMO DO PERÍODO</ce></e>",
                                           "Período de: " + FormatDateTime("dd/mm/yyyy", dataInicial) +
                                               " até " + FormatDateTime("dd/mm/yyyy", dataFinal),
                                           caixa, operador, "[TODOS]");
    Totais(l, kRotulos, totais);
    return l;
}

void ImprimirTextoCaixa(const std::vector<std::string>& linhas) {
    try {
        // Thrown inside the try, so a fiscal module that was not created is reported in the same
        // way as a printer failure.
        if (!dtmNotaEletronica) throw std::runtime_error("O módulo fiscal não foi criado.");
        dtmNotaEletronica->ImprimirGerencial(linhas);
    } catch (const std::exception& e) {
        // The exception stops here and nothing is returned, so callers carry on as after a good
        // print. A supply or withdrawal booked before its receipt therefore stays booked.
        MsgErro("Erro", std::string("Ocorreu o seguinte erro ao imprimir: ") + e.what());
    }
}

}  // namespace pdv
