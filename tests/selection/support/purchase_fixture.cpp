/*
 * Seeds the test database with a small, fixed set of purchase data and works selection windows
 * through their widgets. SetUp runs the base fixture first, then inserts articles and suppliers
 * before the invoices and order lines whose INSERT ... SELECT copies from them. A test then shows
 * a window, types, ticks or picks options, and prints. The printing helpers queue the chooser's
 * answer before pressing the button, and turn the run's name into PDF text or a spreadsheet path.
 */
#include "selection/support/purchase_fixture.h"

#include "core/output/print_outputs.h"

#include "common/parameters.h"
#include "core/output/document_output.h"
#include "core/output/template_chooser.h"
#include "core/registry/window_factory.h"
#include "platform/report/support/read_back.h"
#include "selection/frame.h"
#include "selection/purchase_windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace test {

void PurchaseSelectionTest::SetUp() {
    SeleccionTest::SetUp();
    // A skip or fatal failure in the base returns only from the base's SetUp, so it is tested
    // again here before the inserts touch the database.
    if (IsSkipped() || HasFatalFailure()) return;
    msgs.acknowledgeNotices();
    // The base SetUp resets ParametrosUsuario and leaves the user as ADMIN, so this assignment has
    // to follow it.
    ParametrosUsuario.Usuario = "PRUEBAS";
    seleccion::RegistraVentanasCompras();

    const int y = anyoPasado();
    auto fecha = [y](int mes, int dia) { return QDate(y, mes, dia); };
    exec("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('01', 'Central')");
    exec("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('02', 'Tienda')");
    struct Art {
        const char *codigo, *descripcion, *familia;
        double coste;
    };
    // Prices derive from the cost: five times it, and 6.05 times it with 21% tax included (5 x
    // 1.21). T1 at 0.10 gets 0.50 and 0.605.
    for (const Art& a :
         {Art{"T1", "Tornillo", "TORN", 0.10}, Art{"T2", "Tuerca", "TORN", 0.20}, Art{"B1", "Bombilla", "ELEC", 1.50}})
        exec(
            "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, DESCRIPCION_CORTA, CODIGO_BARRAS, FAMILIA, "
            "COSTE, PRECIO, PRECIO_CON_IVA) VALUES (:C, :D, :D, :EAN, :F, :K, :P, :PI)",
            {{"C", a.codigo},
             {"D", a.descripcion},
             {"EAN", QString(a.codigo) + "-EAN"},
             {"F", a.familia},
             {"K", a.coste},
             {"P", a.coste * 5},
             {"PI", a.coste * 6.05}});
    for (auto [almacen, articulo, stock] : {std::tuple{"01", "T1", 100}, std::tuple{"02", "T2", 40},
                                            std::tuple{"01", "B1", 0}, std::tuple{"02", "B1", 5}})
        exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES (:W, :C, :S)",
             {{"W", almacen}, {"C", articulo}, {"S", stock}});
    exec(
        "INSERT INTO PROVEEDORES (NOMBRE, RAZON_SOCIAL, NIF, PROVINCIA, CIUDAD, CODIGO_CONTABLE, FORMA_PAGO) VALUES "
        "('PROV NORTE', 'Norte Suministros SL', 'B11111111', 'Asturias', 'Oviedo', '4000001', 'GIRO')");
    exec(
        "INSERT INTO PROVEEDORES (NOMBRE, RAZON_SOCIAL, NIF, PROVINCIA, CIUDAD, CODIGO_CONTABLE, FORMA_PAGO) VALUES "
        "('PROV SUR', 'Sur Distribuciones SA', 'B22222222', 'Sevilla', 'Sevilla', '4000002', 'CONTADO')");
    for (auto [articulo, proveedor, referencia] :
         {std::tuple{"T1", "PROV NORTE", "N-T1"}, std::tuple{"B1", "PROV NORTE", "N-B1"},
          std::tuple{"T2", "PROV SUR", "S-T2"}})
        exec("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, REF_PROVEEDOR, DEFECTO) VALUES (:C, :P, :R, TRUE)",
             {{"C", articulo}, {"P", proveedor}, {"R", referencia}});

    struct Fra {
        int numero;
        const char* proveedor;
        const char* nif;
        QDate fecha;
        double base;
        db::Value pagada;
    };
    // Tax and total are rounded to cents separately: 413.22 gives round(8677.62) / 100 = 86.78 and
    // round(49999.62) / 100 = 500.00, which still add up. The names come from PROVEEDORES, so a
    // supplier that is not there inserts no invoice and raises no error.
    for (const Fra& f : {Fra{1, "PROV NORTE", "B11111111", fecha(1, 15), 2000, db::Value(true)},
                         Fra{2, "PROV NORTE", "B11111111", fecha(4, 10), 1000, db::Value()},
                         Fra{3, "PROV SUR", "B22222222", fecha(2, 1), 413.22, db::Value(false)}})
        exec(
            "INSERT INTO FACTURAS_PROVEEDORES (SERIE, NUMERO, FECHA, NOMBRE, RAZON_SOCIAL, NIF, PAGADA, "
            "BASE_IMPONIBLE, CUOTA_IVA, TOTAL) SELECT 'C', :N, :F, V.NOMBRE, V.RAZON_SOCIAL, :NIF, :P, :B, :IVA, :T "
            "FROM PROVEEDORES V WHERE V.NOMBRE = :V",
            {{"N", f.numero},
             {"F", f.fecha},
             {"NIF", f.nif},
             {"P", f.pagada},
             {"B", f.base},
             {"IVA", std::round(f.base * 21) / 100},
             {"T", std::round(f.base * 121) / 100},
             {"V", f.proveedor}});
    // The amount is written by hand and has to match the total of invoice 2: 1000 x 1.21 = 1210.
    exec(
        "INSERT INTO FACTURAS_PROVEEDORES_VTOS (SERIE, NUMERO, NEFECTO, VENCIMIENTO, IMPORTE) "
        "VALUES ('C', 2, 1, :V, 1210)",
        {{"V", fecha(5, 10)}});

    struct Ped {
        int numero;
        const char *proveedor, *almacen;
        db::Value emitido;
        const char* articulo;
        double unidades;
        db::Value recibidas;
    };
    for (const Ped& p : {Ped{1, "PROV NORTE", "01", db::Value(true), "T1", 10, db::Value(10)},
                         Ped{2, "PROV SUR", "02", db::Value(false), "T2", 5, db::Value(0)},
                         Ped{3, "PROV NORTE", "02", db::Value(), "B1", 2, db::Value()}}) {
        // The order number doubles as the day of March, and :F fills both dates: order 3 is dated
        // and due on 3 March.
        exec(
            "INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, FECHA, FECHA_ENTREGA, NOMBRE, ALMACEN, EMITIDO) "
            "VALUES (:N, :F, :F, :V, :W, :E)",
            {{"N", p.numero}, {"F", fecha(3, p.numero)}, {"V", p.proveedor}, {"W", p.almacen}, {"E", p.emitido}});
        // Description and cost are copied from ARTICULOS, so an article code missing there would
        // leave the order without a line.
        exec(
            "INSERT INTO LINEAS_PEDIDOS_MAT (NUMERO, ITEM, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, RECIBIDAS, COSTE) "
            "SELECT :N, 1, A.CODIGO_ARTICULO, A.DESCRIPCION_ARTICULO, :U, :R, A.COSTE FROM ARTICULOS A "
            "WHERE A.CODIGO_ARTICULO = :C",
            {{"N", p.numero}, {"U", p.unidades}, {"R", p.recibidas}, {"C", p.articulo}});
    }
    for (auto [numero, proveedor, agencia] : {std::tuple{1, "PROV NORTE", "SEUR"}, std::tuple{2, "PROV SUR", "MRW"}})
        exec(
            "INSERT INTO CABECERAS_ALBARANES_ENTRADA (NUMERO, FECHA, NOMBRE, AGENCIA, ALMACEN) "
            "VALUES (:N, :F, :V, :A, '01')",
            {{"N", numero}, {"F", fecha(6, numero)}, {"V", proveedor}, {"A", agencia}});
    for (auto [numero, origen, destino, articulo, unidades] :
         {std::tuple{1, "01", "02", "T1", 5}, std::tuple{2, "02", "01", "B1", 1}}) {
        exec(
            "INSERT INTO CABECERAS_ALBARANES_ALMACEN (NUMERO, FECHA, DESCRIPCION, ALMACEN_ORIGEN, ALMACEN_DESTINO) "
            "VALUES (:N, :F, :D, :O, :T)",
            {{"N", numero},
             {"F", fecha(7, numero)},
             {"D", QString("Traspaso %1").arg(numero)},
             {"O", origen},
             {"T", destino}});
        exec(
            "INSERT INTO LINEAS_ALBARANES_ALM (NUMERO, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, COSTE) "
            "SELECT :N, A.CODIGO_ARTICULO, A.DESCRIPCION_ARTICULO, :U, A.COSTE FROM ARTICULOS A "
            "WHERE A.CODIGO_ARTICULO = :C",
            {{"N", numero}, {"U", unidades}, {"C", articulo}});
    }
}

void PurchaseSelectionTest::TearDown() {
    registry::FabricaVentanas::QuitaPermanentes();
    SeleccionTest::TearDown();
}

// Reads the clock at each call, which keeps the data in the past whatever day the tests run.
// Expected dates have to be built from it, not from a fixed year.
int PurchaseSelectionTest::anyoPasado() const { return QDate::currentDate().year() - 1; }

// Focus and typed keys need an active window, hence the wait. A timeout is reported with EXPECT,
// which lets the test run on.
void PurchaseSelectionTest::muestra(QWidget* v) {
    v->show();
    v->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(v));
}

void PurchaseSelectionTest::muestra(seleccion::VentanaSeleccion& v, const QString& carpeta) {
    v.setCarpetaFormatos(programa() + QStringLiteral("Formatos Impresión/") + carpeta);
    muestra(&v);
}

// Finds the widget by object name and leaves the typing to the base teclea, which also takes a
// widget that merely contains a line edit. The ASSERT ends this helper, not the calling test.
void PurchaseSelectionTest::teclea(QWidget* ventana, const QString& nombre, const QString& texto) {
    auto* w = ventana->findChild<QWidget*>(nombre);
    ASSERT_TRUE(w) << nombre.toStdString();
    SeleccionTest::teclea(w, texto);
}

// A click toggles, so it is sent only when the state differs. The check afterwards catches a click
// that changed nothing, as on a disabled box or a radio button asked to clear itself.
void PurchaseSelectionTest::marca(QWidget* ventana, const QString& nombre, bool marcada) {
    auto* b = ventana->findChild<QAbstractButton*>(nombre);
    ASSERT_TRUE(b) << nombre.toStdString();
    if (b->isChecked() != marcada) QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_EQ(b->isChecked(), marcada) << nombre.toStdString();
}

void PurchaseSelectionTest::elige(QWidget* ventana, const QString& grupo, const QString& texto) {
    auto* g = ventana->findChild<QGroupBox*>(grupo);
    ASSERT_TRUE(g) << grupo.toStdString();
    for (QRadioButton* r : g->findChildren<QRadioButton*>())
        if (r->text() == texto) {
            r->click();
            ASSERT_TRUE(r->isChecked());
            return;
        }
    FAIL() << "no option " << texto.toStdString() << " in " << grupo.toStdString();
}

QString PurchaseSelectionTest::imprime(seleccion::VentanaSeleccion& v, const QString& plantilla,
                                       TSalidasImpresion salidas) {
    // The answer is queued first, because the click runs the button's handler before it returns
    // and the chooser has to be answered while that handler is running.
    respondeSelector(v.selector(), plantilla, salidas, tfeXLSX);
    QTest::mouseClick(v.botonImprimir(), Qt::LeftButton);
    return v.ultimoListado();
}

QString PurchaseSelectionTest::imprimePdf(seleccion::VentanaSeleccion& v, const QString& plantilla) {
    // An empty name or a missing file gives an empty string, so pdfText is not asked to read a PDF
    // that was not written.
    const QString nombre = imprime(v, plantilla, {tsiPDF});
    if (nombre.isEmpty() || !QFileInfo::exists(pdf(nombre))) return {};
    return pdfText(pdf(nombre));
}

QString PurchaseSelectionTest::exportacion(const QString& nombre) const {
    // completeBaseName() drops just the last suffix: "Lista 1.5.pdf" becomes "Lista 1.5.xlsx".
    return programa() + "Exportaciones/" + QFileInfo(nombre).completeBaseName() + ".xlsx";
}

}  // namespace test
