#pragma once
// The catalogue of alert rules checked at every save of a repair order: one
// table of predicates, by rule number; the rows of ALERTAS decide which are
// enabled, where they apply, their text and their level.

#include "datamodule/rules/line_calcs.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace dm::alertas {

// The IRIS codes of one repair line.
struct LineaIris {
    QString condicion, sintoma, seccion, defecto, reparacion, posicion, recambio;
};

// What the rules ask of the database; each has a safe answer when unset.
struct Consultas {
    // Other orders (not `numero`) with this RMA and brand.
    std::function<int(const QString& rma, const QString& marca, int numero)> otrasConRMA;
    // The business-area code of the order's model (empty: none).
    std::function<QString()> areaNegocio;
    // MODELO2 of the model's row in phSustitutos, when it has one.
    std::function<std::optional<QString>(const QString& modelo)> sustitutoPhilips;
    // The model has a row in phClaim_Models.
    std::function<bool(const QString& modelo)> modeloReclamacion;
    // The technician has an OPERARIOS row with APP_USER filled.
    std::function<bool(const QString& operario)> operarioConUsuario;
    // The commercial condition exists.
    std::function<bool(const QString& condicion)> existeCondicion;
};

// The order being saved and what the save knows of it.
struct Caso {
    Caso(const calc::Registro& o, std::vector<LineaIris> l = {}) : orden(o), lineas(std::move(l)) {}
    const calc::Registro& orden;  // REPARACIONES columns
    std::vector<LineaIris> lineas;
    QString marcaPhilips;    // Parametros.MarcaPhillips
    QString empresaPhilips;  // Parametros.EmpresaPhillips
    bool esPhilipsTV = false;
    bool nuevaMarca = false, nuevoTipoAparato = false, nuevoModelo = false;
    QDate hoy = QDate::currentDate();
    Consultas consultas;
};

struct Hallazgo {
    QString texto;
    bool bloquea = false;  // blocks when the rule's level is 3
};

// A rule's code: its findings on the order, given its text.
using CodigoRegla = std::function<std::vector<Hallazgo>(const Caso&, const QString& texto)>;
// The code of rule `id` (1 to 47); empty for another number.
CodigoRegla regla(int id);

// A row of ALERTAS.
struct FilaAlerta {
    int id = 0;
    bool mostrar = false, normal = false, garantia = false, reclamacion = false;
    QString procesos;  // "[04][07]"
    QString texto;
    int nivel = 0;
};

// The row applies to an order in `proceso` of repair type `tipo` ("1" no
// warranty, "2" warranty, "3" claim); none applies to an empty type.
bool aplica(const FilaAlerta& fila, int proceso, const QString& tipo);

struct Resultado {
    QString html;    // the alert window's message
    int lineas = 0;  // findings counted
    bool bloquea = false;
};

// Runs the enabled rows that apply on the order `numero` in `proceso`.
Resultado comprueba(const std::vector<FilaAlerta>& filas, const Caso& caso, int numero, int proceso);

// The texts are HTML-escaped; a level outside 1 to 3 is counted, not shown.
void anadeLinea(Resultado& r, const QString& texto, int nivel);

}  // namespace dm::alertas
