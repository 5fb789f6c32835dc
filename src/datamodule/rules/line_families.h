#pragma once
// The rules every document line shares, declared once per line dataset and
// run by one set of handlers (TDM::RegistraFamiliaLineas).
//
// A stored line's effects (stock, article accumulators, reservations, the
// header's running totals) are present exactly once. Saving a line takes
// the stored line's effects out, writes the line and puts the new effects
// in, in one transaction together with the header's totals; deleting takes
// them out and deletes the line in one. Nothing is taken out while a line is
// merely being edited, so cancelling an edit or a new line changes nothing,
// and a failure part way rolls the whole change back: the line goes back to
// the state it was in before the save, with what the user typed.

#include "platform/db/dataset.h"
#include "platform/db/sql_dataset.h"
#include "platform/db/table_dataset.h"
#include "platform/db/transaction.h"
#include "platform/db/value.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class TDM;

namespace dm {

// A change of a document (its lines, their effects, the header's totals)
// or of any record with what its rules write besides: the transaction guard
// on the module's default transaction. A change started inside another
// joins it; only the outermost one commits. Its rollback reads again every
// dataset a change of it touched.
class CambioDocumento : public db::TransactionGuard {
public:
    explicit CambioDocumento(TDM& dm);
    // On a connection of its own (a program without the main data module).
    explicit CambioDocumento(db::Connection& conexion);

    // What a rollback does to a pending edit of a touched dataset: cancels
    // it (the edit was part of the change), or keeps it and skips the
    // dataset (the user is typing into it).
    enum class Edicion { Cancela, Conserva };
    // Read again when the change is rolled back.
    void toca(db::Dataset& ds, Edicion edicion = Edicion::Cancela);
    void confirma() { commit(); }
    void anula() { rollback(); }
    // This change started the transaction (it commits or rolls back).
    bool esPrincipal() const { return owns(); }
};

// The change of one record's save or deletion, held from its before-event
// to its after-event or error event.
class CambioPendiente {
public:
    explicit CambioPendiente(TDM& dm);
    explicit CambioPendiente(db::Connection& conexion) : conexion_(conexion) {}
    // Starts the change; one left half way (its after-event never came) is
    // rolled back first.
    CambioDocumento& inicia();
    // Runs `reglas` in the running change; a failure rolls it back and goes on up.
    void ejecuta(const std::function<void()>& reglas);
    void confirma();  // the after-event
    void anula();     // the error event, a cancel: rolled back
    bool enCurso() const { return bool(cambio_); }

private:
    db::Connection& conexion_;
    std::unique_ptr<CambioDocumento> cambio_;
};

// A part of the one statement (an EXECUTE BLOCK) a line's save writes its
// effects and its header's totals with, where the header's totals go under
// the guard of FamiliaLineas::cabeceraSinReleer: PSQL whose variables are
// quoted, so that only the block's parameters (`entradas`, named by
// `valores`) are rewritten. Its names must not clash with another part's.
struct ParteBloque {
    QString entradas;   // "P_X TIPO = :X, ..."
    QString variables;  // "DECLARE ...; "
    // Before the header's update. Setting SIGUE to 0 leaves the header
    // unwritten: its totals are then worked out again from the stored row
    // and written as the family writes them without the block.
    QString antes;
    // After it, once it wrote the header's row.
    QString despues;
    QStringList salidas;  // the block's outputs it sets: "MUEVE SMALLINT"
    db::Params valores;
    // Its outputs once the block ran.
    std::function<void(const db::Row& salidas)> leidas;
    // Of the header's totals (the instalments they write): gone when the
    // header is not written in the block, the totals being worked out again.
    bool deCabecera = false;
};

// A sale's stock and sales moves (OperacionesStock::ActualizaVentaStock) as
// a part of the block; the zero-stock warning once it ran.
ParteBloque ParteVentaStock(TDM& dm, const QString& almacen, const QString& codigo, double unidades, double importe,
                            int signo);
// Row `fila` (column -> value) inserted into `tabla` with its ID from
// `generador`, as a part whose names begin with `prefijo`; `hecho` gets the ID.
ParteBloque ParteInsercion(const QString& tabla, const QString& generador, const QHash<QString, db::Value>& fila,
                           const QString& prefijo, std::function<void(const db::Value& id)> hecho);

// The line whose effects move: put in (signo +1) after a save, taken out
// (signo -1) before it is saved again or deleted. Taken out, its values are
// those stored in the database.
class Linea {
public:
    Linea(TDM& dm, db::Dataset& lineas, db::Dataset* cabecera, int signo, const QHash<QString, db::Value>* guardada,
          CambioDocumento* cambio);

    TDM& dm;
    db::Dataset& lineas;
    int signo;

    db::Value valor(const QString& campo) const;
    QString texto(const QString& campo) const { return valor(campo).asString().trimmed(); }
    double numero(const QString& campo) const { return valor(campo).asDouble(); }
    // Null, zero or blank.
    bool vacio(const QString& campo) const;
    QString articulo() const { return texto("CODIGO_RECAMBIO"); }
    // A recycling-fee line ("cnn_" + the article's code).
    bool esCanon() const { return articulo().startsWith("cnn_"); }

    // The header on the line's document, or null when it is not at hand
    // (closed, or on another document).
    db::Dataset* cabecera() const;
    // A header column of the line's document, read from the header dataset
    // or from its table.
    db::Value deCabecera(const QString& campo) const;
    // The header's running total moves by signo x importe, rounded to the
    // currency unless told not to.
    void sumaCabecera(const QString& campo, double importe, bool redondea = true);
    bool cabeceraCambiada() const { return cabeceraCambiada_; }

    // Stock of the article in the warehouse named by the header's column:
    // sentido -1 takes the units out of it when the line is put in.
    void stock(const QString& campoAlmacen, double unidades, int sentido);

    // Where the line's save writes its header's totals in one block, `parte`
    // goes into it (true); otherwise the caller writes it at once (false).
    bool enBloque(ParteBloque parte);

private:
    db::Dataset* cabecera_;
    const QHash<QString, db::Value>* guardada_;
    CambioDocumento* cambio_;
    bool cabeceraCambiada_ = false;
};

// What one line dataset declares.
struct FamiliaLineas {
    db::TableDataset* lineas = nullptr;
    db::TableDataset* cabecera = nullptr;  // its master, the document header

    // What a stored line does: in with +1, out with -1.
    std::function<void(Linea&)> efectos;
    // The part of `efectos` that moves the header's running totals, alone
    // (EscribeCabeceraConLinea works them out before the line is written).
    std::function<void(Linea&)> efectosCabecera;
    // Steps of a save only, after its effects (prices, fee lines, questions).
    std::function<void(Linea&)> alGuardar;
    // After a save is committed, outside its transaction (questions that
    // must not hold rows locked while the user reads them, refreshes).
    std::function<void(Linea&)> trasConfirmar;
    // The header's derived totals once its running totals moved (the
    // document area installs them); the header is in edit state.
    std::function<void(TDM&, db::Dataset& cabecera)> totales;
    // Refuses any change of the document's lines (insert, edit, delete) by
    // throwing; runs after the line is read again.
    std::function<void(TDM&, db::Dataset& lineas)> compruebaCambio;
    // Pre-save steps after the line calculation (checks, serial numbers);
    // they run inside the save's transaction, after the stored line's
    // effects were taken out, and may abort the save.
    std::function<void(TDM&, db::Dataset& lineas)> antesDeGuardar;
    // Steps of a deletion only, after the stored line's effects went out,
    // in the deletion's transaction (what belongs to the line alone).
    std::function<void(Linea&)> alBorrar;

    bool calculaLinea = false;       // the line's amounts before the save (CalculosLinea)
    bool descuentoCabecera = false;  // a new line takes the header's DESCUENTO (DescuentoALinea)
    QString preguntaCancelar;        // asked before a cancel; anything but Yes keeps the edit
    bool cancelarGuarda = false;     // a cancel of a line whose key is set saves it instead
    bool guardaAlCerrar = false;     // the close-time auto-post, without the shared rule's rest
    QStringList almacenesCabecera;   // header columns read-only while the document has lines
    // More of the header's scroll rule, after the warehouse lock.
    std::function<void(TDM&, db::Dataset& cabecera)> alMoverCabecera;

    // Between a before-event and its after-event.
    struct Operacion {
        std::unique_ptr<CambioDocumento> cambio;
        bool insertando = false;
        bool cabecera = false;                // the header's totals moved
        QHash<QString, db::Value> pendiente;  // what was being saved, for a failure
        bool escrita = false;                 // its effects went with the line's own row
    };
    std::vector<Operacion> operaciones;
    bool restaurando = false;  // putting a failed save back: no rules
    // The header is going into edit to carry this family's totals (its
    // BeforeEdit need not read again what the user would edit).
    bool editandoCabecera = false;
    // The header's totals start from the header as this workstation holds
    // it, unread, and are written only over a stored row that is still
    // that (one statement); when another workstation has changed it, the
    // row is read again with its lock and the totals worked out once more
    // from what is stored.
    bool cabeceraSinReleer = false;
    // With it, a new line's own row goes into that block too, written when
    // the dataset posts it (a family without steps of its own after a save).
    bool filaEnBloque = false;
    bool corredorPuesto = false;  // the lines' insert runner is this family's, for the save under way
    // The moves of the header's running totals in the change, to work them
    // out again from the stored row; with `sinReleer` the header's edit
    // began without reading it.
    struct MovimientoCabecera {
        QString campo;
        double cambio = 0;
        bool redondea = true;
    };
    std::vector<MovimientoCabecera> movimientosCabecera;
    bool sinReleer = false;
    // The rows the header's totals write besides it (its instalments):
    // with `cabeceraSinReleer`, open, they are written only over rows still
    // as shown, and read again with the header when another workstation changed them.
    db::Dataset* filasDeTotales = nullptr;
    // While a save's effects and totals go into the block the header's
    // totals are written with (cabeceraSinReleer), its parts so far.
    bool recogeBloque = false;
    std::vector<ParteBloque> bloque;
    // The moves of the header's totals already written with the new line's
    // own block (EscribeCabeceraConLinea): the line's effects after its post
    // move the header only by what differs from them.
    std::vector<MovimientoCabecera> escritosConLinea;
    // The header's guarded updates with their names renamed BRC_, per
    // update (its statement names its inputs and outputs): renamed once.
    QHash<QString, db::SqlDataset::GuardedUpdate> cabeceraRenombrada;
};

// A new line's save whose row goes in a block of the caller's before the
// post writes the header's totals it moves in that same statement: the
// moves and the totals are worked out now, from the header as this
// workstation holds it, and its guarded update (its names beginning BRC_,
// apart from an insert's) is handed to `bloque`, which runs it with the
// rest and answers what it read back, or nothing when the header was not
// written (changed by another workstation; the line not written). `bloque`
// runs once, with no update when the header cannot go with it. False when
// the header was not written: the line's effects then move it after the
// post, as always.
using BloqueConCabecera = std::function<std::optional<db::Row>(const db::SqlDataset::GuardedUpdate* cabecera)>;
bool EscribeCabeceraConLinea(TDM& dm, FamiliaLineas& f, const BloqueConCabecera& bloque);

// Runs `trabajo` again while it fails on a row another workstation holds:
// with the server's wait, each try waits for that workstation's commit,
// which fails a read-committed update that waited on it. Relative updates
// of stock and accumulators go through it; it gives up after a few tries.
void Reintenta(const std::function<void()>& trabajo);

// What the current record holds, stored fields only.
QHash<QString, db::Value> valoresDe(const db::Dataset& ds);

// The stored values of row ID of the table, locked for the transaction;
// empty when there is no such row.
QHash<QString, db::Value> LeeFila(TDM& dm, const QString& tabla, const db::Value& id);

// A stored line of a family changed by a statement instead of its dataset
// (served or received units written by another document's line): its
// effects are taken out, `sets` ("RECIBIDAS = RECIBIDAS + :U") runs on its
// row with `params`, and the new row's effects go in, all in the running
// change; the family's dataset is read again when it shows the row.
void CambiaLineaGuardada(TDM& dm, db::TableDataset& lineas, const db::Value& id, const QString& sets,
                         const db::Params& params);

// While it lives, the events named run no handler.
class SinReglas {
public:
    SinReglas(db::Dataset& ds, std::initializer_list<db::DatasetEvent> eventos);

private:
    std::vector<std::unique_ptr<db::HandlerHook>> hooks_;
};

// A header's BeforeDelete that deletes its lines first (each through its
// line rules), all in one change with the header's own deletion; `pregunta`
// (when not empty) must be answered Yes, `despues` runs once the lines are
// gone (the incident register...).
void BorraConLineas(TDM& dm, db::Dataset& cabecera, db::Dataset& lineas, const QString& pregunta,
                    std::function<void(db::Dataset& cabecera)> despues);

}  // namespace dm
