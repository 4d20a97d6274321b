// The certificate chooser: the store's certificates with holder, serial
// number and expiry, OK and Cancelar (also Esc). The start-up installs it as
// the certificate facade's selection dialog.
#pragma once

#include <QDialog>
#include <QTableWidget>
#include <optional>
#include <string>

#include "fiscal_core/dados_certificado.h"

namespace pdv {

class TfrmCertificadoSelecao : public QDialog {
  public:
    TfrmCertificadoSelecao(const TListaCertificados& certificados, const std::string& titulo,
                           const std::string& texto, QWidget* owner = nullptr);
    QTableWidget* grdCertificados;
    // The row chosen on OK; none for a cancel.
    static std::optional<int> Selecionar(const TListaCertificados& certificados, const std::string& titulo,
                                         const std::string& texto);
};

// Installs TfrmCertificadoSelecao as the selection dialog of every facade.
void InstalarSelecaoCertificado();

}  // namespace pdv
