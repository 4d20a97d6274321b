// A memo of one line of text of limited length (the justification and the
// correction of the NF-e dialogs): line breaks are refused as they are
// typed or pasted (Enter goes on to the dialog), and no character is taken
// beyond the limit.
#pragma once

#include <QPlainTextEdit>
#include <string>

namespace pdv {

class TMemoLinha : public QPlainTextEdit {
  public:
    TMemoLinha(int maximo, QWidget* parent = nullptr);
    std::string Texto() const { return toPlainText().toStdString(); }
    void SetTexto(const std::string& texto);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

  private:
    void Inserir(QString texto);
    int maximo_;
};

}  // namespace pdv
