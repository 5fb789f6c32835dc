#pragma once
// The windows the spare-part search and the IRIS code check of the data
// module open from the main window: the article lookup (with the serial
// number of a serialised article), the article's notes, and the IRIS code
// lookups of each kind for the code set in use.

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QTableWidget;
struct TArticuloElegido;

namespace db {
class Connection;
}

namespace workshop {

// The article lookup on ARTICULOS of "MAESTROS" in the order of `indice`
// (empty: by code), starting at `valor`. For a serialised article with
// serial rows the serial list of that article follows; closing it without a
// pick leaves the serial to the line's rule. True with the pick in `elegido`.
bool EligeArticulo(db::Connection& conn, const QString& indice, const QString& valor, TArticuloElegido& elegido,
                   QWidget* padre);

// The IRIS lookup of field `campo` (IRIS_DEFECTO, IRIS_SINTOMA, IRIS_SECCION,
// IRIS_REPARACION, IRIS_CONDICION) on its code table `tabla`, restricted to
// the code set `objeto`, starting at `valor`. True with the code in `codigo`.
bool EligeCodigoIRIS(db::Connection& conn, const QString& campo, const QString& tabla, const QString& objeto,
                     const QString& valor, QString& codigo, QWidget* padre);

// "Notas Artículo": an article's notes, read only.
class TFNotasArticulos : public QDialog {
    Q_OBJECT
public:
    explicit TFNotasArticulos(QWidget* padre = nullptr);
    void Muestra(const QString& codigo, const QString& notas);

    QLabel* Articulo;  // the article's code
    QPlainTextEdit* Notas;
};

// "Búsqueda IRIS - Síntomas": the symptom groups, their details and the
// symptom codes of one code set; a symptom code is its group's code followed
// by its detail's, and the code list follows the two others to the nearest.
class TVLocSintomas : public QDialog {
    Q_OBJECT
public:
    TVLocSintomas(db::Connection& conn, const QString& objeto, QWidget* padre = nullptr);
    // The code list on the nearest code at or after `valor`.
    void Posiciona(const QString& valor);
    // The current symptom code, empty when the list has none.
    QString codigo() const;

    QTableWidget* Grupos;    // SINTOMA1
    QTableWidget* Detalles;  // SINTOMA2
    QTableWidget* Sintomas;  // SINTOMA

private:
    void sigueGrupoYDetalle();
};

}  // namespace workshop
