#pragma once
// The repair locator: narrows the data module's repair table by one
// column, approximately or exactly. One instance serves the whole run.

#include "platform/db/value.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class TDM;

namespace workshop {

// The condition of the locator on `columna` of category `categoria` (see
// CategoriaCampo), with its value in parameter `parametro`. False with
// `error` set when a numeric column gets a value that is no number.
struct CondicionLocalizador {
    QString texto;
    db::Value valor;
    QString error;
};
CondicionLocalizador CondicionLocaliza(const QString& columna, int categoria, const QString& valor, bool aproximado,
                                       const QString& parametro);

class TVlocRep : public QDialog {
    Q_OBJECT
public:
    explicit TVlocRep(TDM& dm, QWidget* parent = nullptr);

    // Shows the window modally for column `ACampo` of the repair table;
    // returns the modal result (1 when the table was narrowed and closed it).
    int Busca(const QString& ACampo);

    // The buttons "&Aproximado" and "&Exacto": false when nothing was filtered.
    bool Aplica(bool aproximado);

    QString campo() const { return campo_; }
    QLineEdit* eValor() const { return eValor_; }
    QLabel* lCampo() const { return lCampo_; }

    // The single instance of the run (created on first use).
    static TVlocRep& instancia(TDM& dm);

protected:
    void showEvent(QShowEvent* e) override;

private:
    TDM& dm_;
    QString campo_;
    QString filtroPropio_;  // the table's filter as this window last set it
    db::Params paramsPropios_;
    QLabel* lCampo_;
    QLineEdit* eValor_;
};

}  // namespace workshop
