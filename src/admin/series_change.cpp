/*
 * Moves invoices from one series to another, shifting their numbers if asked, and carries the
 * change through the tables that refer to them. CuentaCambio, ChoqueCambio and AplicaCambio work
 * on a CambioSerie without any window. The first dialog calls them in that order, asking the user
 * before the last. The second dialog changes only the series of repairs and delivery notes not
 * invoiced yet, one row of its grid at a time, with SQL built from a small table. Both write an
 * INCIDENCIAS row in the same transaction as the change, so neither is stored without the other.
 */
#include "admin/series_change.h"

#include "core/windows/help_viewer.h"
#include "platform/base/error.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/messages.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace admin {

namespace {

// An invoice number is "empty" when it is null or 0.
constexpr const char* kSinFactura = "(FACTURA IS NULL OR FACTURA = 0)";
// The outer parentheses belong to the value: it is joined to other conditions with AND, and
// without them the OR would also take rows of other series whose number is 0.
constexpr const char* kSinFacturaGarantia = "(FACTURA_GARANTIA IS NULL OR FACTURA_GARANTIA = 0)";

// One UPDATE of the change. Those with soloSerie set carry no :SALTO parameter and the others do,
// which AplicaCambio relies on when it binds values.
struct Sentencia {
    QString sql;
    bool soloSerie;  // changes the series alone: nothing to do when it stays
};

// The statements of the change, in order. The two tables whose key holds
// the number are updated from the far end, so a shift within one series
// never meets a number not moved yet.
std::vector<Sentencia> sentencias(int salto) {
    // With 5, 6, 7 and a shift of 1, descending order moves 7 to 8 first, then 6 to 7; ascending
    // order would move 5 onto the 6 still there. A negative shift needs the opposite, so it keeps
    // the ascending default.
    const QString orden = salto > 0 ? " DESC" : "";
    // Rows without a number have statements of their own, which leave the number alone: adding a
    // shift of 10 to a 0 would turn "no invoice" into invoice 10. Each statement finds its rows by
    // the old series, so a table added here needs the same filter.
    return {
        {QString("UPDATE CABECERAS_ALBARANES SET SERIE_FACTURA = :NUEVA WHERE SERIE_FACTURA = :ANTIGUA AND %1")
             .arg(kSinFactura),
         true},
        {"UPDATE CABECERAS_ALBARANES SET SERIE_FACTURA = :NUEVA, FACTURA = FACTURA + :SALTO "
         "WHERE SERIE_FACTURA = :ANTIGUA AND FACTURA <> 0",
         false},
        {"UPDATE CABECERAS_FACTURAS SET SERIE_FACTURA = :NUEVA, FACTURA = FACTURA + :SALTO "
         "WHERE SERIE_FACTURA = :ANTIGUA ORDER BY FACTURA" +
             orden,
         false},
        {"UPDATE LINEAS_FACTURAS SET SERIE_FACTURA = :NUEVA, FACTURA = FACTURA + :SALTO WHERE SERIE_FACTURA = :ANTIGUA",
         false},
        {"UPDATE FACTURAS_CLIENTES_VENCIMIENTOS SET SERIE = :NUEVA, NUMERO = NUMERO + :SALTO WHERE SERIE = :ANTIGUA",
         false},
        // The invoice's bills follow it, or they name an invoice that is gone.
        {"UPDATE EFECTOS SET SERIE_FACTURA = :NUEVA, FACTURA = FACTURA + :SALTO WHERE SERIE_FACTURA = :ANTIGUA "
         "ORDER BY FACTURA" +
             orden,
         false},
        {"UPDATE FACTURAS_PROVEEDORES SET SERIE = :NUEVA, NUMERO = NUMERO + :SALTO WHERE SERIE = :ANTIGUA "
         "ORDER BY NUMERO" +
             orden,
         false},
        {"UPDATE LINEAS_FACTURAS_PRO SET SERIE = :NUEVA, FACTURA = FACTURA + :SALTO WHERE SERIE = :ANTIGUA", false},
        {"UPDATE FACTURAS_PROVEEDORES_VTOS SET SERIE = :NUEVA, NUMERO = NUMERO + :SALTO WHERE SERIE = :ANTIGUA", false},
        {QString("UPDATE REPARACIONES SET SERIE_FACTURA = :NUEVA WHERE SERIE_FACTURA = :ANTIGUA AND %1")
             .arg(kSinFactura),
         true},
        // An order billed by invoice has its number shifted; one billed by
        // delivery note keeps the note's number.
        {"UPDATE REPARACIONES SET SERIE_FACTURA = :NUEVA, FACTURA = FACTURA + :SALTO "
         "WHERE SERIE_FACTURA = :ANTIGUA AND FACTURA <> 0 AND TIPO_FACTURACION = 'F'",
         false},
        {"UPDATE REPARACIONES SET SERIE_FACTURA = :NUEVA "
         "WHERE SERIE_FACTURA = :ANTIGUA AND FACTURA <> 0 AND TIPO_FACTURACION = 'A'",
         true},
        {QString("UPDATE REPARACIONES SET SERIE_FACTURA_GARANTIA = :NUEVA "
                 "WHERE SERIE_FACTURA_GARANTIA = :ANTIGUA AND %1")
             .arg(kSinFacturaGarantia),
         true},
        {"UPDATE REPARACIONES SET SERIE_FACTURA_GARANTIA = :NUEVA, FACTURA_GARANTIA = FACTURA_GARANTIA + :SALTO "
         "WHERE SERIE_FACTURA_GARANTIA = :ANTIGUA AND FACTURA_GARANTIA <> 0 AND TIPO_FACTURACION_GARANTIA = 'F'",
         false},
        {"UPDATE REPARACIONES SET SERIE_FACTURA_GARANTIA = :NUEVA "
         "WHERE SERIE_FACTURA_GARANTIA = :ANTIGUA AND FACTURA_GARANTIA <> 0 AND TIPO_FACTURACION_GARANTIA = 'A'",
         true},
    };
}

// Values for the statement's named parameters. Pass conSalto as false for a statement without
// :SALTO, so that the values match the names it uses.
db::Params parametros(const CambioSerie& c, bool conSalto = true) {
    db::Params p = {{"NUEVA", c.nueva}, {"ANTIGUA", c.antigua}};
    if (conSalto) p.emplace_back("SALTO", c.salto);
    return p;
}

// Exact comparison, so upper and lower case count as different series. The dialogs trim the texts
// before they get here.
bool misma(const CambioSerie& c) { return c.antigua == c.nueva; }

// Only the statements that change something.
std::vector<QString> aEjecutar(const CambioSerie& c) {
    std::vector<QString> s;
    // From 99 to 99 with a shift of 3, the five series-only statements drop out and ten remain.
    // With a shift of 0 none remain. From 99 to 98 all fifteen run, even with a shift of 0.
    for (const Sentencia& x : sentencias(c.salto))
        if (!(misma(c) && x.soloSerie) && !(misma(c) && c.salto == 0)) s.push_back(x.sql);
    return s;
}

// Binds :ANTIGUA alone, so the SQL passed in must use no other parameter.
qint64 cuenta(db::Connection& c, const QString& sql, const CambioSerie& cambio, db::Transaction* t = nullptr) {
    return db::Query::scalar(c, sql, {{"ANTIGUA", cambio.antigua}}, t).asInt();
}

// Writes the log row inside the caller's transaction, so it disappears with the change if that is
// not committed. The text is cut to 50 characters; the detail goes in the notes.
void incidencia(db::Connection& c, db::Transaction& t, const QString& documento, const QString& texto,
                const QString& notas) {
    db::Query::exec(c,
                    "INSERT INTO INCIDENCIAS (FECHA, USUARIO, DOCUMENTO, NUMERO, INCIDENCIA, NOTAS) "
                    "VALUES (CURRENT_TIMESTAMP, CURRENT_USER, :DOCUMENTO, NULL, :INCIDENCIA, :NOTAS)",
                    {{"DOCUMENTO", documento}, {"INCIDENCIA", texto.left(50)}, {"NOTAS", notas}}, &t);
}

// Shared by the confirmation question and the notes of the log row, so the user and the log see
// the same wording.
QString textoRecuento(const Recuento& r) {
    return QStringLiteral("%1 albaranes, %2 facturas de venta, %3 facturas de compra y %4 reparaciones")
        .arg(r.albaranes)
        .arg(r.facturas)
        .arg(r.compras)
        .arg(r.reparaciones);
}

// With autoDefault off, pressing Enter in one of the edit fields does not click a button and start
// a change. The button has no parent until a layout takes it.
QPushButton* boton(const QString& texto, const QString& nombre) {
    auto* b = new QPushButton(texto);
    b->setObjectName(nombre);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// Counts the documents the change would touch, with conditions that mirror those of the UPDATE
// statements. A change to either side must be made in the other, or the question to the user gives
// a wrong figure.
Recuento CuentaCambio(db::Connection& c, const CambioSerie& x) {
    Recuento r;
    // Agrees with aEjecutar, which gives no statement for the same series without a shift.
    if (misma(x) && x.salto == 0) return r;
    const bool igual = misma(x);
    // Within one series only numbers move, so delivery notes not invoiced yet are left out of the
    // count.
    r.albaranes = cuenta(c,
                         QString("SELECT COUNT(*) FROM CABECERAS_ALBARANES WHERE SERIE_FACTURA = :ANTIGUA%1")
                             .arg(igual ? " AND FACTURA <> 0" : ""),
                         x);
    // Invoices are counted by their header; the lines, due dates and bills that follow them are
    // not added to the figure.
    r.facturas = cuenta(c, "SELECT COUNT(*) FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = :ANTIGUA", x);
    r.compras = cuenta(c, "SELECT COUNT(*) FROM FACTURAS_PROVEEDORES WHERE SERIE = :ANTIGUA", x);
    // One query with OR counts a repair once even when both its customer and its warranty invoice
    // are in the series. Within one series only type 'F' counts, because type 'A' keeps its number
    // and nothing in it would change.
    r.reparaciones = cuenta(
        c,
        igual ? "SELECT COUNT(*) FROM REPARACIONES WHERE "
                "(SERIE_FACTURA = :ANTIGUA AND FACTURA <> 0 AND TIPO_FACTURACION = 'F') OR "
                "(SERIE_FACTURA_GARANTIA = :ANTIGUA AND FACTURA_GARANTIA <> 0 AND TIPO_FACTURACION_GARANTIA = 'F')"
              : QString("SELECT COUNT(*) FROM REPARACIONES WHERE "
                        "(SERIE_FACTURA = :ANTIGUA AND (%1 OR TIPO_FACTURACION IN ('F', 'A'))) OR "
                        "(SERIE_FACTURA_GARANTIA = :ANTIGUA AND (%2 OR TIPO_FACTURACION_GARANTIA IN ('F', 'A')))")
                    .arg(kSinFactura, kSinFacturaGarantia),
        x);
    return r;
}

// Returns the first new number that cannot be used, as "series/number", or an empty text when
// there is none. Moving 99/3 to series 98 with a shift of -5 gives "98/-2". Within one series only
// the limit of 0 is tested: all its numbers move by the same amount, so they cannot end up equal
// to one another.
QString ChoqueCambio(db::Connection& c, const CambioSerie& x) {
    // Table and column names cannot be bound as parameters, so they are put into the SQL text
    // through %1, %2 and %3.
    struct Tabla {
        const char* tabla;
        const char* serie;
        const char* numero;
    };
    for (const Tabla& t :
         {Tabla{"CABECERAS_FACTURAS", "SERIE_FACTURA", "FACTURA"}, Tabla{"FACTURAS_PROVEEDORES", "SERIE", "NUMERO"}}) {
        // A number that the shift leaves at 0 or below is no invoice number either.
        const QString sql =
            QString(
                "SELECT FIRST 1 A.%3 + CAST(:SALTO AS INTEGER) FROM %1 A WHERE A.%2 = :ANTIGUA AND "
                "(A.%3 + CAST(:SALTO AS INTEGER) <= 0 OR EXISTS (SELECT 1 FROM %1 B WHERE B.%2 = :NUEVA AND "
                "B.%2 <> :ANTIGUA AND B.%3 = A.%3 + CAST(:SALTO AS INTEGER))) "
                "ORDER BY A.%3")
                .arg(t.tabla, t.serie, t.numero);
        // Null means that no row met the condition, which is also the result when the old series
        // has no invoices.
        const db::Value n = db::Query::scalar(c, sql, parametros(x));
        if (!n.isNull()) return x.nueva + "/" + QString::number(n.asInt());
    }
    return {};
}

// Checks for a clash itself, whoever calls it, and throws base::Error before any write.
void AplicaCambio(db::Connection& c, const CambioSerie& x) {
    const QString choque = ChoqueCambio(c, x);
    if (!choque.isEmpty())
        throw base::Error(
            QStringLiteral("La factura %1 ya existe o no es válida: no se ha cambiado nada.").arg(choque));
    // Counted before the updates, because afterwards the rows no longer carry the old series and
    // could not be found by it.
    const Recuento r = CuentaCambio(c, x);
    // All the statements and the log row share this transaction. An exception in any of them skips
    // the commit, so a half-moved series is never committed.
    db::Transaction t(c);
    db::TransactionGuard g(t);
    for (const QString& s : aEjecutar(x)) db::Query::exec(c, s, parametros(x, s.contains(":SALTO")), &t);
    incidencia(c, t, "FV", QString("Cambio serie %1 a %2, incremento %3").arg(x.antigua, x.nueva).arg(x.salto),
               textoRecuento(r));
    g.commit();
}

// ---------------------------------------------------------------------------

TFCambioSerieyNumerosFactura::TFCambioSerieyNumerosFactura(db::Connection& c, QWidget* parent)
    : QDialog(parent), conexion_(c) {
    setObjectName("FCambioSerieyNumerosFactura");
    setWindowTitle("Cambio Serie y Numeros Factura");
    auto* aviso = new QLabel(
        QStringLiteral("Es aconsejable cerrar el resto de Talioras y realizar una copia de seguridad antes de  "
                       "ejecutar este proceso."));
    aviso->setWordWrap(true);
    // The initial values, 99 to 99 with an increment of 0, describe no change: CuentaCambio
    // returns for them without a query.
    eSerieOriginal = new QLineEdit("99");
    eSerieOriginal->setObjectName("eSerieOriginal");
    eNuevaSerie = new QLineEdit("99");
    eNuevaSerie->setObjectName("eNuevaSerie");
    for (QLineEdit* e : {eSerieOriginal, eNuevaSerie}) e->setMaxLength(2);
    eIncremento = new QLineEdit("0");
    eIncremento->setObjectName("eIncremento");
    // Nine digits at most keep the value within a 32-bit int, whose limit is 2147483647. The
    // pattern also lets through an empty text or a lone sign, which RealizarCambios rejects.
    eIncremento->setValidator(new QRegularExpressionValidator(QRegularExpression("[-+]?[0-9]{0,9}"), eIncremento));
    auto* grupo = new QGroupBox(" Cambios a Efectuar ");
    auto* f = new QFormLayout(grupo);
    f->addRow("Serie Original", eSerieOriginal);
    f->addRow("Nueva Serie", eNuevaSerie);
    f->addRow(QStringLiteral("Incremento Número Factura"), eIncremento);
    QPushButton* realizar = boton("Realizar Cambios", "btnRealizar");
    QPushButton* ayuda = boton("Ayuda", "btnAyuda");
    QPushButton* cancelar = boton("Cancelar", "btnCancelar");
    // The dialog closes only after a change was made; otherwise it stays open with the values
    // typed.
    connect(realizar, &QPushButton::clicked, this, [this] {
        if (RealizarCambios()) accept();
    });
    connect(ayuda, &QPushButton::clicked, this,
            [] { ui::guard([] { TFHelp::MuestraTema("CambiarSerieDocumentos.html"); }); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(realizar);
    botones->addWidget(ayuda);
    botones->addWidget(cancelar);
    auto* v = new QVBoxLayout(this);
    v->addWidget(aviso);
    v->addWidget(grupo);
    v->addLayout(botones);
    // At least 440 wide; the 0 leaves the height as the layout asks.
    setFixedSize(sizeHint().expandedTo(QSize(440, 0)));
}

// Validates, counts, looks for a clash, asks and applies, in that order. Returns true only when
// the change was applied; a refusal, a clash or nothing to change gives false.
bool TFCambioSerieyNumerosFactura::RealizarCambios() {
    CambioSerie x{eSerieOriginal->text().trimmed(), eNuevaSerie->text().trimmed(), 0};
    bool ok = false;
    x.salto = eIncremento->text().toInt(&ok);
    if (x.antigua.isEmpty() || x.nueva.isEmpty() || !ok) {
        ui::Messages::error(QStringLiteral("Indique las dos series y un incremento numérico."));
        return false;
    }
    // Set only after AplicaCambio returns, so an exception from it leaves this false.
    bool hecho = false;
    ui::guard([&] {
        const Recuento r = CuentaCambio(conexion_, x);
        if (r.total() == 0) {
            ui::Messages::information(QStringLiteral("No hay ningún documento que cambiar."));
            return;
        }
        // Tested before asking, so the user is not asked to confirm an impossible change.
        // AplicaCambio repeats the test, as data may change while the question is open.
        const QString choque = ChoqueCambio(conexion_, x);
        if (!choque.isEmpty()) {
            ui::Messages::error(
                QStringLiteral("La factura %1 ya existe o no es válida: no se ha cambiado nada.").arg(choque));
            return;
        }
        if (!ui::Messages::askYes(QStringLiteral("Se cambiarán %1 de la serie %2 a la serie %3 (incremento %4). "
                                                 "¿Desea continuar?")
                                      .arg(textoRecuento(r), x.antigua, x.nueva)
                                      .arg(x.salto)))
            return;
        AplicaCambio(conexion_, x);
        hecho = true;
        ui::Messages::information(QString("Cambio realizado: %1 documentos.").arg(r.total()));
    });
    return hecho;
}

void TFCambioSerieyNumerosFactura::keyPressEvent(QKeyEvent* e) {
    // Ctrl+F1 goes on to QDialog, as do the other keys, among them Escape, which closes the
    // dialog.
    if (e->key() == Qt::Key_F1 && !(e->modifiers() & Qt::ControlModifier)) {
        ui::guard([] { TFHelp::MuestraTema("CambiarSerieDocumentos.html"); });
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------------------

namespace {

struct FilaSeries {
    const char* etiqueta;
    const char* tabla;
    const char* columna;
    const char* vacia;  // the row has no invoice yet
};

// Found by position: the constructor uses the index for the controls and Actualizar uses the Fila
// value, so the order here must agree with that enumeration.
const FilaSeries kFilas[] = {
    {"Cambiar Serie Cliente", "REPARACIONES", "SERIE_FACTURA", kSinFactura},
    {"Cambiar Serie Garantía", "REPARACIONES", "SERIE_FACTURA_GARANTIA", kSinFacturaGarantia},
    {"Cambiar Serie Albaranes", "CABECERAS_ALBARANES", "SERIE_FACTURA", kSinFactura},
};

}  // namespace

TFCambioSeries::TFCambioSeries(db::Connection& c, QWidget* parent) : QDialog(parent), conexion_(c) {
    setObjectName("FCambioSeries");
    setWindowTitle("Cambio Series Facturas");
    auto* rejilla = new QGridLayout;
    // The limit must equal the number of rows in kFilas. The index ties a row's fields, button and
    // result label together.
    for (int i = 0; i < 3; ++i) {
        actual[size_t(i)] = new QLineEdit("00");
        nueva[size_t(i)] = new QLineEdit("00");
        for (QLineEdit* e : {actual[size_t(i)], nueva[size_t(i)]}) {
            e->setMaxLength(2);
            e->setFixedWidth(40);
        }
        actual[size_t(i)]->setObjectName(QString("eActual%1").arg(i));
        nueva[size_t(i)]->setObjectName(QString("eNueva%1").arg(i));
        resultado[size_t(i)] = new QLabel("0 Cambios");
        resultado[size_t(i)]->setObjectName(QString("lResultado%1").arg(i));
        resultado[size_t(i)]->setMinimumWidth(100);
        QPushButton* b = boton("Actualizar", QString("btnActualizar%1").arg(i));
        // The index is captured by value, since the loop variable is gone by the time the button
        // is clicked.
        connect(b, &QPushButton::clicked, this, [this, i] { Actualizar(Fila(i)); });
        rejilla->addWidget(new QLabel(QString::fromUtf8(kFilas[i].etiqueta)), i, 0);
        rejilla->addWidget(actual[size_t(i)], i, 1);
        rejilla->addWidget(new QLabel("por Serie"), i, 2);
        rejilla->addWidget(nueva[size_t(i)], i, 3);
        rejilla->addWidget(b, i, 4);
        rejilla->addWidget(resultado[size_t(i)], i, 5);
    }
    QPushButton* ayuda = boton("A&yuda", "btnAyuda");
    QPushButton* cerrar = boton("&Cerrar", "btnCerrar");
    connect(ayuda, &QPushButton::clicked, this,
            [] { ui::guard([] { TFHelp::MuestraTema("CambiarContadores.html"); }); });
    // Each row commits its own change when its button is pressed, so closing has nothing left to
    // save or undo.
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(ayuda);
    botones->addWidget(cerrar);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel("Esta opción permite cambiar las series de Reparaciones no facturadas"));
    v->addLayout(rejilla);
    v->addLayout(botones);
    setFixedSize(sizeHint());
}

// Changes the series of one grid row's documents that have no invoice number. Invoiced ones are
// left alone, so no number can clash and no other table has to follow.
void TFCambioSeries::Actualizar(Fila fila) {
    const FilaSeries& f = kFilas[fila];
    // The count and the update share this condition. For the first row it reads: SERIE_FACTURA =
    // :ANTIGUA AND (FACTURA IS NULL OR FACTURA = 0).
    const QString donde =
        QString("%1 = :ANTIGUA AND %2").arg(QString::fromLatin1(f.columna), QString::fromLatin1(f.vacia));
    const CambioSerie x{actual[size_t(fila)]->text().trimmed(), nueva[size_t(fila)]->text().trimmed(), 0};
    ui::guard([&] {
        const qint64 n = cuenta(conexion_, QString("SELECT COUNT(*) FROM %1 WHERE %2").arg(f.tabla, donde), x);
        // With nothing found there is no question and the label shows 0. Answering no leaves the
        // label with its earlier text.
        if (n > 0 && !ui::Messages::askYes(QStringLiteral("Se cambiarán %1 documentos de la serie %2 a la serie "
                                                          "%3. ¿Desea continuar?")
                                               .arg(n)
                                               .arg(x.antigua, x.nueva)))
            return;
        // Taken from the UPDATE itself rather than from the earlier count, as rows may have
        // changed while the question was open.
        qint64 cambiados = 0;
        if (n > 0) {
            db::Transaction t(conexion_);
            db::TransactionGuard g(t);
            cambiados =
                db::Query::exec(conexion_, QString("UPDATE %1 SET %2 = :NUEVA WHERE %3").arg(f.tabla, f.columna, donde),
                                parametros(x, false), &t);
            incidencia(conexion_, t, fila == Albaranes ? "AV" : "RE",
                       QString("%1 %2 a %3").arg(QString::fromUtf8(f.etiqueta), x.antigua, x.nueva),
                       QString("%1 documentos").arg(cambiados));
            g.commit();
        }
        // Reached only after the commit or when there was nothing to change, so a failed update
        // does not show a figure.
        resultado[size_t(fila)]->setText(QString("%1 Cambios").arg(cambiados));
    });
}

void TFCambioSeries::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1 && !(e->modifiers() & Qt::ControlModifier)) {
        ui::guard([] { TFHelp::MuestraTema("CambiarContadores.html"); });
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace admin
