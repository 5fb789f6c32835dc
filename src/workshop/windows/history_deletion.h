#pragma once
// Deletion of delivered repair orders in a number range, with what hangs
// from them (lines, quote lines, documents, incidents, movements, state
// log), in one transaction.

#include <QDialog>

class QLineEdit;
class TDM;

namespace workshop {

class TFBorraHistorico : public QDialog {
    Q_OBJECT
public:
    explicit TFBorraHistorico(TDM& dm, QWidget* parent = nullptr);

    // OK: -1 when nothing was deleted (refused numbers, answered No),
    // else the number of orders deleted.
    int Elimina();

    QLineEdit *ePrimero, *eUltimo;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TDM& dm_;
};

}  // namespace workshop
