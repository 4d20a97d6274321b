// The logic of the two event dialogs of an issued NFC-e: the cancellation
// (TfrmNfeCancelar, "Cancelar Nota Eletrônica") and the correction letter
// (TfrmNfeCartaCorrecao, "Carta de Correção da NF-e"). Each sends one event
// through the fiscal data module's NF-e component and records what the
// authority registered.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/core/aplicacao/mensagens.h"
#include "app/core/dados/conexao.h"
#include "app/core/fiscal/nota_eletronica.h"
#include "platform/data_hora.h"

namespace pdv {

// The company's CNPJ, digits only (empty without a company row).
std::string CNPJEmpresa(TConexao& conexao);
// The event batch id: the digits "yymmddhhnn" of `agora` as one number.
std::int64_t LoteEvento(TDateTime agora);

// What the two dialogs share: the document, its texts and the send.
class TControleNfeEvento {
  public:
    TControleNfeEvento(TdtmNotaEletronica& nota, TConexao& conexao, int ASerie, int ANumero,
                       IMensagens& mensagens);
    virtual ~TControleNfeEvento() = default;

    const int Serie, Numero;
    // Shown read-only: "%3.3d" and "%9.9d".
    std::string SerieTexto() const;
    std::string NumeroTexto() const;

    // The memo's limit; line breaks are refused as they are typed.
    static constexpr int kMaximoTexto = 255;
    // Focuses the memo (set by the view).
    std::function<void()> FocarTexto;

    // OK: true when the event was registered and stored (the dialog closes
    // with OK); false when the operator declined the question. Failures
    // raise and the dialog stays open.
    virtual bool Confirmar() = 0;

  protected:
    struct TRegistro {
        int cStat = 0;
        std::string xMotivo, nProt, XML;
        TDateTime dhEvento, dhRegEvento;  // local wall times
    };
    // Loads the stored document and sends one event of that type with the
    // (trimmed) text; raises with `falhaLote` + the batch's answer when the
    // authority did not process the batch. The first event answer.
    TRegistro Enviar(TpcnTpEvento tipo, int sequencia, const std::string& texto,
                     const std::string& falhaLote);
    void FalharGravacao(const std::string& causa);

    TdtmNotaEletronica& nota_;
    TConexao& conexao_;
    IMensagens& mensagens_;
};

class TControleNfeCancelar : public TControleNfeEvento {
  public:
    using TControleNfeEvento::TControleNfeEvento;
    // Empty when the dialog opens.
    std::string Justificativa;
    bool Confirmar() override;
};

class TControleNfeCartaCorrecao : public TControleNfeEvento {
  public:
    TControleNfeCartaCorrecao(TdtmNotaEletronica& nota, TConexao& conexao, int ASerie, int ANumero,
                              IMensagens& mensagens);
    // On show: the text of the latest letter and its sequence plus one.
    std::string Correcao;
    int Sequencia = 1;
    void Preparar();
    bool Confirmar() override;

    static const char* const kNotas[3];
};

}  // namespace pdv
