// The CF-e-SAT receipt as a report: the sale report (complete or summary) and
// the cancellation report, printed on a queue of the print system, shown in a
// preview, or written as a PDF or an HTML file.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "printing/viva_sat_extrato_report_class.h"

class QPrinter;

namespace pdv {

class TRelatorioBandas;

// The two dialogs of the report, so that tests run without a screen.
class IDialogosRelatorio {
  public:
    virtual ~IDialogosRelatorio() = default;
    // The print dialog; false when the operator cancels.
    virtual bool ConfigurarImpressao(QPrinter& impressora) = 0;
    // A modal preview that paints through `pintar`.
    virtual void Visualizar(QPrinter& impressora, const std::function<void(QPrinter&)>& pintar) = 0;
};

// QPrintDialog and QPrintPreviewDialog; need a QApplication.
std::unique_ptr<IDialogosRelatorio> CriarDialogosQt();

class TVIVaSATExtratoFortes : public TVIVaSATExtratoReportClass {
  public:
    explicit TVIVaSATExtratoFortes(TVIVaComponent* AOwner = nullptr);
    ~TVIVaSATExtratoFortes() override;

    void ImprimirExtrato(pcnCFe::TCFe* ACFe = nullptr) override;
    void ImprimirExtratoResumido(pcnCFe::TCFe* ACFe = nullptr) override;
    void ImprimirExtratoCancelamento(pcnCFe::TCFe* ACFe = nullptr,
                                     pcnCFeCanc::TCFeCanc* ACFeCanc = nullptr) override;

    // The Qt dialogs unless replaced.
    void DefinirDialogos(std::unique_ptr<IDialogosRelatorio> dialogos) { FDialogos = std::move(dialogos); }

    // The report of the current documents and layout, prepared (tests).
    std::unique_ptr<TRelatorioBandas> MontarRelatorio();

  private:
    void ProcessarRelatorio();

    std::unique_ptr<IDialogosRelatorio> FDialogos;
};

}  // namespace pdv
