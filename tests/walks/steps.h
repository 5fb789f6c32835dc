#pragma once
// Steps that several walks take the same way.

#include "walks/support/walk.h"

#include <QStringList>

class QAbstractItemView;

namespace walk {

// A main-menu item's path kept in a table of cases: written so, the walks'
// coverage list (coverage.cpp) reads it as it reads p.menu({...}).
inline QStringList menu(const QStringList& ruta) { return ruta; }
// A button's caption kept in a table of cases, read by the coverage of the
// main window's buttons (coverage.cpp) as it reads p.pulsa("..."); written
// walk::boton("...").
inline QString boton(const char* caption) { return QString::fromUtf8(caption); }

// Double-clicks a cell of a view with the mouse, brought into sight first.
void DobleClic(Paseo& p, QAbstractItemView* v, int fila, int columna);

// A customer given through "Auxiliares > Clientes": the card's "+", the
// fields by their labels, saved with the navigator's tick; the card closes.
void AltaCliente(Paseo& p, const QString& nombre, const QString& nif, const QString& ciudad);

// A device taken in with "Nueva reparación", typed field by field: the
// customer (with its tax number and phone when given), a SAMSUNG TELEVISOR
// of the model, its serial number and carrier when given, and on
// "Condiciones" the fault. `modeloNuevo`: the model is on no file yet, which
// the program says. Left unsaved: the step answers and saves.
struct Aviso {
    QString cliente = {};
    QString nif = {};
    QString telefono = {};
    QString modelo = {};
    QString serie = {};
    QString agencia = {};
    QString averia = {};
    bool modeloNuevo = false;
};
void TecleaAviso(Paseo& p, const Aviso& a);

// An article given in "Almacén > Artículos": "Nuevo Recambio", its code,
// description and sale price, saved with "Editar/Guardar"; the card stays open.
void AltaRecambio(Paseo& p, const QString& codigo, const QString& descripcion, const QString& precio);

// The customer of a sales document: the name typed in the header, then
// "Buscar Cliente" beside it; the lookup's choice is accepted when it asks.
void ClienteDocumento(Paseo& p, const QString& nombre);

// A line typed into the lines grid of a money document after its visible
// "+": code (empty for free text), description, units and price, each in
// its column as the grid orders them, then Enter.
void Linea(Paseo& p, const QString& codigo, const QString& descripcion, const QString& unidades, const QString& precio);

// Leaves the lines grid for the header, as a user does once the lines are
// typed: a click on the customer's name. The grid stores the line it held;
// no save is pressed for it.
void DejaLineas(Paseo& p);

// Clicks the cell of a grid in the column of that title, on the row whose
// first column shows `clave` (the first row when `clave` is empty).
void ClicCelda(Paseo& p, QAbstractItemView* v, const QString& clave, const QString& titulo);

// Checks that every column of a grid or tree is on screen whole as it
// opens, its title too: none cut at the right edge or scrolled off.
void ColumnasEnteras(Paseo& p, QAbstractItemView* v, const QString& que);

// Saves what the navigator holds in edit, when it still does (its tick is
// lit); leaving a grid row or a check box may have saved it already.
void Guarda(Paseo& p);

// The button with that caption on the line of the field of that label, right
// of the field (the "<<" of a date, the "..." of a file).
QWidget* BotonJunto(Paseo& p, const QString& etiqueta, const QString& caption);

// The text shown in the field beside that label in the active window (a
// line or a memo).

// The button of the main window's "Procesos" panel with that caption (the
// list's filter buttons above carry the processes' names as hints too),
// pressed and its change confirmed.
void Proceso(Paseo& p, const QString& boton);

// The text shown in the field beside that label in the active window.
QString Texto(Paseo& p, const QString& etiqueta);

// A file's text (UTF-8), empty when it cannot be read.
QString LeeFichero(const QString& fichero);

// The PDFs of the program folder's "Documentos PDF", newest last.
QStringList PdfsArchivados(Paseo& p);

// The one PDF "Documentos PDF" holds beyond `antes` (fails unless exactly
// one): its text; a copy stays beside the steps' screenshots.
QString PdfNuevo(Paseo& p, const QStringList& antes);

// Taps the product of the till's list whose picture caption holds that text.
void Toca(Paseo& p, const QString& texto);

// The family "01" the till shows ("BEBIDAS"), given in "Almacén > Familias":
// a new row, its till caption in its cell, the till's check box; closed.
void AltaFamiliaTpv(Paseo& p);

// An article of that family given in the open article card, saved.
void AltaArticuloTpv(Paseo& p, const QString& codigo, const QString& descripcion, const QString& pvp);

// The till's settings through its "Configurar": series 01, payment
// CONTADO, warehouse 01 and the tickets' customer "CLIENTE CONTADO".
void ConfiguraTpv(Paseo& p);

// The till's invoice of the day in the main program's "Gestión > Facturas
// de Venta": its customer "CLIENTE CONTADO" and its total; closed.
void FacturaTpv(Paseo& p, const QString& total);

// In the template chooser: "Generar PDF" on and every other output off,
// "Mostrar PDF" off, then the template's button; once the window of class
// `vuelta` is back, the new PDF's text.
QString SacaPdf(Paseo& p, const QString& plantilla, const char* vuelta);

}  // namespace walk
