// Every statement of the program on a sale's tables (TB_NFE, TB_NFE_ITEM,
// TB_NFE_PAGAMENTO, TB_NFE_RELAC, TB_NFE_EVENTO, TB_NFE_INUTILIZACAO), on
// the caller's connection: a statement joins the caller's transaction when
// one is open. The statements of the datasets over these tables are kept
// here as texts for the datasets to open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/dados/conexao.h"
#include "app/core/venda/situacao_venda.h"
#include "app/core/venda/venda.h"
#include "platform/data_hora.h"

namespace pdv {

// A row of TB_NFE_EVENTO.
struct TEventoVenda {
    int Serie = 0;
    int Numero = 0;
    TDateTime DtHrEvento;  // NULL when not set
    std::string Tipo;
    std::string Descricao;
    int Sequencia = 0;
    std::string Protocolo;
    TDateTime DtHrProtocolo;  // NULL when not set
    int Status = 0;
    std::string Motivo;
    std::string Observacao;
    std::string XML;
};

// A row of TB_NFE_INUTILIZACAO; the registration time is the server's.
struct TInutilizacaoVenda {
    int Ano = 0;
    int NumInicial = 0;
    int NumFinal = 0;
    int Serie = 0;
    std::string Justificativa;
    std::string Protocolo;
    TDateTime DtHrProtocolo;  // NULL when not set
    std::string XML;
};

// The last correction letter stored for a sale.
struct TCCeGravada {
    int Sequencia = 0;  // 0 for NULL
    std::string Observacao;
    std::optional<std::string> XML;  // none for NULL
};

class TRepositorioVenda {
  public:
    explicit TRepositorioVenda(TConexao& conexao) : FConexao(conexao) {}

    TConexao& Conexao() const { return FConexao; }

    // Dataset statements. The sale screen's header takes :PSERIE and
    // :PNUMERO; its items and payments (with the payment method's columns)
    // take :SERIE and :NUMERO.
    static constexpr const char* kSqlCabecalho =
        "select * from TB_NFE where SERIE = :PSERIE and NUMERO = :PNUMERO";
    static constexpr const char* kSqlItens =
        "select * from TB_NFE_ITEM where SERIE = :SERIE and NUMERO = :NUMERO order by ITEM";
    static constexpr const char* kSqlPagamentos =
        "select p.*, f.ATIVO, f.TIPO, f.TEF, f.DESCRICAO, f.ID_NFE, f.ID_SAT from TB_NFE_PAGAMENTO p "
        "left join TB_FORMA_PAGAMENTO f on f.ID = p.FORMA_PAGAMENTO "
        "where p.SERIE = :SERIE and p.NUMERO = :NUMERO order by p.FORMA_PAGAMENTO";
    // The fiscal data module's header: the sale with its company, the
    // customer's and the company's states, and the items' approximate taxes.
    static const char* const kSqlNotaFiscal;
    // The NFC-e list: the sales emitted between :DATA_I and :DATA_F.
    static const char* const kSqlNotasEmitidas;
    // The CF-e list: the sales with a CF-e number between :DATA_INICIAL and
    // :DATA_FINAL.
    static const char* const kSqlCFesEmitidos;
    // Every voiding, by year, series and range.
    static constexpr const char* kSqlInutilizacoes =
        "select * from TB_NFE_INUTILIZACAO order by ANO, SERIE, NUM_INICIAL, NUM_FINAL";
    // A sale's MF-e payments (:SERIE, :NUMERO) with the sale's access key.
    static const char* const kSqlPagamentosMFeComChave;

    // The whole sale; none when the header is missing.
    std::optional<TVenda> Carregar(int serie, int numero);
    // The header alone; `bloquear` locks the row (inside a transaction).
    std::optional<TCabecalhoVenda> CarregarCabecalho(int serie, int numero, bool bloquear = false);

    // Numbering of a series: its highest NUMERO (0 when none), locked when
    // `bloquear`; its lowest NUMERO in a situation (0 when none); how many
    // of its sales are in a situation.
    int MaiorNumero(int serie, bool bloquear = false);
    int PrimeiroNumero(int serie, TSituacaoVenda situacao);
    int Contar(int serie, TSituacaoVenda situacao);

    // Updates of the header; each gives the rows matched.
    uint64_t GravarSituacao(int serie, int numero, TSituacaoVenda situacao, const std::string& chave,
                            const std::string& protocolo, TDateTime dataHoraRecto, const std::string& xml,
                            int status, const std::string& mensagem);
    // Situation "C" with the cancellation document.
    uint64_t GravarCancelamento(int serie, int numero, const std::string& xml);
    uint64_t GravarDadosCFe(int serie, int numero, int numeroCFe, int numeroSerie);
    // The access key and the signed document of a sale still open, and
    // their removal (NULL both).
    uint64_t GravarXMLPrevio(int serie, int numero, const std::string& chave, const std::string& xml);
    uint64_t LimparXMLPrevio(int serie, int numero);
    // The back-office cross-reference of an exported sale.
    uint64_t GravarXRef(int serie, int numero, const std::string& xref);

    void InserirEvento(const TEventoVenda& evento);
    void InserirInutilizacao(const TInutilizacaoVenda& inutilizacao);
    std::optional<TCCeGravada> UltimaCCe(int serie, int numero);

    // Links to billed orders.
    void InserirRelacao(int serie, int numero, const std::string& tipoFatur, const std::string& xref);
    bool ExisteRelacao(int serie, int numero, const std::string& tipoFatur, const std::string& xref);
    std::vector<TRelacaoVenda> Relacoes(int serie, int numero);

    // Deleting: the payment rows alone; the items, payments and links; the
    // header.
    void ExcluirPagamentos(int serie, int numero);
    void ExcluirDetalhes(int serie, int numero);
    void ExcluirCabecalho(int serie, int numero);

  private:
    int Inteiro(std::string_view sql, const TParams& params);

    TConexao& FConexao;
};

}  // namespace pdv
