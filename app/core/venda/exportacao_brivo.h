// The export of an issued sale into the back-office tables (movement header,
// instalments, cost centre, billed orders, materials, fiscal rows) and its
// reversal when the CF-e is cancelled, over the main connection. The fiscal
// data module offers these operations; the stock jobs are started after the
// commit through IServicosEstoque.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/aplicacao/mensagens.h"
#include "app/core/aplicacao/tipo_aplicativo.h"
#include "app/core/dados/datamodule_conexao.h"
#include "app/core/dados/insercao_em_lote.h"
#include "app/core/dados/linha_sql.h"
#include "app/core/dados/transacao.h"
#include "app/core/venda/servicos_estoque.h"
#include "app/core/venda/venda_pagamento_servicos.h"

namespace pdv {

class TExportacaoBrivo : public IExportacaoVenda {
  public:
    TExportacaoBrivo(TdtmConnection& dtm, IMensagens& mensagens, IServicosEstoque& estoque);

    // The text prefixed with "0" up to `largura` characters; never cut.
    static std::string CompletarZerosEsquerda(std::string_view texto, int largura);

    // Takes the next back-office control number: one auxmovim row, committed
    // at once (the server never hands its id out again), and returns its id
    // as 8 digits. Refuses to run inside an open transaction, whose work its
    // commit would take along.
    std::string ReservarControleMovimento(const std::string& tipomov, const std::string& tipo,
                                          const std::string& filial, const std::string& especie,
                                          const std::string& serie, const std::string& nfiscal,
                                          const std::string& UtilizaSerieSaida, const std::string& sistema,
                                          const std::string& controle);

    // Writes the sale into the back-office tables inside a transaction it
    // begins right after the reservation and leaves open for the caller.
    // oXRef is the reference, empty when the sale row is missing (shown to
    // the operator, nothing written). Raises "Falha ao criar lançamento no
    // Brivo!" + CR LF + the cause.
    void GravarCFeBrivo(const std::string& ASerie, const std::string& ANumero, std::string& oXRef);
    // Marks the exported movement aXRef cancelled, reopens the orders it
    // billed and refills mtProcMater with its materials, in a transaction it
    // begins and leaves open for the caller. Raises as GravarCFeBrivo.
    void CancelarCFeBrivo(const std::string& ASerie, const std::string& ANumero, const std::string& aXRef,
                          const std::string& aXML);

    // Marks a back-office order (service order) billed by aXRef, or takes the
    // mark back unless another live movement billed it. Part of the caller's
    // transaction.
    void AtualizaStatus_PEDIDO(bool Faturando, const std::string& aXrefPedido, const std::string& aXRef);
    void AtualizaStatus_OS(bool Faturando, const std::string& aOS_ID, const std::string& aXRef);

    // The whole export: mtProcMater emptied, the active sellers read again,
    // GravarCFeBrivo, commit (or roll back, delete the reservation's auxmovim
    // row and raise), then the stock jobs with user "888". The reference,
    // empty when the sale row is missing.
    std::string ExportarLancamento(int serie, int numero);
    void ExportarVenda(int serie, int numero) override { ExportarLancamento(serie, numero); }
    // The export again for an issued sale whose earlier export failed: its
    // XRef is empty and its situation is "E" (or "O" on an NFC-e terminal).
    std::string RelancarVenda(int serie, int numero, TTipoAplicativo tipo);
    // The whole reversal: CancelarCFeBrivo, commit (or roll back and raise),
    // then the cost job on the movement's materials and the reservation job.
    void EstornarLancamento(int serie, int numero, const std::string& aXRef, const std::string& aXML);

    // Test hook: called at "material" after each material line and at
    // "cancelamento" before the reversal's last statement.
    std::function<void(const char* ponto)> PontoDeTeste;

  private:
    TConexao& Conexao() { return FDtm.ADConexaoBD; }
    // Runs a statement on back-office tables, their texts first reduced to
    // what their latin1 columns hold.
    void GravarBrivo(std::string_view sql, TParams params);
    // Whether a live movement other than aXRef billed the order (service order).
    bool OutroMovimentoFaturou(bool os, const std::string& pedido, const std::string& aXRef);
    // The steps of GravarCFeBrivo once the sale is found.
    struct TLancamento;
    void GravarLancamento(const std::string& serie, const std::string& numero, std::string& oXRef);
    TLancamento LerLancamento(const std::string& serie, const std::string& numero);
    TValor ComissaoDoVendedor(const std::string& vendedor);
    void GravarMovimento(const TLancamento& l, const TValor& comissao);
    void GravarParcelas(const TLancamento& l);
    void GravarPedidos(const TLancamento& l);
    std::map<std::string, TLinhaSQL> LerProdutos(const TLancamento& l, std::vector<TResultadoSQL>& produtos);
    void GravarMateriais(const TLancamento& l);
    void GravarDocumento(const TLancamento& l);
    void TotalizarMovimento(const std::string& xref);
    TInsercaoEmLote::TGravar GravarEmLote();
    void Ponto(const char* ponto) {
        if (PontoDeTeste) PontoDeTeste(ponto);
    }

    // Deletes the auxmovim row of the reservation of an export that failed.
    void DesfazerReserva();

    TdtmConnection& FDtm;
    IMensagens& FMensagens;
    IServicosEstoque& FEstoque;
    // The control number reserved by the export under way; empty when none.
    std::string FReserva;
    // The transaction GravarCFeBrivo or CancelarCFeBrivo began, until the
    // export or the reversal commits it or rolls it back.
    std::optional<TTransacao> FTransacao;
};

}  // namespace pdv
