#pragma once
// The incident register: one audit row of INCIDENCIAS for a deletion or a
// change of a document, with a reason the user may edit (unless fixed) and
// a comment. The callers make it for one call and free it afterwards.

#include <QDateTime>
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

namespace db {
class Connection;
}

class TFRegistroIncidencia : public QDialog {
    Q_OBJECT
public:
    // Null: the connection "MAESTROS".
    explicit TFRegistroIncidencia(db::Connection* conexion = nullptr, QWidget* parent = nullptr);

    // Shows the row for document Doc number Num with reason Inci (fixed when
    // Fijo); returns 1 when the row was written, 2 when cancelled.
    int registra(const QString& Doc, int Num, const QString& Inci, bool Fijo);

    static constexpr int kLongitudIncidencia = 50;

    // Parts of the window, for the program's tests.
    QLineEdit* eFecha;
    QLineEdit* eUsuario;
    QLineEdit* eDocumento;
    QLineEdit* eNumero;
    QLineEdit* eIncidencia;
    QPlainTextEdit* mNotas;

    void accept() override;  // writes the row; stays open when that fails

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool graba();

    db::Connection* conn_;
    QDateTime fecha_;
    QString usuario_;
    QString documento_;
    int numero_ = 0;
};
