// The simple registers (CFOP, UF, Cidade, Pessoa, Unidade, POS, Adquirente,
// Caixa, Operador, Turno, Forma de Pagamento): one list/edit logic driven by
// a description of each register (table, key, id rule, checks, defaults and
// the fields its edit form shows).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/cadastros/controle_cadastro.h"
#include "app/core/cadastros/controle_manutencao.h"
#include "app/core/dados/client_dataset.h"
#include "app/core/dados/datamodule_conexao.h"
#include "app/core/dados/query.h"

namespace pdv {

// How a new row gets its key.
enum class TIdRegistro {
    Digitado,  // typed by the operator; editable only on a new row
    AoCriar,   // the largest plus one when the row is created
    AoGravar,  // the largest plus one when the new row is posted
};

// A check of the edit form's save, in order; the first failure focuses its
// field and raises.
struct TRegraRegistro {
    enum class TTipo {
        Vazio,      // the trimmed text is empty
        Minimo,     // the trimmed text is shorter than Minimo characters
        CNPJouCPF,  // a non-empty document fails the CNPJ-or-CPF check (its message)
    };
    std::string Campo;
    TTipo Tipo = TTipo::Vazio;
    std::string Mensagem;
    int Minimo = 0;
};

// The look-up lists an edit form chooses from.
enum class TListaRegistro { Nenhuma, UF, Cidade, POS };

// An editor of the edit form.
struct TCampoRegistro {
    enum class TEditor {
        Texto,
        Maiusculas,  // text typed in upper case
        Marcador,    // a check box storing Ligado / Desligado
        Lista,       // one row of a look-up list
        Opcoes,      // one of fixed options
        Documento,   // the CNPJ/CPF, its mask by the person type
        Leitura,     // shown only
    };
    std::string Campo;
    std::string Rotulo;
    TEditor Editor = TEditor::Texto;
    int Tamanho = 0;  // characters; 0: the column's
    TListaRegistro Lista = TListaRegistro::Nenhuma;
    std::vector<std::pair<std::string, std::string>> Opcoes;  // text shown, value stored
    std::string Ligado = "S", Desligado = "N";
};

struct TDescricaoRegistro {
    std::string LegendaLista, LegendaCadastro;
    TDataSetProvider TdtmConnection::*Provider = nullptr;
    std::string Chave;
    TIdRegistro Id = TIdRegistro::Digitado;
    std::string RotuloChave;   // the grid's caption of the key; empty: the column name
    std::string FormatoChave;  // the key's display format ("00000")
    bool ChaveVisivel = true;
    std::vector<TRegraRegistro> Regras;
    std::vector<std::pair<std::string, TValor>> Padroes;
    std::vector<TCampoRegistro> Campos;
    // The columns the list shows; empty: every column.
    std::vector<std::string> ColunasLista;
    // The list shows the cities of the state chosen in its filter.
    bool FiltroUF = false;
};

const TDescricaoRegistro& RegistroCFOP();
const TDescricaoRegistro& RegistroUF();
const TDescricaoRegistro& RegistroCidade();
const TDescricaoRegistro& RegistroPessoa();
const TDescricaoRegistro& RegistroUnidade();
const TDescricaoRegistro& RegistroPOS();
const TDescricaoRegistro& RegistroAdquirente();
const TDescricaoRegistro& RegistroCaixa();
const TDescricaoRegistro& RegistroOperador();
const TDescricaoRegistro& RegistroTurno();
const TDescricaoRegistro& RegistroFormaPagamento();

// The CNPJ/CPF edit masks by person type: "F" the CPF's, any other the CNPJ's.
std::string MascaraDocumento(const std::string& tipoPessoa);

// The list logic: cdsRegistros over the register's provider, the new row's id
// and defaults, the required-field check before every post, the look-up
// lists of its edit form and, for cities, the state filter.
class TControleRegistroManutencao : public TControleManutencao {
  public:
    TControleRegistroManutencao(const TDescricaoRegistro& descricao, TClientDataSet& registros,
                                IMensagens& mensagens = Mensagens());
    ~TControleRegistroManutencao() override;

    const TDescricaoRegistro& Descricao() const { return descricao_; }

    // The look-up lists (opened by FormCreate or, for the terminals, when
    // the edit form shows).
    TClientDataSet cdsUF{"cdsUF"}, cdsCidades{"cdsCidades"}, cdsPOS{"cdsPOS"};
    TClientDataSet& Lista(TListaRegistro lista);

    // The state filter of the city list ("Filtrar por estado"): the states
    // in order, the first one shown; the list stays empty until it changes.
    std::vector<std::string> EstadosFiltro() const;
    void FiltrarPorEstado(const std::string& uf);

    // Focuses the editor of a field (set by the edit form while it is open).
    std::function<void(const TField&)> Focar;

    // The TB_PESSOA row of that id as a new open dataset owned by the caller
    // (empty when none).
    static std::unique_ptr<TQuery> GetPessoa(TConexao& conexao, int AIdPessoa);

  private:
    void NovoRegistro(TDataSet& ds);
    std::string Tabela() const;
    const TDescricaoRegistro& descricao_;
};

// The edit logic: the key enabled only on a new row, the person's document
// label and mask, and the checks run before the framework's save.
class TControleRegistroCadastro {
  public:
    TControleRegistroCadastro(TControleRegistroManutencao& lista, TControleCadastro& cadastro);

    const TDescricaoRegistro& Descricao() const { return lista_.Descricao(); }
    TDataSet& Registro() const { return lista_.cdsRegistros; }

    // The show step: the terminal list opened.
    void Mostrar();
    // Whether the key's editor is enabled.
    bool ChaveHabilitada() const;
    // "CNPJ" while "Pessoa Jurídica?" is checked, "CPF" otherwise.
    std::string RotuloDocumento() const;

    // The checks of the register; raises on the first failure after
    // focusing its field.
    void Verificar();
    // OK: the checks, then the framework's save.
    TResultadoModal Salvar();

  private:
    TControleRegistroManutencao& lista_;
    TControleCadastro& cadastro_;
};

}  // namespace pdv
