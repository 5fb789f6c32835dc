#pragma once
// What the converter copies: the Paradox tables of the old version, the
// Firebird table each one goes to, and how its columns are named there.

#include <QString>
#include <QStringList>

#include <vector>

namespace converter {

// One row of the import, in order.
struct FilaMapa {
    QString origen;     // Paradox table, without extension
    QString destino;    // Firebird table
    bool vaciar;        // the target is emptied first (else the rows are appended)
    QString generador;  // generator of the target's ID column, or empty
};

// The 125 rows of the import. `origen` of the current repair-quote lines is
// the name variant found in `carpeta` (see NombreLineasPresupuestoRep).
std::vector<FilaMapa> MapaTablas(const QString& carpeta);

// The seven IRIS code tables, each onto the Firebird table of the same name.
std::vector<FilaMapa> TablasIRIS(bool vaciar);

// "LineasPresupuestoReparacion" when the folder holds that table, else
// "LineasPresupuestosReparacion".
QString NombreLineasPresupuestoRep(const QString& carpeta);

// Captions of the table list, in order, for the Paradox folder.
QStringList FilasLista(const QString& carpeta);

// The target column of a source column (without regard to case): the
// renamed ones of the field mapping, else the one of the same name.
QString CampoDestino(const QString& tablaDestino, const QString& campoOrigen);

// The old current tables whose rows belong to a repair order (column
// NUMERO), which the history review leaves out for repeated numbers.
QStringList TablasActualesDeReparacion(const QString& carpeta);

// The generator a map row names for the target, or empty.
QString GeneradorDelMapa(const QString& destino);

}  // namespace converter
