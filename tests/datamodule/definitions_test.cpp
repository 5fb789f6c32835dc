// The dataset definitions against the upgraded schema: every declared
// column with its type and size, every lookup, index, master link and
// generator; then every dataset opened and closed.

#include "datamodule/support/dm_fixture.h"

#include "datamodule/areas/articles.h"
#include "datamodule/areas/cash.h"
#include "datamodule/areas/customers.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/listings.h"
#include "datamodule/areas/purchasing.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/areas/sales.h"
#include "datamodule/definitions.h"
#include "platform/db/query.h"
#include "platform/db/table_metadata.h"

#include <QHash>
#include <QSet>

using dm::DefinicionColumna;
using dm::DefinicionDataset;
using dm::TipoDataset;

namespace {

// What the schema says of one column, in the definitions' own words.
QString textoColumna(const db::ColumnInfo& c) {
    // The schema's column is put into a DefinicionColumna so that textoTipo words both sides, and
    // the tests can compare two texts instead of type, size, precision and scale one by one.
    DefinicionColumna d;
    d.tipo = c.type();
    d.tamano = c.charLength;
    d.precision = c.precision;
    d.escala = c.scale;
    return d.textoTipo();
}

// True only if each name in the semicolon list is a column of the table. An empty text still
// splits into one empty name, so it is looked up and not accepted unseen.
bool tieneColumnas(const db::TableInfo& t, const QString& campos) {
    for (const QString& c : campos.split(';'))
        if (!t.column(c)) return false;
    return true;
}

// Tries three readings in order: no index means the primary key, the name of an existing index
// gives that index's fields, and anything else is taken as a field list, so "A;B" gives A and B.
QStringList camposIndice(const db::TableInfo& t, const QString& indice) {
    if (indice.isEmpty()) return t.primaryKey;
    if (const db::IndexInfo* i = t.index(indice)) return i->fields;
    return indice.split(';');
}

class DefinicionesTest : public test::DMTest {
protected:
    // Reads the schema through the module's own connection. Callers first skip definitions with no
    // table name, and use the result without a null check.
    std::shared_ptr<const db::TableInfo> tabla(const DefinicionDataset& d) {
        return db::tableInfo(dm().DatabaseMAESTROS, d.tabla);
    }
};

}  // namespace

TEST_F(DefinicionesTest, DeclaredColumnsMatchTheSchema) {
    // Mismatches are gathered and reported together at the end, so one run shows them all instead
    // of stopping at the first.
    QStringList fallos;
    for (const DefinicionDataset& d : dm::Definiciones()) {
        // Only a table dataset with a fixed table name has a schema to be compared with.
        if (d.tipo != TipoDataset::Tabla || d.tabla.isEmpty()) continue;
        auto t = tabla(d);
        for (const DefinicionColumna& c : d.columnas) {
            // Lookup and calculated fields have no column of their own in this table; the lookups
            // are checked in the next test.
            if (c.clase != db::FieldKind::Data) continue;
            const db::ColumnInfo* col = t->column(c.nombre);
            if (!col) {
                fallos << QString("%1.%2: no existe en %3").arg(d.nombre, c.nombre, d.tabla);
                // The checks below dereference col, so a missing column must leave the round here.
                continue;
            }
            if (textoColumna(*col) != c.textoTipo())
                fallos << QString("%1.%2: declarada %3, la tabla tiene %4")
                              .arg(d.nombre, c.nombre, c.textoTipo(), textoColumna(*col));
            // A field marked as key may belong to the primary key or to the index the dataset is
            // ordered by. The comparison uses col->name, the schema's own spelling, and not the
            // declared one.
            if (c.clave && !t->primaryKey.contains(col->name) && !camposIndice(*t, d.indice).contains(col->name))
                fallos << QString("%1.%2: clave que no es de la tabla").arg(d.nombre, c.nombre);
        }
    }
    EXPECT_TRUE(fallos.isEmpty()) << fallos.join("\n").toStdString();
}

TEST_F(DefinicionesTest, LookupsIndexesLinksAndGeneratorsExist) {
    QSet<QString> generadores;
    // Firebird pads system names with blanks; without TRIM the plain names in the definitions
    // would not be found in the set.
    db::Query g(dm().DatabaseMAESTROS, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS");
    g.execute();
    while (g.next()) generadores << g.value(0).asString();

    QStringList fallos;
    for (const DefinicionDataset& d : dm::Definiciones()) {
        if (d.tipo != TipoDataset::Tabla || d.tabla.isEmpty()) continue;
        auto t = tabla(d);
        // The index setting may be an index name or a list of fields, so it fails only when it is
        // neither.
        if (!d.indice.isEmpty() && !t->index(d.indice) && !tieneColumnas(*t, d.indice))
            fallos << QString("%1: no hay índice %2 en %3").arg(d.nombre, d.indice, d.tabla);
        for (const DefinicionColumna& c : d.columnas) {
            if (c.clase != db::FieldKind::Lookup) continue;
            const DefinicionDataset* lk = dm::Definicion(c.datasetBusqueda);
            // An unknown dataset and one without a table both leave nothing to search in; the
            // column is reported and skipped before lk is used any further.
            if (!lk || lk->tabla.isEmpty()) {
                fallos << QString("%1.%2: busca en %3, que no es una tabla").arg(d.nombre, c.nombre, c.datasetBusqueda);
                continue;
            }
            auto lt = tabla(*lk);
            // A lookup spans two tables: campos must exist in the dataset's own table, while
            // camposBusqueda and resultado must exist in the one searched.
            if (!tieneColumnas(*t, c.campos))
                fallos << QString("%1.%2: %3 no es de %4").arg(d.nombre, c.nombre, c.campos, d.tabla);
            // This check has to come before the type comparison in the else branch, which
            // dereferences the result column and would meet a null pointer if it were missing.
            if (!tieneColumnas(*lt, c.camposBusqueda + ";" + c.resultado))
                fallos << QString("%1.%2: %3 no tiene %4 y %5")
                              .arg(d.nombre, c.nombre, lk->tabla, c.camposBusqueda, c.resultado);
            else if (textoColumna(*lt->column(c.resultado)) != c.textoTipo())
                fallos << QString("%1.%2: declarada %3, %4.%5 es %6")
                              .arg(d.nombre, c.nombre, c.textoTipo(), lk->tabla, c.resultado,
                                   textoColumna(*lt->column(c.resultado)));
        }
        if (!d.camposMaestro.isEmpty()) {
            // With no detail fields given, the link uses the same names on both sides. The two
            // lists must also be equally long: "A;B" on the master needs two detail fields.
            const QString detalle = d.camposDetalle.isEmpty() ? d.camposMaestro : d.camposDetalle;
            if (!tieneColumnas(*t, detalle) || detalle.split(';').size() != d.camposMaestro.split(';').size())
                fallos << QString("%1: no puede seguir a %2 por %3").arg(d.nombre, d.maestro, detalle);
            // The master is named by its data source, so the search goes by origen and not by
            // dataset name. A master without a table, such as a query, only has to be found; its
            // columns aren't checked.
            const DefinicionDataset* m = nullptr;
            for (const DefinicionDataset& x : dm::Definiciones())
                if (x.origen == d.maestro) m = &x;
            if (!m) fallos << QString("%1: no existe %2").arg(d.nombre, d.maestro);
            else if (!m->tabla.isEmpty() && !tieneColumnas(*tabla(*m), d.camposMaestro))
                fallos << QString("%1: %2 no tiene %3").arg(d.nombre, m->tabla, d.camposMaestro);
            // The definition being right is not enough: the live dataset must also have been given
            // its master.
            if (!dm().Dataset(d.nombre)->master()) fallos << QString("%1: no sigue a %2").arg(d.nombre, d.maestro);
        }
        if (!d.generador.isEmpty() && !generadores.contains(d.generador))
            fallos << QString("%1: no existe el generador %2").arg(d.nombre, d.generador);
    }
    EXPECT_TRUE(fallos.isEmpty()) << fallos.join("\n").toStdString();
}

TEST_F(DefinicionesTest, EveryDatasetOpensAndCloses) {
    std::vector<db::Dataset*> abiertos;
    for (const DefinicionDataset& d : dm::Definiciones()) {
        // Tables set when used, old-version files and scratch queries have nothing to open yet.
        if (d.tipo == TipoDataset::Tabla && d.tabla.isEmpty()) continue;
        if (d.tipo == TipoDataset::Consulta && d.sql.isEmpty()) continue;
        db::Dataset* ds = dm().Dataset(d.nombre);
        // A null here ends the test at once, because the pointer is used straight after; a failed
        // open below only counts as a failure and lets the rest be tried.
        ASSERT_NE(ds, nullptr) << d.nombre.toStdString();
        try {
            ds->open();
        } catch (const db::Error& e) {
            ADD_FAILURE() << d.nombre.toStdString() << ": " << e.message().toStdString();
            // A dataset that failed to open stays out of abiertos, so the closing loop doesn't
            // touch it.
            continue;
        }
        EXPECT_TRUE(ds->isActive()) << d.nombre.toStdString();
        // Declared fields come first, in declaration order.
        for (size_t i = 0; i < d.columnas.size(); ++i)
            EXPECT_EQ(ds->field(int(i)).name(), d.columnas[i].nombre) << d.nombre.toStdString();
        abiertos.push_back(ds);
    }
    // Guards against a pass with little tested: if the definitions came back nearly empty, the
    // loop above would find no fault.
    EXPECT_GT(abiertos.size(), 140u);
    // Closes from the last opened back to the first, and each one must report itself inactive
    // afterwards.
    for (auto it = abiertos.rbegin(); it != abiertos.rend(); ++it) {
        DB_ASSERT_NO_THROW((*it)->close());
        EXPECT_FALSE((*it)->isActive());
    }
}

// The listings' selection row: its key comes from the table's generator.
TEST_F(DefinicionesTest, SelectionRowInsertsPostsAndDeletes) {
    db::TableDataset& p = *dm().TParametros;
    DB_ASSERT_NO_THROW(p.open());
    DB_ASSERT_NO_THROW(p.append());
    p.fieldByName("SOLICITADO_POR").setAsString("PRUEBA");
    DB_ASSERT_NO_THROW(p.post());
    // The test never sets USUARIO, so a value here was filled in on the way to the post. It is
    // copied before the delete because the last count still needs it once the record is gone.
    const db::Value usuario = p.fieldByName("USUARIO").value();
    ASSERT_FALSE(usuario.isNull());
    EXPECT_EQ(count("SELECT COUNT(*) FROM PARAMETROS_SELECCION WHERE USUARIO = :U AND SOLICITADO_POR = 'PRUEBA'",
                    {{"U", usuario}}),
              1);
    DB_ASSERT_NO_THROW(p.deleteRecord());
    EXPECT_EQ(count("SELECT COUNT(*) FROM PARAMETROS_SELECCION WHERE USUARIO = :U", {{"U", usuario}}), 0);
    p.close();
}

TEST(Definiciones, MembersAndDataSourcesFollowTheDefinitions) {
    // No connection is opened here: all that is checked below must be in place once the module is
    // constructed. The variable doesn't hide the namespace, since a name before :: is looked up
    // among namespaces and types only.
    TDM dm;
    EXPECT_EQ(dm.Datasets().size(), dm::Definiciones().size());
    EXPECT_EQ(dm.TReparaciones->name(), "TReparaciones");
    EXPECT_EQ(dm.dsTReparaciones->dataset(), dm.TReparaciones);
    EXPECT_EQ(dm.dsFacturas->dataset(), dm.TFacturas);
    // A data source's name need not repeat its dataset's name letter by letter: compare the case
    // of dsTartSeries and TArtSeries.
    EXPECT_EQ(dm.dsTartSeries->dataset(), dm.TArtSeries);
    EXPECT_EQ(dm.dsQRep->dataset(), dm.QRep);
    EXPECT_EQ(dm.TLineasFactura->master(), dm.dsFacturas);
    EXPECT_EQ(dm.TReparaciones->masterDelay(), 500);
    EXPECT_TRUE(dm.LKClientes->isReadOnly());
    EXPECT_EQ(dm.LKClientes->updateTransaction(), &dm.TRRead);
    EXPECT_EQ(dm.QRep->transaction(), &dm.TRRead);
    EXPECT_EQ(dm.TLineasReparacion->fieldByName("ID").generator(), "LINEAS_REPARACION_ID_GEN");
    EXPECT_EQ(dm.TParametros->fieldByName("F_PEDIDO1").editMask(), "!99/99/0000;1;_");
    EXPECT_EQ(dm.TReparaciones->fieldByName("LKALMACEN").kind(), db::FieldKind::Lookup);
    EXPECT_EQ(dm.TLineasFactura->fieldByName("calPrecioIVA").kind(), db::FieldKind::Calculated);
    // The shared close rule is on the datasets marked so, and only there.
    EXPECT_TRUE(dm.TReparaciones->hasHandlers(db::DatasetEvent::BeforeClose));
    EXPECT_TRUE(dm.TAperturasCajon->hasHandlers(db::DatasetEvent::BeforeClose));
    EXPECT_FALSE(dm.TClientesDocumentos->hasHandlers(db::DatasetEvent::BeforeClose));
    int conRegla = 0;
    // autoPost adds 1 for each marked dataset, so marking or unmarking one in the definitions
    // means changing the 43 below too.
    for (const auto& d : dm::Definiciones()) conRegla += d.autoPost;
    EXPECT_EQ(conRegla, 43);
}

// Each area hands out the datasets marked with its name, as the module holds
// them, and no others.
TEST(Definiciones, EachAreaHandsOutTheDatasetsItOwns) {
    TDM dm;
    // Filled by the macro and compared with the definitions after the last block.
    QHash<QString, QString> vistos;  // dataset -> area
// The included lists invoke this with the local area and nombreArea in scope, which is why each
// block declares both under the same names. It compares the area's members with the module's and
// notes the dataset under its own name as text.
#define DM_DATASET(clase, nombre, origen)         \
    EXPECT_EQ(area.nombre, dm.nombre) << #nombre; \
    EXPECT_EQ(area.origen, dm.origen) << #origen; \
    vistos.insert(#nombre, nombreArea);
    {
        // Braces give each area its own scope, so the next block can declare area again with
        // another type.
        auto& area = dm.LineasStock();
        const QString nombreArea = "LineasStock";
#include "datamodule/datasets_LineasStock.inc"
    }
    {
        auto& area = dm.Articulos();
        const QString nombreArea = "Articulos";
#include "datamodule/datasets_Articulos.inc"
    }
    {
        auto& area = dm.Clientes();
        const QString nombreArea = "Clientes";
#include "datamodule/datasets_Clientes.inc"
    }
    {
        auto& area = dm.Reparaciones();
        const QString nombreArea = "Reparaciones";
#include "datamodule/datasets_Reparaciones.inc"
    }
    {
        auto& area = dm.Ventas();
        const QString nombreArea = "Ventas";
#include "datamodule/datasets_Ventas.inc"
    }
    {
        auto& area = dm.Compras();
        const QString nombreArea = "Compras";
#include "datamodule/datasets_Compras.inc"
    }
    {
        auto& area = dm.Caja();
        const QString nombreArea = "Caja";
#include "datamodule/datasets_Caja.inc"
    }
    {
        auto& area = dm.Listados();
        const QString nombreArea = "Listados";
#include "datamodule/datasets_Listados.inc"
    }
#undef DM_DATASET
    int conArea = 0;
    for (const DefinicionDataset& d : dm::Definiciones()) {
        if (d.area.isEmpty()) continue;
        ++conArea;
        // For a dataset that no list names, value() returns an empty text, which can't equal the
        // non-empty area, so an omission fails here.
        EXPECT_EQ(vistos.value(d.nombre), d.area) << d.nombre.toStdString();
    }
    // Covers the other direction: a listed dataset that has no area in the definitions would make
    // vistos larger than conArea.
    EXPECT_EQ(vistos.size(), conArea);
}

TEST(Definiciones, MalformedLinesNameTheirNumber) {
    struct Caso {
        const char* texto;
        const char* error;
    } casos[] = {
        {"table A X\n  C string\n", "línea 2: falta el tamaño de C"},
        {"table A X\n  C varchar(3)\n", "línea 2: tipo no válido varchar(3)"},
        {"  C integer\n", "línea 1: columna fuera de un dataset"},
        {"table A X colour=red\n", "línea 1: atributo desconocido colour=red"},
        {"table A X area=Taller\n", "línea 1: área desconocida Taller"},
        {"view A X\n", "línea 1: clase desconocida view"},
        {"table A X\n  L string(5) lookup B K\n", "línea 2: búsqueda incompleta en L"},
    };
    for (const Caso& c : casos) {
        try {
            // The call is expected to throw; getting past it is the failure.
            dm::LeeDefiniciones(QString::fromUtf8(c.texto));
            ADD_FAILURE() << "sin error: " << c.texto;
        } catch (const db::Error& e) {
            // Only a part of the message has to match, so other text may surround it.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.error))) << e.message().toStdString();
        }
    }
    // A sound text: the comment line is skipped, the two sql lines are joined by one space, and
    // the data source name is made from the dataset's, Q giving dsQ. In dsA:X:Y the last part
    // becomes the detail field.
    auto d = dm::LeeDefiniciones("# x\nquery Q master=dsA:X:Y\n  sql SELECT 1\n  sql FROM T\n");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].sql, "SELECT 1 FROM T");
    EXPECT_EQ(d[0].origen, "dsQ");
    EXPECT_EQ(d[0].camposDetalle, "Y");
}
