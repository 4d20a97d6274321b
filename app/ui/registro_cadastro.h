// The simple registers on Qt: one list window and one edit form built from a
// register's description, and the named pair of each register.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/cadastros/registro_cadastro.h"
#include "app/core/dados/mem_table.h"
#include "app/ui/form_basico_cadastro.h"
#include "app/ui/form_basico_manutencao.h"

namespace pdv {

class TfrmRegistroCadastro;

class TfrmRegistroManutencao : public TfrmBasicoManutencao {
  public:
    TfrmRegistroManutencao(const TDescricaoRegistro& descricao, QWidget* parent = nullptr,
                           IMensagens& mensagens = Mensagens());
    TControleRegistroManutencao& Controle() const {
        return static_cast<TControleRegistroManutencao&>(TfrmBasicoManutencao::Controle());
    }
    // "Filtrar por estado" of the city list; none elsewhere.
    QComboBox* cbxFiltroUF = nullptr;

  protected:
    // The edit form of the register (each named list makes its own class).
    virtual std::unique_ptr<TfrmRegistroCadastro> CriarCadastro();
};

class TfrmRegistroCadastro : public TfrmBasicoCadastro {
  public:
    explicit TfrmRegistroCadastro(TfrmRegistroManutencao& lista, IMensagens& mensagens = Mensagens());
    ~TfrmRegistroCadastro() override;

    TControleRegistroCadastro& Registro() { return controle_; }
    // The editor of a field and its label, by field name.
    QWidget* Editor(const std::string& campo) const;
    QLabel* Rotulo(const std::string& campo) const;

    void accept() override;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void AtualizarDocumento();
    TfrmRegistroManutencao& lista_;
    TControleRegistroCadastro controle_;
    std::map<std::string, QWidget*> editores_;
    std::map<std::string, QLabel*> rotulos_;
    std::vector<std::unique_ptr<TMemTable>> opcoes_;
    int observador_ = 0;
};

// Each register's list and edit classes, named as the system names them.
#define PDV_REGISTRO(Manutencao, Cadastro, Descricao)                                       \
    class Cadastro : public TfrmRegistroCadastro {                                          \
      public:                                                                               \
        using TfrmRegistroCadastro::TfrmRegistroCadastro;                                   \
    };                                                                                      \
    class Manutencao : public TfrmRegistroManutencao {                                      \
      public:                                                                               \
        explicit Manutencao(QWidget* parent = nullptr, IMensagens& mensagens = Mensagens()) \
            : TfrmRegistroManutencao(Descricao(), parent, mensagens) {}                     \
                                                                                            \
      protected:                                                                            \
        std::unique_ptr<TfrmRegistroCadastro> CriarCadastro() override {                    \
            return std::make_unique<Cadastro>(*this);                                       \
        }                                                                                   \
    };

PDV_REGISTRO(TfrmCfopManutencao, TfrmCfopCadastro, RegistroCFOP)
PDV_REGISTRO(TfrmUFManutencao, TfrmUFCadastro, RegistroUF)
PDV_REGISTRO(TfrmCidadeManutencao, TfrmCidadeCadastro, RegistroCidade)
PDV_REGISTRO(TfrmUnidadeManutencao, TfrmUnidadeCadastro, RegistroUnidade)
PDV_REGISTRO(TfrmPOSManutencao, TfrmPOSCadastro, RegistroPOS)
PDV_REGISTRO(TfrmAdquirenteManutencao, TfrmAdquirenteCadastro, RegistroAdquirente)
PDV_REGISTRO(TfrmCaixaManutencao, TfrmCaixaCadastro, RegistroCaixa)
PDV_REGISTRO(TfrmOperadorManutencao, TfrmOperadorCadastro, RegistroOperador)
PDV_REGISTRO(TfrmTurnoManutencao, TfrmTurnoCadastro, RegistroTurno)
PDV_REGISTRO(TfrmFormaPagamentoManutencao, TfrmFormaPagamentoCadastro, RegistroFormaPagamento)

class TfrmPessoaCadastro : public TfrmRegistroCadastro {
  public:
    using TfrmRegistroCadastro::TfrmRegistroCadastro;
};

class TfrmPessoaManutencao : public TfrmRegistroManutencao {
  public:
    explicit TfrmPessoaManutencao(QWidget* parent = nullptr, IMensagens& mensagens = Mensagens())
        : TfrmRegistroManutencao(RegistroPessoa(), parent, mensagens) {}
    // The TB_PESSOA row of that id as a new open dataset owned by the caller.
    static std::unique_ptr<TQuery> GetPessoa(int AIdPessoa);

  protected:
    std::unique_ptr<TfrmRegistroCadastro> CriarCadastro() override {
        return std::make_unique<TfrmPessoaCadastro>(*this);
    }
};

}  // namespace pdv
