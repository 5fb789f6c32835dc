/*
 * Builds and runs the module that holds the database connection, its transactions and the datasets
 * the windows bind to. The constructor sets up connection, events, timer and default hooks, has
 * creaDatasets turn the parsed definitions into live datasets, then lets the area objects install
 * their rules on them. datasets_ and origenes_ run in parallel with the definitions, so one index
 * means the same dataset in all three. Closing goes backwards through that list, both in
 * CierraDatasets and in the destructor. ConfiguraDM adjusts the finished datasets to the
 * parameters, and the PARAR_PROGRAMAS event closes everything before it ends the program.
 */
#include "datamodule/dm.h"

#include "datamodule/areas/articles.h"
#include "datamodule/areas/cash.h"
#include "datamodule/areas/customers.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/listings.h"
#include "datamodule/areas/purchasing.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/areas/sales.h"
#include "datamodule/definitions.h"

#include "common/parameters.h"
#include "core/utils/folders.h"
#include "platform/db/query.h"
#include "platform/db/readable_name.h"
#include "platform/ui/alert_window.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHash>

TDM* DM = nullptr;

namespace {

// Neither starts nor commits by itself: whoever uses TRManual must do both.
db::TransactionOptions manual() {
    db::TransactionOptions o;
    o.autoStart = false;
    o.autoCommit = false;
    return o;
}

// Lists and lookups only read. Read-only, it holds back no garbage
// collection while a list stays open all day: a read-write one left open
// keeps every record version written since by every workstation.
db::TransactionOptions readOnly() {
    db::TransactionOptions o;
    o.isolation = db::Isolation::ReadCommitted;
    o.readOnly = true;
    return o;
}

db::TransactionOptions autoCommitted() {
    db::TransactionOptions o;
    o.isolation = db::Isolation::ReadCommitted;
    o.autoCommit = true;
    return o;
}

}  // namespace

// Members are initialised in the order the class declares them, so the connection exists before
// the transactions and procedures that take it. The area objects receive a module whose dataset
// members are still null; they may use them only from enlaza and instala on, which run after
// creaDatasets.
TDM::TDM(QObject* owner)
    : QObject(owner),
      FDTransaction1(DatabaseMAESTROS.defaultTransaction()),
      TRRead(DatabaseMAESTROS, readOnly()),
      TRManual(DatabaseMAESTROS, manual()),
      TRProcedures(DatabaseMAESTROS, autoCommitted()),
      spGetContador(DatabaseMAESTROS, "GET_NUMERO_DOCUMENTO"),
      spGetContadorSerie(DatabaseMAESTROS, "GET_NUMERO_SERIE_DOCUMENTO"),
      spCreaClienteReparacion(DatabaseMAESTROS, "CREACLIENTEDESDEREPARACION"),
      spCALC_PENDIENTE_ART(DatabaseMAESTROS, "CALC_PENDIENTE_ART"),
      EventsAlerts(DatabaseMAESTROS),
      lineasStock_(std::make_unique<dm::AreaLineasStock>(*this)),
      articulos_(std::make_unique<dm::AreaArticulos>(*this)),
      clientes_(std::make_unique<dm::AreaClientes>(*this)),
      reparaciones_(std::make_unique<dm::AreaReparaciones>(*this)),
      ventas_(std::make_unique<dm::AreaVentas>(*this)),
      compras_(std::make_unique<dm::AreaCompras>(*this)),
      caja_(std::make_unique<dm::AreaCaja>(*this)),
      listados_(std::make_unique<dm::AreaListados>(*this)) {
    setObjectName("DM");
    dm::NombraRegistros();
    // Until the start-up sets them from the settings file and the login.
    db::ConnectionParams p;
    p.server = "127.0.0.1";
    p.port = 3050;
    p.user = "sysdba";
    p.charset = "UTF8";
    DatabaseMAESTROS.setParams(p);
    DatabaseMAESTROS.setDefinitionName("MAESTROS");

    // The counters run in an auto-committing transaction of their own, so a number taken does not
    // wait for the caller's transaction to end. GetNumeroSerieEnTransaccion is the variant that
    // does.
    spGetContador.setTransaction(&TRProcedures);
    spGetContadorSerie.setTransaction(&TRProcedures);

    EventsAlerts.setNames({"REPARACION_ACTUALIZADA", "PARAR_PROGRAMAS"});
    // The alerter follows the connection: it starts after each connect and stops while the
    // connection is still there to be used.
    connect(&DatabaseMAESTROS, &db::Connection::afterConnect, this, [this] { EventsAlerts.start(); });
    connect(&DatabaseMAESTROS, &db::Connection::beforeDisconnect, this, [this] { EventsAlerts.stop(); });
    connect(&EventsAlerts, &db::EventAlerter::alert, this, &TDM::EventsAlertsAlert);

    // Only the interval is set here, two minutes; the timer starts when the alert window closes.
    TMensajes.setInterval(120000);
    connect(&TMensajes, &QTimer::timeout, this, [this] { ui::guard([this] { TMensajesTimer(); }); });
    AdvAlertWindow1 = new ui::AlertWindow();
    AdvAlertWindow1->setDuration(5000);
    AdvAlertWindow1->setFade(0, 180, 20);
    // No tick comes while a message is on screen, and the full interval counts again from its
    // closing.
    connect(AdvAlertWindow1, &ui::AlertWindow::shown, this, [this] { TMensajes.stop(); });
    connect(AdvAlertWindow1, &ui::AlertWindow::closed, this, [this] { TMensajes.start(); });

    // Defaults that let the module work alone; the program may replace them later.
    Hooks.TerminaAplicacion = [] { QCoreApplication::quit(); };
    Hooks.Loguea = [](const QString&) {};
    Hooks.Sonido = [](const QString& nombre) { utils::ReproduceSonido(nombre); };
    Hooks.RegistraIncidencia = [this](const QString& Doc, int Num, const QString& Inci, bool) {
        // An empty document is sent as a default db::Value instead of an empty string, and the
        // text is cut to its first 50 characters.
        db::Query::exec(DatabaseMAESTROS,
                        "INSERT INTO INCIDENCIAS (FECHA, USUARIO, DOCUMENTO, NUMERO, INCIDENCIA) "
                        "VALUES (CURRENT_TIMESTAMP, CURRENT_USER, :DOCUMENTO, :NUMERO, :INCIDENCIA)",
                        {{"DOCUMENTO", Doc.isEmpty() ? db::Value() : db::Value(Doc)},
                         {"NUMERO", Num},
                         {"INCIDENCIA", Inci.left(50)}});
    };

    // Looks up Hooks.Sonido at each call instead of copying it, so a hook replaced later also
    // applies to the stock rules.
    lineasStock_->Stock.Sonido = [this](const QString& nombre) {
        if (Hooks.Sonido) Hooks.Sonido(nombre);
    };

    // The order matters: the rules need the datasets, and DM is published last, so an exception
    // before that leaves it unchanged.
    creaDatasets();
    InstalaReglas();
    DM = this;
}

void TDM::InstalaReglas() {
    const std::initializer_list<dm::Area*> areas = {lineasStock_.get(),  articulos_.get(), clientes_.get(),
                                                    reparaciones_.get(), ventas_.get(),    compras_.get(),
                                                    caja_.get(),         listados_.get()};
    // Two passes: every area has finished enlaza before the first instala runs, so an install step
    // may rely on the links of any other area.
    for (dm::Area* a : areas) a->enlaza();
    // The line families first: the other areas fill in their slots.
    for (dm::Area* a : areas) a->instala();
}

dm::OperacionesStock& TDM::Stock() const { return lineasStock_->Stock; }

TDM::~TDM() {
    // Only the instance that DM points to clears it; destroying another one leaves the pointer
    // alone.
    if (DM == this) DM = nullptr;
    // The datasets close while the connection is open and the area objects are alive, because a
    // close can post a record and run their handlers. The areas are members and go only after this
    // body ends.
    for (auto it = datasets_.rbegin(); it != datasets_.rend(); ++it) {
        try {
            (*it)->close();
        } catch (...) {
            // Going away: what cannot be stored now is lost with the module.
        }
    }
    // The sources go first, since each was built on one of the datasets deleted next.
    for (db::DataSource* s : origenes_) delete s;
    for (db::Dataset* d : datasets_) delete d;
    delete AdvAlertWindow1;
    try {
        EventsAlerts.stop();
        DatabaseMAESTROS.close();
    } catch (...) {
    }
}

// Works in three steps: create every dataset with its source, add fields and links, then fill the
// named members. An unknown name in the definitions throws, so a wrong definition stops the
// construction of the module.
void TDM::creaDatasets() {
    const auto& defs = dm::Definiciones();
    QHash<QString, db::Dataset*> porNombre;
    QHash<QString, db::DataSource*> origenPorNombre;
    auto transaccion = [this](const QString& nombre) -> db::Transaction* {
        // Null means the connection's default transaction.
        if (nombre.isEmpty()) return nullptr;
        if (nombre == "TRRead") return &TRRead;
        if (nombre == "TRManual") return &TRManual;
        if (nombre == "TRProcedures") return &TRProcedures;
        throw db::Error("Transacción desconocida en la definición de datasets: " + nombre);
    };

    for (const dm::DefinicionDataset& d : defs) {
        db::Dataset* ds = nullptr;
        db::SqlDataset* sql = nullptr;
        switch (d.tipo) {
        case dm::TipoDataset::Tabla: {
            auto* t = new db::TableDataset(&DatabaseMAESTROS, d.tabla);
            if (!d.indice.isEmpty()) t->setIndexName(d.indice);
            ds = sql = t;
            break;
        }
        case dm::TipoDataset::Consulta: ds = sql = new db::QueryDataset(&DatabaseMAESTROS, d.sql); break;
        case dm::TipoDataset::Memoria: ds = new db::MemoryDataset(); break;
        }
        // Memory datasets have no transaction, row limit or fetch mode, so sql stays null for
        // them.
        if (sql) {
            sql->setTransaction(transaccion(d.transaccion));
            sql->setUpdateTransaction(transaccion(d.transaccionEscritura));
            sql->setMaxRows(d.maxFilas);
            sql->setFetchAll(d.leerTodo);
        }
        ds->setName(d.nombre);
        ds->setReadOnly(d.soloLectura);
        auto* origen = new db::DataSource(ds);
        origen->setObjectName(d.origen);
        // Both lists grow together, and once per definition; the second loop, Origen and
        // ConfiguraDM depend on the matching indexes.
        datasets_.push_back(ds);
        origenes_.push_back(origen);
        porNombre.insert(d.nombre, ds);
        origenPorNombre.insert(d.origen, origen);
    }

    // Fields and links once every dataset exists: lookups and masters name others.
    for (size_t i = 0; i < defs.size(); ++i) {
        const dm::DefinicionDataset& d = defs[i];
        db::Dataset& ds = *datasets_[i];
        for (const dm::DefinicionColumna& c : d.columnas) {
            // A decimal passes its precision as the size: decimal(9,2) goes to addField as size 9
            // and scale 2, string(30) as size 30 and scale 0.
            const int tamano = c.tipo == db::FieldType::Decimal ? c.precision : c.tamano;
            db::Field* f = nullptr;
            if (c.clase == db::FieldKind::Lookup) {
                db::Dataset* lk = porNombre.value(c.datasetBusqueda);
                if (!lk)
                    throw db::Error(
                        QString("%1.%2 busca en %3, que no existe").arg(d.nombre, c.nombre, c.datasetBusqueda));
                f = &ds.addLookupField(c.nombre, c.tipo, tamano, c.campos, *lk, c.camposBusqueda, c.resultado);
            } else if (c.clase == db::FieldKind::Calculated) {
                f = &ds.addCalculatedField(c.nombre, c.tipo, tamano);
            } else {
                f = &ds.addField(c.nombre, c.tipo, tamano, c.escala);
            }
            f->setRequired(c.requerida).setKey(c.clave).setReadOnly(c.soloLectura);
            if (c.autoincremento) f->setAutoIncrement();
            if (!c.mascara.isEmpty()) f->setEditMask(c.mascara);
        }
        if (!d.campoId.isEmpty()) {
            db::Field* id = ds.findField(d.campoId);
            // The identifier need not be among the declared columns; a missing one is added as an
            // integer.
            if (!id) id = &ds.addField(d.campoId, db::FieldType::Integer);
            // With a generator named, the value comes from it; without one, the database fills the
            // field.
            if (!d.generador.isEmpty()) id->setGenerator(d.generador);
            else id->setAutoIncrement();
        }
        if (d.retardoMaestro > 0) ds.setMasterDelay(d.retardoMaestro);
        // A link needs both the source and the master's fields; with either missing the dataset
        // stays independent.
        if (!d.maestro.isEmpty() && !d.camposMaestro.isEmpty()) {
            // Masters are looked up by data source name, not by dataset name as the lookups above
            // are.
            db::DataSource* m = origenPorNombre.value(d.maestro);
            if (!m) throw db::Error(QString("%1 sigue a %2, que no existe").arg(d.nombre, d.maestro));
            ds.setMaster(m, d.camposMaestro, d.camposDetalle);
        }
        if (d.autoPost)
            ds.addHandler(db::DatasetEvent::BeforeClose, [this](db::Dataset& x) { TReparacionesBeforeClose(x); });
    }

// Fills the members that the same list declares in MiembrosDatasets. The cast gives null when the
// definition built another class than the list states, so a mismatch in kind throws just as a
// missing name does.
#define DM_DATASET(clase, nombre, origen)                    \
    nombre = qobject_cast<clase*>(porNombre.value(#nombre)); \
    origen = origenPorNombre.value(#origen);                 \
    if (!nombre || !origen) throw db::Error("La definición de datasets no tiene " #nombre " con " #origen);
#include "datamodule/datasets.inc"
#undef DM_DATASET
}

// Compares the exact name, case included, and returns null when there is none.
db::Dataset* TDM::Dataset(const QString& nombre) const {
    for (db::Dataset* d : datasets_)
        if (d->name() == nombre) return d;
    return nullptr;
}

db::DataSource* TDM::Origen(const QString& nombreDataset) const {
    for (size_t i = 0; i < datasets_.size(); ++i)
        if (datasets_[i]->name() == nombreDataset) return origenes_[i];
    return nullptr;
}

void TDM::ConfiguraDM() {
    Reparaciones().IndicarActualizacion = Parametros.AvisoActualizacion;
    Stock().IndicarStockCero = Parametros.AvisoStockCero;
    Reparaciones().NombreContadorResguardo = "RESGUARDO";
    for (size_t i = 0; i < datasets_.size(); ++i) {
        origenes_[i]->setAutoEdit(ParametrosUsuario.F9Opcional);
        auto* t = qobject_cast<db::TableDataset*>(datasets_[i]);
        // Leaves out whatever is not a table, and tables already on the default transaction, so a
        // second call has nothing more to move.
        if (!t || t->transaction() == nullptr) continue;
        // Null is the connection's default transaction, FDTransaction1.
        const bool abierto = t->isActive();
        // An open table is closed for the change and reopened afterwards; one that was closed
        // stays closed. Only the reading transaction changes, not the one for updates.
        if (abierto) t->close();
        t->setTransaction(nullptr);
        if (abierto) t->open();
    }
    Reparaciones().CambioPoliza = false;
}

void TDM::TReparacionesBeforeClose(db::Dataset& dataset) {
    db::autoPostOnClose(dataset);
    // Closing any dataset with this rule also closes the supplier lookup. The comparison keeps the
    // lookup from closing itself again from within its own close.
    if (lkProveedoresPedidos && &dataset != lkProveedoresPedidos) lkProveedoresPedidos->close();
}

// Tries a normal close first. If that throws, the pending edit is dropped and the dataset closed
// again, so it does not stay open because of one bad record.
void TDM::cierraDataset(db::Dataset& ds) {
    ui::guard([&] {
        try {
            ds.close();
        } catch (...) {
            // A record the close rule could not store: the close goes on without it.
            if (ds.isEditing()) ds.cancel();
            ds.close();
            // Passes the first error on to ui::guard, so the user learns that the record was not
            // stored.
            throw;
        }
    });
}

void TDM::CierraDatasets() {
    for (auto it = datasets_.rbegin(); it != datasets_.rend(); ++it)
        if ((*it)->isActive()) cierraDataset(**it);
}

void TDM::ConfiguraGrid(ui::GridLayout& grid, const db::Dataset& dataset) {
    grid.columns.clear();
    for (const db::Field* f : dataset.fields()) {
        ui::GridColumnLayout c;
        c.field = f->name();
        c.title = db::caption(*f);
        const QString nombre = f->name().toUpper();
        // The two picture columns get 18 pixels, the others 8 per character: a display width of 10
        // gives 80. As 18 is not a multiple of 8, the grid version below can recognise picture
        // columns by their width.
        c.width = (nombre == "PROCESO" || nombre == "ESTADO") ? 18 : 8 * f->displayWidth();
        c.readOnly = f->isReadOnly();
        grid.columns.append(c);
    }
}

void TDM::ConfiguraGrid(ui::DataGrid& grid) {
    ui::DatasetModel* modelo = grid.datasetModel();
    // A grid without a model or dataset is left as it is.
    if (!modelo || !modelo->dataset()) return;
    ui::GridLayout columnas;
    ConfiguraGrid(columnas, *modelo->dataset());
    QStringList campos;
    for (const ui::GridColumnLayout& c : columnas.columns) campos << c.field;
    // The model gets its columns before the layout is applied, in the same order, so index i below
    // means the same column in both.
    modelo->setColumns(campos);
    // Picture columns are narrower than a header's usual minimum.
    if (grid.horizontalHeader()->minimumSectionSize() > 18) grid.horizontalHeader()->setMinimumSectionSize(18);
    grid.applyLayout(columnas);
    // ... but wide enough for their title, which would be cut to its middle letters.
    const QFontMetrics fm(grid.horizontalHeader()->font());
    for (int i = 0; i < columnas.columns.size(); ++i) {
        const ui::GridColumnLayout& c = columnas.columns[i];
        if (c.width != 18) continue;
        // The title's width in the header font plus 16 pixels of margin: a 40-pixel title asks for
        // 56. The column is only ever widened.
        const int ancho = fm.horizontalAdvance(c.title) + 16;
        if (grid.columnWidth(i) < ancho) grid.setColumnWidth(i, ancho);
    }
}

int TDM::NumeroConexiones() {
    // The others than this one, in one look at the monitoring tables.
    return int(db::Query::scalar(DatabaseMAESTROS,
                                 "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE (MON$ATTACHMENT_ID <> CURRENT_CONNECTION) "
                                 "AND ((MON$SYSTEM_FLAG <> 1))")
                   .asInt());
}

void TDM::EventsAlertsAlert(const QString& evento, int cuenta) {
    // REPARACION_ACTUALIZADA also arrives here and is ignored, as is a notice with a count of
    // zero.
    if (evento != "PARAR_PROGRAMAS" || cuenta <= 0) return;
    // Open edits go the way of every close: posted when their key is filled.
    CierraDatasets();
    // Comes after the closes, so that pending records are dealt with before the program ends. The
    // hook may be empty; then the datasets are closed but the program goes on.
    if (Hooks.TerminaAplicacion) Hooks.TerminaAplicacion();
}
