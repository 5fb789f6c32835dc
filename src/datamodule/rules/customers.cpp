// Customer data kept consistent and carried into the repair order: the
// card's postal district and main address after a save, devices found by
// serial number or policy number, the rebuild of the customers' devices,
// and the commercial condition copied into the order.

#include "datamodule/areas/customers.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/rules/support.h"

#include "platform/db/query.h"
#include "platform/db/statement_cache.h"
#include "platform/ui/messages.h"

namespace {

// The condition's own values, in the order they are copied.
const char* const kCamposCondicion[] = {"C_DESCRIPCION",
                                        "C_TIPO_PORTES_ENTRADA",
                                        "C_TIPO_PORTES_SALIDA",
                                        "C_TIPO_DESPLAZAMIENTOS",
                                        "C_TIPO_TRABAJOS",
                                        "C_TIPO_RECAMBIOS",
                                        "C_TIPO_PRECIO",
                                        "C_MESES_GARANTIA",
                                        "C_MESES_IN_SITU",
                                        "C_MESES_CADENCIA",
                                        "C_PRECIO_MANO_OBRA",
                                        "C_PRECIO_DESPLAZAMIENTOS",
                                        "C_PRECIO_PRESUPUESTO",
                                        "C_PRECIO_GESTION",
                                        "C_FORMATO_IMPRESION",
                                        "C_KMGRATIS",
                                        "C_PRECIOKM"};
// What a device type of the condition overrides.
const char* const kCamposCondicionTipo[] = {
    "C_MESES_GARANTIA",         "C_MESES_IN_SITU",      "C_MESES_CADENCIA", "C_PRECIO_MANO_OBRA",
    "C_PRECIO_DESPLAZAMIENTOS", "C_PRECIO_PRESUPUESTO", "C_KMGRATIS",       "C_PRECIOKM"};
// The card's columns its main address mirrors.
const char* const kCamposDireccion[] = {"CALLE",     "DISTRITO",  "CIUDAD", "PROVINCIA", "CONTACTO",
                                        "TELEFONO1", "TELEFONO2", "FAX",    "EMAIL"};

}  // namespace

// Must run once per set of datasets, since every call adds the handlers again. Most only forward
// to the member function that holds the rule.
void dm::AreaClientes::InstalaReglasClientes() {
    using E = db::DatasetEvent;
    TClientes->addHandler(E::AfterOpen, [this](db::Dataset& d) { TClientesAfterOpen(d); });
    TClientes->addHandler(E::AfterInsert, [this](db::Dataset& d) { TClientesAfterInsert(d); });
    TClientes->addHandler(E::BeforePost, [this](db::Dataset& d) { TClientesBeforePost(d); });
    TClientes->addHandler(E::AfterPost, [this](db::Dataset& d) { TClientesAfterPost(d); });
    TClientes->addHandler(E::BeforeDelete, [this](db::Dataset& d) { TClientesBeforeDelete(d); });
    TProveedores->addHandler(E::AfterInsert, [this](db::Dataset& d) { TProveedoresAfterInsert(d); });
    TProveedores->addHandler(E::BeforeDelete, [this](db::Dataset& d) { TProveedoresBeforeDelete(d); });
    TUsuarios->addHandler(E::BeforeDelete, [this](db::Dataset& d) { TUsuariosBeforeDelete(d); });
    TAccesos->addHandler(E::AfterOpen, [this](db::Dataset& d) { TAccesosAfterOpen(d); });
    TComerciales->addHandler(E::BeforeDelete, [this](db::Dataset& d) { TComercialesBeforeDelete(d); });
    TCondiciones->addHandler(E::BeforeDelete, [this](db::Dataset& d) { TCondicionesBeforeDelete(d); });
    TAlmacenes->addHandler(E::AfterOpen, [this](db::Dataset& d) { TAlmacenesAfterOpen(d); });
    // Master tables ask before their edits are dropped; anything but Yes keeps them.
    const std::pair<db::Dataset*, const char*> preguntasCancelar[] = {
        {TCodigosPostales, "¿Anular los cambios efectuados?"}, {TComerciales, "Anular los cambios efectuados?"},
        {TCondiciones, "Anular los cambios efectuados?"},      {TContadoresSeries, "¿Anular los cambios efectuados?"},
        {TCuentasRemesas, "¿Anular los cambios efectuados?"},  {TDocumentos, "Anular los cambios efectuados?"},
    };
    for (const auto& [ds, pregunta] : preguntasCancelar)
        ds->addHandler(E::BeforeCancel, [texto = QString::fromUtf8(pregunta)](db::Dataset&) {
            // Throwing db::Abort from BeforeCancel is what stops the cancel, so the user's edits
            // remain in the row.
            if (!ui::Messages::askYes(texto)) throw db::Abort();
        });
    // Their deletions take their details along in one transaction.
    for (db::Dataset* d : {static_cast<db::Dataset*>(TClientes), static_cast<db::Dataset*>(TProveedores),
                           static_cast<db::Dataset*>(TUsuarios), static_cast<db::Dataset*>(TComerciales),
                           static_cast<db::Dataset*>(TCondiciones)}) {
        // borrado_ is one member shared by the five tables. Each deletion must therefore end here
        // or in DeleteError before the next begins.
        d->addHandler(E::AfterDelete, [this](db::Dataset&) { borrado_.confirma(); });
        d->addHandler(E::DeleteError, [this](db::Dataset&) { borrado_.anula(); });
    }
}

// Adds to the catalogue the brand, type and model combinations used in repair orders and missing
// from it, and returns how many it added. Existing rows are never touched or removed, so running
// it again adds nothing new. The callback, which may be empty, gets 0 and the total first, then
// the position of each combination.
int dm::AreaClientes::RegeneraModelos(const std::function<void(int, int)>& avance) {
    // Orders without brand, type or model give no catalogue row (its key
    // needs all three).
    db::Query q(DatabaseMAESTROS,
                "SELECT DISTINCT MARCA, MODELO, TIPO_APARATO FROM REPARACIONES "
                "WHERE MARCA IS NOT NULL AND MODELO IS NOT NULL AND TIPO_APARATO IS NOT NULL");
    q.execute();
    // The whole result is read and the query closed before writing starts, which also gives the
    // total for the progress.
    std::vector<db::Row> filas;
    while (q.next()) filas.push_back(q.row());
    q.close();
    if (avance) avance(0, int(filas.size()));
    db::TransactionGuard guarda(DatabaseMAESTROS.defaultTransaction());
    int nuevos = 0;
    int i = 0;
    for (const db::Row& f : filas) {
        if (avance) avance(++i, int(filas.size()));
        // NOT NULL in the query still lets blank text through, so it is dropped here. The row has
        // already been counted, and the progress reaches the total even with skipped rows.
        if (f[0].asString().trimmed().isEmpty() || f[1].asString().trimmed().isEmpty() ||
            f[2].asString().trimmed().isEmpty())
            continue;
        // The select returns brand, model, type while the catalogue lists brand, type, model; the
        // parameters are matched by name, so f[1] is the model and f[2] the type.
        const db::Params p{{"MARCA", f[0]}, {"MODELO", f[1]}, {"TIPO", f[2]}};
        if (DatabaseMAESTROS
                .scalar("SELECT COUNT(*) FROM MODELOS WHERE MARCA = :MARCA AND TIPO = :TIPO AND MODELO = :MODELO", p)
                .asInt() == 0) {
            DatabaseMAESTROS.execute("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES (:MARCA, :TIPO, :MODELO)", p);
            ++nuevos;
        }
    }
    guarda.commit();
    return nuevos;
}

void dm::AreaClientes::TClientesAfterPost(db::Dataset& C) {
    // Read back first, so what follows copies the values as stored, including anything the
    // database changed on saving.
    C.refresh();
    // The district row is kept for the first three characters of the code.
    const QString distrito = C["DISTRITO"].asString().left(3);
    if (!distrito.trimmed().isEmpty() &&
        !dm::hayFila(DatabaseMAESTROS, "SELECT 1 FROM DISTRITOS_POSTALES WHERE DISTRITO = :DISTRITO",
                     {{"DISTRITO", distrito}}))
        DatabaseMAESTROS.execute(
            "INSERT INTO DISTRITOS_POSTALES (DISTRITO, CIUDAD, PROVINCIA) VALUES (:DISTRITO, :CIUDAD, :PROVINCIA)",
            {{"DISTRITO", distrito}, {"CIUDAD", C["CIUDAD"].value()}, {"PROVINCIA", C["PROVINCIA"].value()}});

    dm::Abierto abierto(*TCliDir);
    db::Dataset& D = *TCliDir;
    // The addresses must belong to the customer just saved before one is searched for among them.
    D.applyMasterChange();
    // Code 00 is the main address. A customer without one is left so; no address is created here.
    if (!D.locate("NOMBRE;CODIGO", {C["NOMBRE"].value(), db::Value("00")})) return;
    bool copiado = false;
    for (const char* campo : kCamposDireccion) {
        if (D[campo].value() == C[campo].value()) continue;
        // Editing starts at the first column that differs, so a card saved with its address
        // unchanged does not write the address row at all.
        if (!D.isEditing()) D.edit();
        D[campo].assign(C[campo]);
        copiado = true;
    }
    if (copiado) D.post();
}

void dm::AreaClientes::BuscaAparatoYCliente(const QString& Serie) {
    db::Dataset& R = *TReparaciones;
    // Only a new order takes its device from the records; on an existing one a search must not
    // overwrite the brand, model or customer it was saved with.
    if (R.state() != db::DatasetState::Insert) return;
    db::Query q(DatabaseMAESTROS,
                "SELECT MARCA, MODELO, TIPO_APARATO, CLIENTE FROM CLIENTES_APARATOS WHERE SERIE = :SERIE");
    q.setParam("SERIE", Serie);
    q.execute();
    // An unknown serial number leaves the order as it is, so a new device can be typed in by hand.
    if (!q.next()) return;
    const db::Row aparato = q.row();
    q.close();
    R["MARCA"].setValue(aparato[0]);
    R["MODELO"].setValue(aparato[1]);
    R["TIPO_APARATO"].setValue(aparato[2]);
    // A customer already chosen wins over the one recorded for the device, which may have changed
    // hands.
    if (dm::vacio(R["NOMBRE"])) modulo.Reparaciones().CargaCliente(aparato[3].asString(), R);
}

void dm::AreaClientes::BuscaAparatoCliente(const QString& Nombre) {
    QString serie;
    // 1 is the answer for a device chosen; the hook then leaves its serial number in serie. Any
    // other answer drops whatever it left there.
    if (Hooks.SeleccionaAparatoCliente(Nombre, serie) == 1) {
        if (TReparaciones->isEditing()) (*TReparaciones)["SERIE"].setAsString(serie);
    } else {
        serie.clear();
    }
    BuscaAparatoYCliente(serie);
}

void dm::AreaClientes::BuscaClientePoliza(const QString& Poliza) {
    // An empty policy number belongs to nobody.
    if (Poliza.trimmed().isEmpty()) return;
    // When several customers share the policy number, the first by name is taken, so the result
    // does not depend on the order of the rows.
    const db::Value nombre = db::Query::scalar(
        DatabaseMAESTROS, "SELECT FIRST 1 NOMBRE FROM CLIENTES WHERE NUMERO_POLIZA = :POLIZA ORDER BY NOMBRE",
        {{"POLIZA", Poliza}});
    if (nombre.isNull()) return;
    // The customer is loaded before the device search. Once the order has a name,
    // BuscaAparatoYCliente fills in the device only and does not load its customer over this one.
    modulo.Reparaciones().CargaCliente(nombre.asString(), *TReparaciones);
    BuscaAparatoCliente(nombre.asString());
}

// Rebuilds the devices by replaying the orders from the lowest number to the highest. Each write
// replaces the row with the same serial number, so the latest order wins: a device in order 10 for
// one customer and in order 25 for another ends up with the second. Devices that appear in no
// order stay as they are.
void dm::AreaClientes::RegeneraAparatosCliente(const std::function<void(int, int)>& avance) {
    db::TransactionGuard guarda(FDTransaction1);
    db::Query q(DatabaseMAESTROS,
                "SELECT SERIE, MARCA, MODELO, TIPO_APARATO, NOMBRE FROM REPARACIONES WHERE SERIE IS NOT NULL "
                "ORDER BY NUMERO");
    q.execute();
    const std::vector<db::Row> filas = q.fetchAll();
    q.close();
    const int total = int(filas.size());
    if (avance) avance(0, total);
    // Prepared once outside the loop, with only the parameters changing. MATCHING (SERIE) makes
    // the serial number alone decide between update and insert.
    db::Query escribe(DatabaseMAESTROS,
                      "UPDATE OR INSERT INTO CLIENTES_APARATOS (SERIE, MARCA, MODELO, TIPO_APARATO, CLIENTE) "
                      "VALUES (:SERIE, :MARCA, :MODELO, :TIPO_APARATO, :CLIENTE) MATCHING (SERIE)");
    int hechas = 0;
    for (const db::Row& f : filas) {
        escribe.setParams(
            {{"SERIE", f[0]}, {"MARCA", f[1]}, {"MODELO", f[2]}, {"TIPO_APARATO", f[3]}, {"CLIENTE", f[4]}});
        escribe.execute();
        if (avance) avance(++hechas, total);
    }
    // A failing row leaves the table as it was: nothing is committed.
    guarda.commit();
    // Skipped while a device is being edited, so the rebuild does not disturb that edit.
    if (TAparatosClientes->isActive() && !TAparatosClientes->isEditing()) TAparatosClientes->refresh();
}

// The condition and its terms for the device's type in one row, each with
// whether it exists; the type's terms win over the general ones.
const QString& dm::AreaClientes::sqlCondicion(bool enBloque) {
    // Builds both forms from the same column lists: the plain select with ordinary parameters, and
    // the one for a block, which reads the block's variables and ends in INTO. A column added to
    // the lists reaches both.
    static const auto texto = [](bool bloque) {
        QStringList c, t, salidas;
        for (const char* f : kCamposCondicion) c << QString("C.") + f;
        for (const char* f : kCamposCondicionTipo) t << QString("T.") + f;
        // RDB$DATABASE holds exactly one row, so with the left joins a row comes back even when
        // the condition does not exist. The two flags then tell a missing row from one whose
        // values are null.
        QString sql = QString(
                          "SELECT IIF(C.CONDICION IS NULL, 0, 1), %1, IIF(T.CONDICION IS NULL, 0, 1), %2 "
                          "FROM RDB$DATABASE LEFT JOIN CONDICIONES C ON C.CONDICION = %3 "
                          "LEFT JOIN CONDICIONES_TIPOS T ON T.CONDICION = %3 AND T.TIPO = %4")
                          .arg(c.join(", "), t.join(", "), bloque ? ":\"P_CONDICION\"" : ":CONDICION",
                               bloque ? ":\"P_TIPO\"" : ":TIPO");
        if (!bloque) return sql;
        // Both lists plus the two flags: 17 + 8 + 2 = 27 outputs, CONDICION_0 to CONDICION_26.
        const int n = int(std::size(kCamposCondicion) + std::size(kCamposCondicionTipo)) + 2;
        for (int i = 0; i < n; ++i) salidas << QString(":\"CONDICION_%1\"").arg(i);
        return sql + " INTO " + salidas.join(", ") + "; ";
    };
    // Built on the first call and kept for the whole run, which is why a reference can be
    // returned.
    static const QString select = texto(false), enBloqueSql = texto(true);
    return enBloque ? enBloqueSql : select;
}

// Declares the variables that the block form of sqlCondicion fills, so names, number and order
// must match it: CONDICION_0 is the condition's flag, 1 to 17 its values, 18 the type's flag and
// 19 to 26 the type's values. TYPE OF COLUMN takes each type from the table, so a column made
// wider there needs no change here.
const QString& dm::AreaClientes::salidasCondicion() {
    static const QString salidas = [] {
        QStringList s;
        int i = 0;
        s << QString("CONDICION_%1 SMALLINT").arg(i++);
        for (const char* f : kCamposCondicion)
            s << QString("CONDICION_%1 TYPE OF COLUMN CONDICIONES.%2").arg(i++).arg(f);
        s << QString("CONDICION_%1 SMALLINT").arg(i++);
        for (const char* f : kCamposCondicionTipo)
            s << QString("CONDICION_%1 TYPE OF COLUMN CONDICIONES_TIPOS.%2").arg(i++).arg(f);
        return s.join(", ");
    }();
    return salidas;
}

db::Params dm::AreaClientes::parametrosCondicion(const QString& Condicion) const {
    // The type is read from the order as it stands now, so the device's type has to be set before
    // the condition is loaded.
    return {{"CONDICION", Condicion}, {"TIPO", (*TReparaciones)["TIPO_APARATO"].value()}};
}

bool dm::AreaClientes::tomaCondicion() const {
    const db::Dataset& R = *TReparaciones;
    // S in C_MODIFICADA marks terms changed within the order itself; those are not overwritten by
    // the condition's.
    return R.isEditing() && R["C_MODIFICADA"].asString() != "S";
}

// Copies a row laid out as sqlCondicion selects it, starting at column desde, so it may follow
// other columns in a wider result. The type's values go second and overwrite the general ones: a
// warranty of 12 months with 24 for the type ends as 24. A null in an existing type row overwrites
// too, since only the row's flag is tested.
void dm::AreaClientes::ponCondicion(const db::Row& fila, size_t desde) {
    db::Dataset& R = *TReparaciones;
    size_t i = desde;
    const bool general = fila.at(i++).asInt() != 0;
    for (const char* f : kCamposCondicion) {
        if (general) R[f].setValue(fila.at(i));
        // Advanced even when nothing is copied; otherwise the type's flag would be read from the
        // wrong column.
        ++i;
    }
    const bool porTipo = fila.at(i++).asInt() != 0;
    for (const char* f : kCamposCondicionTipo) {
        if (porTipo) R[f].setValue(fila.at(i));
        ++i;
    }
}

void dm::AreaClientes::CargaCondicion(const QString& Condicion) {
    if (!tomaCondicion()) return;
    // Read with every new order, kept prepared.
    db::CachedQuery q(DatabaseMAESTROS, sqlCondicion(false));
    q->setParams(parametrosCondicion(Condicion));
    q->executeForFirstRow();
    // An unknown condition still returns a row, but with both flags at 0, and the order keeps the
    // terms it had.
    if (q->next()) ponCondicion(q->row(), 0);
    q->close();
}
