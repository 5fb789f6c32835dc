// Town and province from a postal code, postal code and province from a
// town, and the drop-down lists of distinct column values.

#include "datamodule/areas/customers.h"
#include "datamodule/rules/support.h"

#include "common/parameters.h"
#include "platform/db/query.h"

namespace {

bool editando(const db::Dataset& t) { return t.isEditing(); }

// The province of a postal code: its first two digits are the province's code.
void ponProvincia(db::Connection& c, const QString& codigo, db::Dataset& tabla) {
    bool ok = false;
    const int provincia = codigo.left(2).toInt(&ok);
    if (!ok) return;
    const db::Value nombre =
        db::Query::scalar(c, "SELECT PROVINCIA FROM PROVINCIAS WHERE CODIGO = :CODIGO", {{"CODIGO", provincia}});
    if (!nombre.isNull()) tabla["PROVINCIA"].setValue(nombre);
}

// The lists the program fills; no other table or column ever reaches the statement.
struct ListaCombo {
    const char* tabla;
    const char* campo;
};
const ListaCombo kListasCombo[] = {
    {"CONDICIONES", "CONDICION"},  {"FORMAS_DE_PAGO", "FORMA_PAGO"}, {"COMERCIALES", "COMERCIAL"},
    {"FAMILIAS", "FAMILA"},        {"PROVEEDORES", "NOMBRE"},        {"MODELOS", "MODELO"},
    {"CS_CLAIM_MODELS", "MODELO"},
};

}  // namespace

void dm::AreaClientes::BuscaCiudadProvincia(const QString& Codigo, db::Dataset& Tabla) {
    if (!editando(Tabla)) return;
    if (Parametros.BuscarEnPueblos) {
        db::Query q(DatabaseMAESTROS, "SELECT PUEBLO FROM PUEBLOS WHERE CODIGO_POSTAL = :CODIGO ORDER BY PUEBLO");
        q.setParam("CODIGO", Codigo);
        q.execute();
        QStringList pueblos;
        while (q.next()) pueblos << q.value(0).asString();
        q.close();
        if (pueblos.size() == 1) {
            Tabla["CIUDAD"].setAsString(pueblos.first());
        } else {
            QString eleccion;
            if (Hooks.SeleccionaPoblacion(pueblos, eleccion) == 1) Tabla["CIUDAD"].setAsString(eleccion);
        }
        ponProvincia(DatabaseMAESTROS, Codigo, Tabla);
        return;
    }
    db::Query q(DatabaseMAESTROS, "SELECT CIUDAD, PROVINCIA FROM DISTRITOS_POSTALES WHERE DISTRITO = :CODIGO");
    q.setParam("CODIGO", Codigo);
    q.execute();
    if (!q.next()) return;
    const db::Row distrito = q.row();
    q.close();
    Tabla["CIUDAD"].setValue(distrito[0]);
    Tabla["PROVINCIA"].setValue(distrito[1]);
}

void dm::AreaClientes::BuscaCodigoProvincia(const QString& Pueblo, db::Dataset& Tabla) {
    if (!editando(Tabla) || !dm::vacio(Tabla["DISTRITO"])) return;
    QString clave;
    if (Hooks.Localiza("PUEBLOS", "IDX_PUEBLOS_PUEBLO", Pueblo, clave) != 1) return;
    bool ok = false;
    const int id = clave.trimmed().toInt(&ok);
    if (!ok) return;
    db::Query q(DatabaseMAESTROS, "SELECT PUEBLO, CODIGO_POSTAL FROM PUEBLOS WHERE ID = :ID");
    q.setParam("ID", id);
    q.execute();
    if (q.next()) {
        const db::Row pueblo = q.row();
        q.close();
        Tabla["CIUDAD"].setValue(pueblo[0]);
        Tabla["DISTRITO"].setValue(pueblo[1]);
    }
    ponProvincia(DatabaseMAESTROS, Tabla["DISTRITO"].asString(), Tabla);
}

void dm::AreaClientes::CargaComboTabla(const QString& Tabla, const QString& Campo, QStringList& Lista) {
    Lista.clear();
    const ListaCombo* lista = nullptr;
    for (const ListaCombo& l : kListasCombo)
        if (Tabla.compare(l.tabla, Qt::CaseInsensitive) == 0 && Campo.compare(l.campo, Qt::CaseInsensitive) == 0)
            lista = &l;
    if (!lista) throw db::Error(QString("No hay lista desplegable de %1.%2").arg(Tabla, Campo));
    const QString campo = lista->campo, tabla = lista->tabla;
    const QString sql = QString("SELECT DISTINCT %1 FROM %2 WHERE (%1 <> '') ORDER BY %1").arg(campo, tabla);
    // Inside an open unit of work its own rows show; otherwise the shared
    // read transaction serves, with no start and commit of its own on disk.
    auto lee = [&](db::Query& q) {
        q.execute();
        while (q.next()) Lista << q.value(0).asString();
        q.close();
    };
    if (TRManual.isActive()) {
        db::Query q(DatabaseMAESTROS, TRManual, sql);
        lee(q);
    } else {
        db::Query q(DatabaseMAESTROS, sql);
        lee(q);
    }
}

void dm::AreaClientes::TAccesosAfterOpen(db::Dataset& DataSet) {
    if (db::Field* f = DataSet.findField("ID")) f->setRequired(false);
}
