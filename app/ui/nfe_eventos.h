// The two event dialogs of an issued NFC-e on Qt: the cancellation
// (TfrmNfeCancelar, "Cancelar Nota Eletrônica") and the correction letter
// (TfrmNfeCartaCorrecao, "Carta de Correção da NF-e"), each showing the
// document's series and number read-only and a one-line memo.
#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <memory>

#include "app/core/fiscal/controle_nfe_eventos.h"
#include "app/ui/form_basico_branco.h"
#include "app/ui/memo_linha.h"

namespace pdv {

// The fiscal data module and the connection of the running program; raises
// when the start-up did not create them.
TdtmNotaEletronica& NotaEletronicaAtual();
TConexao& ConexaoAtual();

class TfrmNfeEventoBase : public TfrmBasicoBranco {
  public:
    QLineEdit *edtSerie, *edtNumero;
    TMemoLinha* mmoTexto;

  protected:
    TfrmNfeEventoBase(QWidget* owner, int ASerie, int ANumero, const char* rotuloTexto,
                      IMensagens& mensagens);
    QGridLayout* Grade() const { return grade_; }
    IMensagens& mensagens_;

  private:
    QGridLayout* grade_;
};

class TfrmNfeCancelar : public TfrmNfeEventoBase {
  public:
    TfrmNfeCancelar(QWidget* owner, TdtmNotaEletronica& nota, TConexao& conexao, int ASerie, int ANumero,
                    IMensagens& mensagens = Mensagens());
    // True exactly when the dialog ended with OK.
    static bool Cancelar(int ASerie, int ANumero);

    TControleNfeCancelar Controle;

  protected:
    void accept() override;
};

class TfrmNfeCartaCorrecao : public TfrmNfeEventoBase {
  public:
    TfrmNfeCartaCorrecao(QWidget* owner, TdtmNotaEletronica& nota, TConexao& conexao, int ASerie, int ANumero,
                         IMensagens& mensagens = Mensagens());
    static bool CartaCorrecao(int ASerie, int ANumero);

    TControleNfeCartaCorrecao Controle;
    QSpinBox* edtSequencia;

  protected:
    void showEvent(QShowEvent* e) override;
    void accept() override;

  private:
    bool preparado_ = false;
};

}  // namespace pdv
