/*
 * Turns the answer parameters of the V&SPague client into response properties in two stages.
 * GravaInformacao decodes a value from its frame form and keeps it in Conteudo in escaped form;
 * ConteudoToProperty later walks those lines, undoes the escaping and assigns the properties.
 * Named parameters and the numbered 027/899 lines share one pass, so both kinds may be mixed.
 * Instalments are built after the pass, because their amounts and due dates arrive in separate
 * parameters.
 */
#include "tef/tefd_resp_vespague.h"

#include <vector>

#include "platform/texto.h"
#include "tef/tefd_vespague_cmd.h"

namespace pdv {

namespace {

// The lines of a receipt held with its line feeds inside one value.
std::vector<std::string> LinhasUtf8(const std::string& bytes) {
    std::vector<std::string> linhas;
    // The split relies on real line breaks, so callers pass the value already unescaped; each
    // piece is then converted by itself.
    for (const auto& l : DividirLinhas(bytes)) linhas.push_back(Win1252ParaUtf8(l));
    return linhas;
}

}  // namespace

void TVIVaTEFDRespVeSPague::GravaInformacao(const std::string& PalavraChave, const std::string& Informacao) {
    // Conteudo holds one line of text per parameter, so the decoded value is escaped again before
    // storage; ConteudoToProperty reverses exactly this step.
    Conteudo.GravaInformacao(PalavraChave, EscaparVeSPague(LerValorVeSPague(Informacao)));
}

void TVIVaTEFDRespVeSPague::ConteudoToProperty() {
    // The 899-103 line adds to ValorTotal, so it must start from zero or a second call on the same
    // response would count the amount twice.
    ValorTotal = Currency();
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    std::string parcelaValor, parcelaVencimento;
    bool temValores = false, temVencimentos = false;

    TVIVaTEFDLinha linha;
    for (const auto& texto : Conteudo.Linhas()) {
        linha.SetLinha(texto);
        // Names are compared trimmed and in lower case, so the spelling below must stay in lower
        // case.
        const std::string chave = MinusculasPt(Trim(linha.Chave()));
        const std::string bruto = linha.Informacao().AsString();
        // Three forms of the value: bruto as stored, v unescaped but still in Windows-1252, u the
        // same text in UTF-8 for the properties.
        const std::string v = DesescaparVeSPague(bruto);
        const std::string u = Win1252ParaUtf8(v);

        // Coded values have a fallback: TipoParcelamento is 0 for "estabelecimento" and 1 for
        // anything else, and TipoTransacao is 20 for "debito" and 10 for anything else.
        if (chave == "transacao_administradora")
            NomeAdministradora = u;
        else if (chave == "transacao_autorizacao")
            CodigoAutorizacaoTransacao = Win1252ParaUtf8(bruto);
        else if (chave == "transacao_codigo_vespague")
            NumeroLoteTransacao = linha.Informacao().AsInteger();
        else if (chave == "transacao_comprovante_1via")
            ImagemComprovante1aVia = LinhasUtf8(v);
        else if (chave == "transacao_comprovante_2via")
            ImagemComprovante2aVia = LinhasUtf8(v);
        else if (chave == "transacao_data")
            DataHoraTransacaoComprovante = LerDataHoraVeSPague(v);
        else if (chave == "transacao_financiado")
            TipoParcelamento = MinusculasPt(u) == "estabelecimento" ? 0 : 1;
        else if (chave == "transacao_nsu")
            NSU = u;
        else if (chave == "transacao_pagamento")
            ModalidadePagto = u;
        else if (chave == "transacao_parcela")
            QtdParcelas = linha.Informacao().AsInteger();
        else if (chave == "transacao_parcela_valor") {
            // Kept until the loop ends: the due dates may come before or after the amounts.
            parcelaValor = bruto;
            temValores = true;
        } else if (chave == "transacao_parcela_vencimento") {
            parcelaVencimento = bruto;
            temVencimentos = true;
        } else if (chave == "transacao_produto")
            ModalidadePagtoDescrita = u;
        else if (chave == "transacao_rede")
            Rede = u;
        else if (chave == "transacao_tipo_cartao")
            TipoTransacao = MinusculasPt(u) == "debito" ? 20 : 10;
        else if (chave == "transacao_valor")
            ValorTotal = LerNumeroVeSPague(v);
        else if (chave == "transacao_valor_ajuste")
            Desconto = LerNumeroVeSPague(v);
        else if (chave == "transacao_valor_saque")
            Saque = LerNumeroVeSPague(v);
        else if (chave == "transacao_vencimento")
            DataVencimento = LerDataHoraVeSPague(v);
        else if (linha.Identificacao() == 27)
            Finalizacao = u;
        else if (linha.Identificacao() == 899) {
            // Fields of the cycle itself; an 899 sequence not listed here is ignored.
            switch (linha.Sequencia()) {
                case 1:
                    FCNFEnviado = MaiusculasAscii(bruto) == "S";
                    break;
                case 2:
                    FIndiceFPG_ECF = bruto;
                    break;
                case 3:
                    FOrdemPagamento = linha.Informacao().AsInteger();
                    break;
                case 100:
                    Header = bruto;
                    break;
                case 101:
                    ID = linha.Informacao().AsInteger();
                    break;
                case 102:
                    DocumentoVinculado = bruto;
                    break;
                case 103:
                    ValorTotal = ValorTotal + linha.Informacao().AsValor();
                    break;
                default:
                    break;
            }
        }
    }

    // The first copy sets the line count, and the second only when the first is empty: 0 and 38
    // lines give 38.
    QtdLinhasComprovante = static_cast<int>(ImagemComprovante1aVia.empty() ? ImagemComprovante2aVia.size()
                                                                           : ImagemComprovante1aVia.size());

    // Without both lists Parcelas stays as it was; with both it is emptied first, so lists of
    // unequal length leave no instalments.
    if (temValores && temVencimentos) {
        Parcelas.Clear();
        const auto valores = LerListaVeSPague(parcelaValor);
        const auto vencimentos = LerListaVeSPague(parcelaVencimento);
        if (valores.size() == vencimentos.size()) {
            // Entry 0 of each list is not an instalment: two lists of 4 entries give 3
            // instalments, from entries 1 to 3.
            for (size_t i = 1; i < valores.size(); ++i) {
                auto& p = Parcelas.Add();
                p.VencimentoParcela = LerDataHoraVeSPague(vencimentos[i]);
                p.ValorParcela = LerNumeroVeSPague(valores[i]);
            }
        }
    }
}

}  // namespace pdv
