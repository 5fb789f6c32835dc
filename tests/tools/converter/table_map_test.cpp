/*
 * Checks the map that leads each old Paradox table to its new table, the list of rows built from
 * it, and the renaming of fields. The order of the map matters as much as its content, because
 * some targets are filled from two sources and only the first may empty them. Part of the result
 * depends on which table files a folder holds, so the list is checked first against an empty
 * folder and then against one with two tables.
 */
#include "platform/paradox/support/paradox_writer.h"
#include "tools/converter/table_map.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

using namespace converter;

namespace {

TEST(TableMap, RowsTargetsEmptyingAndGenerators) {
    const auto mapa = MapaTablas({});
    // Has to be an ASSERT: the fixed positions read below would run past the end of a shorter map.
    ASSERT_EQ(mapa.size(), 125u);
    EXPECT_EQ(mapa.front().origen, "Accesos");
    EXPECT_EQ(mapa.back().origen, "Usuarios");
    EXPECT_EQ(mapa[5].destino, "ALB_PROV_VENTOS");
    EXPECT_EQ(mapa[40].destino, "FACTURAS_PROVEEDORES_VTOS");
    EXPECT_EQ(mapa[51].origen, "LineasPresupuestosReparacion");

    // Collects, in map order, the sources whose rows are added to a target without emptying it
    // first.
    QStringList anaden;
    int conGenerador = 0;
    for (const auto& f : mapa) {
        if (!f.vaciar) anaden << f.origen;
        if (!f.generador.isEmpty()) ++conGenerador;
        if (f.origen.startsWith("Historico")) {
            EXPECT_TRUE(f.generador.isEmpty()) << f.origen.toStdString();
            EXPECT_TRUE(f.vaciar) << f.origen.toStdString();
        }
    }
    EXPECT_EQ(anaden,
              (QStringList{"CabecerasFacturas", "LineasFacturas", "FacturasClientesVencimientos",
                           "LineasPresupuestosReparacion", "LineasReparacion", "Reparaciones", "ReparacionesDocumentos",
                           "ReparacionesEstados", "ReparacionesIncidencias", "ReparacionesMovimientos", "Usuarios"}));
    EXPECT_EQ(conGenerador, 32);
    // Each appended current table comes right after the history twin that empties the shared target.
    for (size_t i = 1; i + 1 < mapa.size(); ++i)
        if (!mapa[i].vaciar && mapa[i].origen != "Usuarios") {
            // For example, LineasFacturas must directly follow HistoricoLineasFacturas and share
            // its target. In the reverse order, emptying for the history would delete the current
            // rows just copied.
            EXPECT_EQ(mapa[i - 1].destino, mapa[i].destino);
            EXPECT_EQ(mapa[i - 1].origen, "Historico" + mapa[i].origen);
        }
    EXPECT_EQ(GeneradorDelMapa("LINEAS_FACTURAS"), "LINEAS_FACTURAS_ID_GEN");
    // The lookup ignores case, and the generator's name cannot be derived from the table's, as
    // this shortened one shows. A table without a generator gives an empty string.
    EXPECT_EQ(GeneradorDelMapa("facturas_clientes_vencimientos"), "FACTURAS_CLI_VEN_ID_GEN");
    EXPECT_TRUE(GeneradorDelMapa("INCIDENCIAS").isEmpty());

    const auto iris = TablasIRIS(false);
    ASSERT_EQ(iris.size(), 7u);
    EXPECT_EQ(iris[0].origen, "Condicion");
    EXPECT_EQ(iris[0].destino, "CONDICION");
    EXPECT_FALSE(iris[6].vaciar);
}

TEST(TableMap, ListRowsFollowTheFolder) {
    QTemporaryDir dir;
    QStringList vacia = FilasLista(dir.path());
    EXPECT_FALSE(vacia.contains("ReparacionesDocumentos"));
    EXPECT_FALSE(vacia.contains("HistoricoReparacionesMovimientos"));
    EXPECT_EQ(vacia.indexOf("Alertas"), vacia.indexOf("AlbaranesProveedoresVencimientos") + 1);
    EXPECT_EQ(vacia.indexOf("Provincias"), vacia.indexOf("Proveedores") + 1);
    EXPECT_EQ(vacia.indexOf("Pueblos"), vacia.indexOf("Proveedores") + 2);
    EXPECT_EQ(vacia.mid(vacia.size() - 12),
              (QStringList{"Traducciones", "Usuarios", "CONDICION", "DEFECTO", "REPARACION", "SECCION", "SINTOMA",
                           "SINTOMA1", "SINTOMA2", "TrabajosStandard", "CabeceraPedidoMaterial", "csClaimModels"}));
    // That is 127: the map's 125 rows, less 8 left out for this empty folder, plus the 7 of
    // TablasIRIS and 3 more that close the list after Usuarios.
    EXPECT_EQ(vacia.size(), 125 - 8 + 3 + 7);
    EXPECT_TRUE(vacia.contains("LineasPresupuestosReparacion"));

    // The file's odd capitals must not matter, and the row appears under the map's spelling. The
    // table has no records, so its mere presence is enough.
    test::writeParadoxTable(dir.filePath("reparacionesestados.DB"), {test::longInt("NUMERO")}, {});
    // With this singular spelling in the folder, the list, the map at position 51 and the current
    // repair tables must all switch to it; the plural name is what they fall back on.
    test::writeParadoxTable(dir.filePath("LineasPresupuestoReparacion.db"), {test::longInt("NUMERO")}, {});
    QStringList filas = FilasLista(dir.path());
    EXPECT_EQ(filas.indexOf("ReparacionesEstados"), filas.indexOf("HistoricoReparacionesEstados") + 1);
    // Still absent although ReparacionesEstados is now listed: one table's file does not bring in
    // the others.
    EXPECT_FALSE(filas.contains("ReparacionesDocumentos"));
    EXPECT_TRUE(filas.contains("LineasPresupuestoReparacion"));
    EXPECT_FALSE(filas.contains("LineasPresupuestosReparacion"));
    EXPECT_EQ(NombreLineasPresupuestoRep(dir.path()), "LineasPresupuestoReparacion");
    EXPECT_EQ(MapaTablas(dir.path())[51].origen, "LineasPresupuestoReparacion");
    EXPECT_TRUE(TablasActualesDeReparacion(dir.path()).contains("LineasPresupuestoReparacion"));
}

TEST(TableMap, FieldNames) {
    struct Caso {
        const char* tabla;
        const char* origen;
        const char* destino;
    };
    // A rename depends on the table: IVA_CLIENTE becomes IVA in REPARACIONES but stays as it is in
    // CABECERAS_FACTURAS. RE_GARANTIA is both an old name and a new one, so a name must be
    // translated only once; a second turn would send PORCENTAJE_RE_GARANTIA on to
    // TIPO_RE_GARANTIA. Names without a rename just come back in capitals, as Nombre does.
    const Caso casos[] = {
        {"USUARIOS", "Password", "CONTRASENYA"},
        {"OPERARIOS", "PASSWORD", "CONTRASENYA"},
        {"REPARACIONES", "TIPO_IVA_CLIENTE", "TIPO_IVA"},
        {"REPARACIONES", "iva_cliente", "IVA"},
        {"REPARACIONES", "PORCENTAJE_RE_CLIENTE", "RE"},
        {"REPARACIONES", "PORCENTAJE_RE_GARANTIA", "RE_GARANTIA"},
        {"REPARACIONES", "RE_CLIENTE", "TIPO_RE_CLIENTE"},
        {"REPARACIONES", "RE_GARANTIA", "TIPO_RE_GARANTIA"},
        {"CABECERAS_FACTURAS", "IVA_CLIENTE", "IVA_CLIENTE"},
        {"LINEAS_ALBARANES_ALM_SER", "SERIE", "NSERIE"},
        {"LINEAS_FACTURAS", "SERIE", "SERIE"},
        {"TIPOS_DE_IVA", "TIPO_IVA", "TIPO"},
        {"FAMILIAS", "Familia", "FAMILA"},
        {"ARTICULOS", "FAMILIA", "FAMILIA"},
        {"CLIENTES", "Nombre", "NOMBRE"},
    };
    for (const Caso& c : casos) EXPECT_EQ(CampoDestino(c.tabla, c.origen), c.destino) << c.tabla << "." << c.origen;
}

}  // namespace
