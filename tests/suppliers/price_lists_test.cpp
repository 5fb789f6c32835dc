// The supplier price lists through their window: carrying rows into the
// article master under each option (one transaction, confirmed), the
// selected rows only, the supplier drop-down, the recalculation of a
// column, ordering and searching the rows, and creating a list.

#include "suppliers/price_lists.h"
#include "suppliers_fixture.h"

#include "core/startup/support/startup_fixture.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

using suppliers::OpcionExportacion;
using suppliers::TFImportarTarifa;
using suppliers::TFTarifasProveedores;

class TarifasProveedores : public test::SuppliersTest {
protected:
    void SetUp() override {
        SuppliersTest::SetUp();
        iva_ = Parametros.TipoIVAFactura;
        Parametros.TipoIVAFactura = "2";
        exec("INSERT INTO PROVEEDORES (NOMBRE) VALUES ('ACME')");
        exec("INSERT INTO TARIFAS_PROVEEDORES (TARIFA, DESCRIPCION) VALUES ('ACME 2025', 'Tarifa de ACME')");
        fila("P1", "Pieza uno", 10.004, 20, "R-1");
        fila("P2", "Pieza dos", 5, 9.999, "R-2");
        fila("P3", "Pieza tres", 1, 2, "R-3");
        // P1 kept already, with another supplier as default and an old link of ACME.
        exec(
            "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, COSTE, TIPO_IVA) VALUES ('P1', 'Vieja', 7, "
            "'1')");
        exec("INSERT INTO PROVEEDORES (NOMBRE) VALUES ('OTRO')");
        exec("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, PRECIO, DEFECTO) VALUES ('P1', 'OTRO', 6, TRUE)");
        exec(
            "INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, PRECIO, REF_PROVEEDOR, DEFECTO) VALUES ('P1', "
            "'ACME', 7, 'VIEJA', FALSE)");
    }
    void TearDown() override {
        Parametros.TipoIVAFactura = iva_;
        SuppliersTest::TearDown();
    }
    void fila(const char* codigo, const char* descripcion, double coste, double pvp, const char* ref) {
        exec(
            "INSERT INTO TARIFAS_PROVEEDOR (TARIFA, CODIGO_ARTICULO, DESCRIPCION, PRECIO_COSTE, PRECIO_VENTA, "
            "REFERENCIA_PROVEEDOR, NOTAS) VALUES ('ACME 2025', :C, :D, :K, :P, :R, :N)",
            {{"C", codigo},
             {"D", descripcion},
             {"K", coste},
             {"P", pvp},
             {"R", ref},
             {"N", "nota " + QString(codigo)}});
    }
    // Runs the export with the option chosen in its dialog and the answer to the confirmation.
    void exporta(TFTarifasProveedores& v, int opcion, ui::Result confirma) {
        v.proveedor()->setEditText("ACME");
        test::AlAbrir<TFImportarTarifa>([opcion](TFImportarTarifa* d) {
            if (opcion < 0) return d->reject();
            d->boton(OpcionExportacion(opcion))->click();
            d->accept();
        });
        msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Confirma la exportación al Fichero de Artículos?"),
                    confirma);
        v.boton("btnExportar")->click();
    }
    // Each article and ACME's link: code, description, cost, price, VAT
    // type; link price, reference and default.
    QStringList articulos() {
        QStringList l;
        db::Query q(
            conn(),
            "SELECT A.CODIGO_ARTICULO, A.DESCRIPCION_ARTICULO, A.COSTE, A.PRECIO, A.TIPO_IVA, A.NOTAS, P.PRECIO, "
            "P.REF_PROVEEDOR, P.DEFECTO FROM ARTICULOS A LEFT JOIN ARTICULOS_PROVEEDORES P ON P.CODIGO = "
            "A.CODIGO_ARTICULO AND P.PROVEEDOR = 'ACME' ORDER BY 1");
        q.execute();
        while (q.next()) {
            QStringList c;
            for (int i = 0; i < 9; ++i) c << (q.value(i).isNull() ? "-" : q.value(i).asString());
            l << c.join(" ");
        }
        return l;
    }
    QString iva_;
};

// The three options and a refused confirmation, each from the same start:
// prices go in with two decimals, the notes whenever present, the VAT type
// of invoices; "Añadir sólo nuevos" leaves what is kept alone.
TEST_F(TarifasProveedores, ExportOptions) {
    const QString p1Antes = "P1 Vieja 7.0000 - 1 - 7.0000 VIEJA FALSE";
    // A new article takes the VAT type the database's trigger gives it.
    const QString p1Nuevo = "P1 Pieza uno 10.0000 20.0000 2 nota P1 10.0000 R-1 TRUE";
    const QString p2Nuevo = "P2 Pieza dos 5.0000 10.0000 1 nota P2 5.0000 R-2 TRUE";
    const QString p3Nuevo = "P3 Pieza tres 1.0000 2.0000 1 nota P3 1.0000 R-3 TRUE";
    const struct {
        const char* caso;
        int opcion;
        ui::Result confirma;
        QStringList queda;
    } casos[] = {
        {"actualizar los existentes", 0, ui::Result::Yes, {p1Nuevo}},
        {"actualizar y añadir", 1, ui::Result::Yes, {p1Nuevo, p2Nuevo, p3Nuevo}},
        {"añadir sólo nuevos", 2, ui::Result::Yes, {p1Antes, p2Nuevo, p3Nuevo}},
        {"confirmación negada", 1, ui::Result::No, {p1Antes}},
        {"diálogo cancelado", -1, ui::Result::No, {p1Antes}},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        auto v = abre<TFTarifasProveedores>();
        exporta(*v, k.opcion, k.confirma);
        EXPECT_EQ(articulos(), k.queda) << mensajes().toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_PROVEEDORES WHERE PROVEEDOR = 'OTRO' AND DEFECTO"), 1)
            << "another supplier's default stays";
        v->accept();
        // Back to the start for the next case.
        exec("DELETE FROM ARTICULOS_PROVEEDORES WHERE CODIGO <> 'P1'");
        exec("DELETE FROM ARTICULOS WHERE CODIGO_ARTICULO <> 'P1'");
        exec(
            "UPDATE ARTICULOS SET DESCRIPCION_ARTICULO = 'Vieja', COSTE = 7, PRECIO = NULL, TIPO_IVA = '1', NOTAS = "
            "NULL");
        exec(
            "UPDATE ARTICULOS_PROVEEDORES SET PRECIO = 7, REF_PROVEEDOR = 'VIEJA', DEFECTO = FALSE WHERE PROVEEDOR = "
            "'ACME'");
        msgs.clear();
    }
}

// Unticked boxes leave their columns as they are: without "Coste" the
// link keeps its price and the article its cost; without "Notas" the notes.
TEST_F(TarifasProveedores, UntickedFieldsAreLeftAlone) {
    auto v = abre<TFTarifasProveedores>();
    for (const char* c : {"Coste", "Notas", "Referencia"}) {
        ASSERT_TRUE(v->campo(QString::fromUtf8(c))) << c;
        v->campo(QString::fromUtf8(c))->setChecked(false);
    }
    exporta(*v, 0, ui::Result::Yes);
    EXPECT_EQ(articulos(), QStringList({"P1 Pieza uno 7.0000 20.0000 2 - 7.0000 VIEJA TRUE"}));
    v->accept();
}

// With rows selected only those are carried, in the order selected; no
// supplier chosen stops before anything.
TEST_F(TarifasProveedores, SelectedRowsOnlyAndTheSupplierFirst) {
    auto v = abre<TFTarifasProveedores>();
    v->boton("btnExportar")->click();
    EXPECT_EQ(msgs.texts(), QStringList({"Seleccione el Proveedor"}));
    EXPECT_EQ(QApplication::focusWidget(), v->proveedor());

    ui::DataGrid* g = v->filas();
    auto* sel = g->selectionModel();
    sel->select(g->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(g->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    exporta(*v, 1, ui::Result::Yes);
    QStringList codigos;
    for (const QString& a : articulos()) codigos << a.section(' ', 0, 0);
    EXPECT_EQ(codigos, QStringList({"P1", "P2", "P3"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS WHERE DESCRIPCION_ARTICULO = 'Vieja'"), 1)
        << "the row not selected is not carried";
    v->accept();
}

// A statement the database refuses ends the run with nothing written.
TEST_F(TarifasProveedores, AFailedRowWritesNothing) {
    exec(
        "INSERT INTO TARIFAS_PROVEEDOR (TARIFA, CODIGO_ARTICULO, DESCRIPCION, FAMILIA) VALUES ('ACME 2025', 'P9', "
        "'Familia que no existe', 'NO EXISTE')");
    exec("CREATE EXCEPTION E_PRUEBA 'familia rechazada'");
    exec(
        "CREATE TRIGGER T_PRUEBA FOR ARTICULOS BEFORE INSERT AS BEGIN IF (NEW.FAMILIA = 'NO EXISTE') THEN "
        "EXCEPTION E_PRUEBA; END");
    auto v = abre<TFTarifasProveedores>();
    v->proveedor()->setEditText("ACME");
    test::AlAbrir<TFImportarTarifa>([](TFImportarTarifa* d) {
        d->boton(OpcionExportacion::ActualizarYAnadir)->click();
        d->accept();
    });
    v->boton("btnExportar")->click();
    EXPECT_TRUE(mensajes().contains("familia rechazada")) << mensajes().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS WHERE DESCRIPCION_ARTICULO = 'Vieja'"), 1);
    v->accept();
}

// The supplier typed is taken as his card names him; a name that is no
// supplier's is refused with nothing written.
TEST_F(TarifasProveedores, TheTypedSupplierIsTheCardsOne) {
    auto v = abre<TFTarifasProveedores>();
    v->proveedor()->setEditText("nadie");
    msgs.expect(ui::MessageKind::Warning, QStringLiteral("El proveedor «nadie» no está en el fichero de proveedores."),
                ui::Result::Ok);
    v->boton("btnExportar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_PROVEEDORES WHERE PROVEEDOR <> 'OTRO'"), 1);
    v->proveedor()->setEditText(" acme ");
    test::AlAbrir<TFImportarTarifa>([](TFImportarTarifa* d) {
        d->boton(OpcionExportacion::ActualizarYAnadir)->click();
        d->accept();
    });
    msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Confirma la exportación al Fichero de Artículos?"),
                ui::Result::Yes);
    v->boton("btnExportar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_PROVEEDORES WHERE PROVEEDOR = 'ACME'"), 3)
        << mensajes().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_PROVEEDORES WHERE PROVEEDOR NOT IN ('ACME', 'OTRO')"), 0);
    v->accept();
}

// The supplier drop-down lists the names holding the typed text, whatever
// its case; a quote is only text.
TEST_F(TarifasProveedores, SupplierDropDown) {
    exec("INSERT INTO PROVEEDORES (NOMBRE) VALUES ('O''HARA')");
    auto v = abre<TFTarifasProveedores>();
    EXPECT_EQ(v->ListaProveedores("").size(), 3);
    EXPECT_EQ(v->ListaProveedores("cm"), QStringList({"ACME"}));
    EXPECT_EQ(v->ListaProveedores("'"), QStringList({"O'HARA"}));
    v->proveedor()->setEditText("tr");
    v->proveedor()->showPopup();
    EXPECT_EQ(v->proveedor()->count(), 1);
    EXPECT_EQ(v->proveedor()->itemText(0), "OTRO");
    v->proveedor()->hidePopup();
    v->accept();
}

// "Calcular PVP" with 1,5 on each cost, rounded to the currency decimals;
// a row without cost is left; the repair price keeps its decimals.
TEST_F(TarifasProveedores, RecalculatesAColumnByAFactor) {
    exec(
        "INSERT INTO TARIFAS_PROVEEDOR (TARIFA, CODIGO_ARTICULO, DESCRIPCION, PRECIO_COSTE, PRECIO_VENTA, "
        "PRECIO_DISTRIBUDOR) VALUES ('ACME 2025', 'P4', 'Sin coste', NULL, 3, 2.5)");
    auto v = abre<TFTarifasProveedores>();
    v->boton("btnCalcular")->click();
    ASSERT_TRUE(v->panelCalculo()->isVisible());
    teclea(v->factor(), "1,5");
    v->findChild<QPushButton*>("btnCalcularPVP")->click();
    EXPECT_EQ(msgs.texts(), QStringList({"Proceso finalizado"}));
    EXPECT_FALSE(v->panelCalculo()->isVisible());
    QStringList precios;
    db::Query q(conn(), "SELECT CODIGO_ARTICULO, PRECIO_VENTA FROM TARIFAS_PROVEEDOR ORDER BY 1");
    q.execute();
    while (q.next()) precios << q.value(0).asString() + "=" + q.value(1).asString();
    EXPECT_EQ(precios, QStringList({"P1=15.0100", "P2=7.5000", "P3=1.5000", "P4=3.0000"}));
    v->boton("btnCalcular")->click();
    teclea(v->factor(), "1.333");
    v->findChild<QPushButton*>("btnCalcularPVR")->click();
    EXPECT_EQ(scalar("SELECT PRECIO_REPARACION FROM TARIFAS_PROVEEDOR WHERE CODIGO_ARTICULO = 'P4'").asString(),
              "3.3300");
    v->boton("btnCalcular")->click();
    teclea(v->factor(), "uno");
    v->findChild<QPushButton*>("btnCalcularPVP")->click();
    EXPECT_TRUE(mensajes().contains(QStringLiteral("El factor «uno» no es un número."))) << mensajes().toStdString();
    v->accept();
}

// "Ordenar" orders the rows and empties the search box; typing in it
// moves to the nearest row of that order.
TEST_F(TarifasProveedores, OrderAndSearch) {
    auto v = abre<TFTarifasProveedores>();
    db::Dataset& l = v->lineas();
    // The column of the order is drawn yellow, the other key columns white:
    // the colour of a row that is not the current one, as the grid paints it.
    auto fondo = [&](const char* campo) {
        ui::DataGrid* g = v->filas();
        const int fila = l.recNo() == 1 ? 1 : 0;
        const QModelIndex i = g->model()->index(fila, g->datasetModel()->columnOf(campo));
        g->scrollTo(i);
        const QRect r = g->visualRect(i);
        return g->viewport()->grab().toImage().pixelColor(r.left() + 2, r.center().y());
    };
    auto soloAmarilla = [&](const char* amarilla) {
        for (const char* c : {"CODIGO_ARTICULO", "DESCRIPCION", "REFERENCIA_PROVEEDOR", "FAMILIA"})
            EXPECT_EQ(fondo(c).name(), QColor(qstrcmp(c, amarilla) == 0 ? Qt::yellow : Qt::white).name()) << c;
    };
    soloAmarilla("CODIGO_ARTICULO");
    QTest::mouseClick(v->findChild<QRadioButton*>("rbOrden3"), Qt::LeftButton);
    soloAmarilla("FAMILIA");
    QTest::mouseClick(v->findChild<QRadioButton*>("rbOrden0"), Qt::LeftButton);
    teclea(v->buscar(), "P2");
    EXPECT_EQ(l["CODIGO_ARTICULO"].asString(), "P2");
    v->findChild<QRadioButton*>("rbOrden1")->click();
    EXPECT_TRUE(v->buscar()->text().isEmpty());
    l.first();
    EXPECT_EQ(l["DESCRIPCION"].asString(), "Pieza dos");
    teclea(v->buscar(), "Pieza t");
    EXPECT_EQ(l["CODIGO_ARTICULO"].asString(), "P3");
    v->findChild<QRadioButton*>("rbOrden2")->click();
    teclea(v->buscar(), "R-1");
    EXPECT_EQ(l["CODIGO_ARTICULO"].asString(), "P1");
    captura(v.get(), "tarifas-proveedores");
    v->accept();
    EXPECT_FALSE(dm().TTarifas->isActive());
}

// "Creación Tarifa Proveedor" stores an empty list; a name in use or an
// empty one is refused with its message.
TEST_F(TarifasProveedores, CreatingAList) {
    suppliers::TFCrearTarifa d(dm());
    d.show();
    teclea(d.nombre(), "NUEVA");
    EXPECT_TRUE(d.Crea());
    EXPECT_EQ(count("SELECT COUNT(*) FROM TARIFAS_PROVEEDORES WHERE TARIFA = 'NUEVA' AND DESCRIPCION = 'NUEVA'"), 1);
    EXPECT_FALSE(d.Crea());
    d.nombre()->clear();
    EXPECT_FALSE(d.Crea());
    EXPECT_EQ(msgs.count(), 2) << mensajes().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM TARIFAS_PROVEEDORES"), 2);
}

// "Eliminar Tarifa" with the focus in the lists' box takes the list and its
// rows together, so a new list of that name starts empty; another list's
// rows stay, and a refused question leaves everything.
TEST_F(TarifasProveedores, DeletingAListTakesItsRows) {
    const BorradoTarifa casos[] = {
        {"respuesta no", ui::Result::No, 3, 2},
        {"respuesta sí", ui::Result::Yes, 0, 1},
    };
    otraTarifa();
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        auto v = abre<TFTarifasProveedores>();
        ASSERT_EQ(v->tarifas()["TARIFA"].asString(), "ACME 2025");
        v->findChild<QWidget*>("DBEditTarifaTARIFA")->setFocus(Qt::MouseFocusReason);
        msgs.expect(ui::MessageKind::Confirmation, "Desea eliminar este dato ?", k.respuesta);
        v->boton("btnEliminar")->click();
        compruebaBorrado(k, "ACME 2025");
        v->accept();
        msgs.clear();
    }
}

}  // namespace
