// Walk: the purchases of a shop. An article given in its card, a supplier in
// his; the supplier's price list imported from a CSV file and again from a
// workbook, and carried into the articles; a purchase order whose second
// article is made by the quick entry, printed; the order received by a
// supplier delivery note, the stock seen risen in the article card and in
// the warehouse's rows; the note taken into the supplier's invoice.

#include "platform/files/support/sheet_writer.h"
#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include <functional>

namespace {

using walk::DobleClic;
using walk::Paseo;

// The view of the active window with this name.
template <class T>
T* Vista(Paseo& p, const QString& nombre) {
    T* v = p.gui([&] { return p.activa() ? p.activa()->findChild<T*>(nombre) : nullptr; });
    p.verifica(v != nullptr, "no hay ninguna vista " + nombre);
    return v;
}

// What a grid shows, a row a line, its cells joined by "|".
QStringList Filas(Paseo& p, QAbstractItemView* v) {
    return p.gui([v] {
        QStringList r;
        const QAbstractItemModel* m = v->model();
        for (int f = 0; f < m->rowCount(); ++f) {
            QStringList c;
            for (int k = 0; k < m->columnCount(); ++k) c << m->index(f, k).data().toString();
            r << c.join("|");
        }
        return r;
    });
}

// Clicks a cell of a view with the mouse.
void Clic(Paseo& p, QAbstractItemView* v, int fila, int columna) {
    p.actua([v, fila, columna] {
        const QModelIndex i = v->model()->index(fila, columna);
        if (!i.isValid()) throw walk::Fallo("no hay tal celda en la vista");
        v->scrollTo(i);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, v->visualRect(i).center());
    });
}

// Double-clicks the entry of a list that reads `texto`.
void DobleClicEntrada(Paseo& p, QListWidget* l, const QString& texto) {
    const int fila = p.gui([&] {
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->text() == texto) return i;
        return -1;
    });
    p.verifica(fila >= 0, "la lista no ofrece " + texto);
    DobleClic(p, l, fila, 0);
}

// A price-list file imported into the list `tarifa` of the import window,
// its columns paired by double clicks (the sheet's title, then the list's
// column), the data from the second line on.
void ImportaTarifa(Paseo& p, const QString& fichero, const QList<QPair<int, QString>>& enlaces, bool borrar) {
    p.escribe("Archivo", fichero);
    p.pulsa("Cargar Fichero Excel");
    auto* hoja = Vista<QTableView>(p, "Grid");
    p.esperaQue([&] { return hoja->model()->rowCount() > 0; }, "se carga la hoja");
    for (const auto& [columna, campo] : enlaces) {
        DobleClic(p, hoja, 0, columna);
        DobleClicEntrada(p, Vista<QListWidget>(p, "lbCampos"), campo);
    }
    // The prices start on the second line (a click on the titles made them the first).
    Clic(p, hoja, 1, 0);
    p.responde(ui::MessageKind::Confirmation, "¿Borrar datos anteriores?", borrar ? ui::Result::Yes : ui::Result::No);
    p.responde(ui::MessageKind::Confirmation, "¿Confirma la importación de datos?", ui::Result::Ok);
    p.responde(ui::MessageKind::Information, "Importación completada.", ui::Result::Ok);
    p.pulsa("Importar a Tarifa");
    // Its progress window closed: the window is active again.
    p.espera("suppliers::TFImportacionTarifas");
}

// The supplier's card loaded into the document of `ventana` by "Buscar
// Proveedor", then his earlier document `numero` taken in through the
// button `importar` and the chooser `eleccion` (its row clicked by the
// number it shows first); the document saved.
void DelProveedor(Paseo& p, const char* ventana, const QString& importar, const char* eleccion, int numero) {
    p.escribe("Proveedor", "ACME REPUESTOS");
    p.pulsa("Buscar Proveedor");
    p.pulsa(importar);
    p.espera(eleccion);
    auto* lista = Vista<QAbstractItemView>(p, {});
    const int fila = p.gui([&] {
        const QAbstractItemModel* m = lista->model();
        for (int f = 0; f < m->rowCount(); ++f)
            if (m->index(f, 0).data().toString() == QString::number(numero)) return f;
        return -1;
    });
    p.verifica(fila >= 0, QString("el documento %1 en la elección: %2").arg(numero).arg(Filas(p, lista).join("; ")));
    Clic(p, lista, fila, 0);
    p.pulsa("Ok");
    p.espera(ventana);
    walk::Guarda(p);
}

TEST(Paseo, compras) {
    Paseo p("compras");
    p.recorre([&] {
        // One order and one invoice a day; the delivery notes 2d-1 (from the
        // order) and 2d (the return).
        const int d = p.dia();
        const QString n = QString::number(d);
        const int albaran = 2 * d - 1, devolucion = 2 * d;
        const QString nAlbaran = QString::number(albaran);
        p.paso("Arranque del programa principal");
        p.arrancaBrenvoFB();

        // The article, the supplier and his price list are given once; the
        // next day the same order is placed, received and invoiced again.
        if (d == 1) {
            p.paso("Alta de un artículo en su ficha");
            p.menu({"Almacén", "Artículos"});
            p.espera("articles::TFRMArticulos");
            p.pulsa("Nuevo Recambio");
            p.teclea("BOMBA-10");
            p.tab();
            p.escribe("Descripción", "BOMBA DE AGUA");
            // The price typed with VAT, in the field beside the price: leaving it gives the price.
            p.clic(p.campo("P.V.P"));
            p.tab();
            p.reescribe("48,40");
            p.tab();
            p.igual(walk::Texto(p, "P.V.P"), "40,00", "el precio sin IVA desde el de con IVA");
            p.pulsa("Editar/Guardar");
            p.igual(p.filas("SELECT DESCRIPCION_ARTICULO, CAST(PRECIO AS NUMERIC(9,2)), "
                            "CAST(PRECIO_CON_IVA AS NUMERIC(9,2)), TIPO_IVA, CONTROL_STOCK FROM ARTICULOS "
                            "WHERE CODIGO_ARTICULO = 'BOMBA-10'"),
                    {"BOMBA DE AGUA|40.00|48.40|1|TRUE"}, "el artículo de la ficha");

            p.paso("Alta del proveedor en su ficha");
            p.pulsa("Salir");
            p.menu({"Auxiliares", "Proveedores"});
            p.espera("suppliers::TFProveedores");
            p.pulsa("Insertar registro");
            p.escribe("Nombre/Valor Búsqueda", "ACME REPUESTOS");
            p.escribe("NIF", "B30123456");
            // The postal code first: the town then looks for no code of its own.
            p.escribe("Distrito", "30001");
            p.escribe("Ciudad", "MURCIA");
            walk::Guarda(p);
            p.igual(p.filas("SELECT NIF, DISTRITO, CIUDAD, TIPO_IVA FROM PROVEEDORES WHERE NOMBRE = 'ACME REPUESTOS'"),
                    {"B30123456|30001|MURCIA|1"}, "la ficha del proveedor");

            p.paso("Un proveedor de una ciudad sin código postal");
            p.pulsa("Insertar registro");
            p.escribe("Nombre/Valor Búsqueda", "BETA SUMINISTROS");
            // No towns on file: leaving the town opens no empty lookup, the keys go on into the card.
            p.escribe("Ciudad", "ZARAGOZA");
            p.escribe("NIF", "B50111222");
            walk::Guarda(p);
            p.igual(p.filas("SELECT NIF, CIUDAD FROM PROVEEDORES WHERE NOMBRE = 'BETA SUMINISTROS'"),
                    {"B50111222|ZARAGOZA"}, "la ficha del segundo proveedor");

            p.paso("Tarifa del proveedor desde un fichero CSV");
            p.pulsa("Salir");
            const QString csv = p.temporal("acme.csv");
            {
                QFile f(csv);
                p.verifica(f.open(QIODevice::WriteOnly), "se escribe el CSV");
                f.write(
                    "CODIGO,DESCRIPCION,COSTE,PVP\r\n"
                    "BOMBA-10,BOMBA DE AGUA,25.50,40\r\n"
                    "TERMO-30,TERMOSTATO,8.20,15\r\n");
            }
            p.menu({"Almacén", "Importar Tarifas Proveedores"});
            p.espera("suppliers::TFImportacionTarifas");
            p.pulsa("Nueva Tarifa");
            p.teclea("ACME 2026");
            p.tab();
            p.escribe("Descripción", "TARIFA ACME");
            ImportaTarifa(p, csv, {{1, "Descripción"}, {2, "Precio Coste"}, {3, "Precio Venta"}}, false);
            p.igual(p.filas("SELECT CODIGO_ARTICULO, DESCRIPCION, CAST(PRECIO_COSTE AS NUMERIC(9,2)), "
                            "CAST(PRECIO_VENTA AS NUMERIC(9,2)) FROM TARIFAS_PROVEEDOR WHERE TARIFA = 'ACME 2026' "
                            "ORDER BY CODIGO_ARTICULO"),
                    {"BOMBA-10|BOMBA DE AGUA|25.50|40.00", "TERMO-30|TERMOSTATO|8.20|15.00"}, "la tarifa del CSV");

            p.paso("La tarifa puesta al día desde un libro XLSX");
            const QString xlsx = p.temporal("acme.xlsx");
            // A list of 2,000 rows: more than the grid reads at a time.
            QJsonArray libro{
                QJsonArray{"CODIGO", "DESCRIPCION", "COSTE", "PVP"}, QJsonArray{"BOMBA-10", "BOMBA DE AGUA", 24.75, 40},
                QJsonArray{"TERMO-30", "TERMOSTATO", 8.2, 15}, QJsonArray{"JUNTA-50", "JUNTA TORICA", 0.9, 2.5}};
            for (int i = 1; i <= 1997; ++i)
                libro.append(
                    QJsonArray{QString("REC-%1").arg(i, 4, 10, QChar('0')), QString("RECAMBIO %1").arg(i), 1.5, 3});
            test::EscribeLibro(xlsx, {{"Tarifa", libro}});
            // The stored list takes the new file as it is typed.
            ImportaTarifa(p, xlsx, {}, false);
            p.igual(p.filas("SELECT CODIGO_ARTICULO, CAST(PRECIO_COSTE AS NUMERIC(9,2)), CAST(PRECIO_VENTA AS "
                            "NUMERIC(9,2)) FROM TARIFAS_PROVEEDOR WHERE TARIFA = 'ACME 2026' AND CODIGO_ARTICULO "
                            "NOT LIKE 'REC-%' ORDER BY CODIGO_ARTICULO"),
                    {"BOMBA-10|24.75|40.00", "JUNTA-50|0.90|2.50", "TERMO-30|8.20|15.00"}, "la tarifa del libro");
            p.igual(p.valor("SELECT COUNT(*) FROM TARIFAS_PROVEEDOR WHERE TARIFA = 'ACME 2026'"), "2000",
                    "las filas de la tarifa");
            p.igual(p.filas("SELECT ARCHIVO FROM TARIFAS_PROVEEDORES WHERE TARIFA = 'ACME 2026'"), {xlsx},
                    "el fichero de la tarifa");

            p.paso("La tarifa pasa a los artículos del proveedor");
            p.pulsa("Salir");
            p.menu({"Almacén", "Consultar Tarifas Proveedores"});
            p.espera("suppliers::TFTarifasProveedores");
            // The supplier picked from the drop-down list, opened from the keyboard.
            p.clic(p.campo("Proveedor"));
            p.teclea("ACME");
            p.tecla(Qt::Key_Down, Qt::AltModifier);
            p.tecla(Qt::Key_Down);
            p.tecla(Qt::Key_Return);
            p.igual(p.gui([&] {
                auto* c = qobject_cast<QComboBox*>(p.campo("Proveedor"));
                return c ? c->currentText() : QString();
            }),
                    "ACME REPUESTOS", "el proveedor elegido de la lista");
            p.pulsa("Exportar a Fichero de Artículos");
            p.espera("suppliers::TFImportarTarifa");
            p.pulsa("Actualizar y añadir nuevos");
            p.responde(ui::MessageKind::Confirmation, "¿Confirma la exportación al Fichero de Artículos?",
                       ui::Result::Yes);
            p.pulsa("Aceptar");
            // Its progress window closed and the question answered: the list's window is active again.
            p.espera("suppliers::TFTarifasProveedores", {}, 120000);
            // Every row of the list, the article already kept included.
            p.igual(p.valor("SELECT COUNT(*) FROM ARTICULOS"), "2000", "los artículos de la tarifa");
            p.igual(p.filas("SELECT CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CAST(COSTE AS NUMERIC(9,2)), "
                            "CAST(PRECIO AS NUMERIC(9,2)), TIPO_IVA FROM ARTICULOS WHERE CODIGO_ARTICULO IN "
                            "('BOMBA-10', 'JUNTA-50', 'TERMO-30', 'REC-0001', 'REC-1997') ORDER BY CODIGO_ARTICULO"),
                    {"BOMBA-10|BOMBA DE AGUA|24.75|40.00|1", "JUNTA-50|JUNTA TORICA|0.90|2.50|1",
                     "REC-0001|RECAMBIO 1|1.50|3.00|1", "REC-1997|RECAMBIO 1997|1.50|3.00|1",
                     "TERMO-30|TERMOSTATO|8.20|15.00|1"},
                    "los artículos de la tarifa");
            // Their prices with VAT to the cent, as the card shows them (2,50 with 21 % is 3,03, not 3,025).
            p.igual(p.valor("SELECT CAST(PRECIO_CON_IVA AS NUMERIC(9,4)) FROM ARTICULOS WHERE CODIGO_ARTICULO = "
                            "'JUNTA-50'"),
                    "3.0300", "el precio con IVA al céntimo");
            p.igual(p.valor("SELECT COUNT(*) FROM ARTICULOS WHERE PRECIO_CON_IVA <> ROUND(PRECIO_CON_IVA, 2)"), "0",
                    "los precios con IVA al céntimo");
            p.igual(p.filas("SELECT PROVEEDOR, COUNT(*) FROM ARTICULOS_PROVEEDORES GROUP BY PROVEEDOR"),
                    {"ACME REPUESTOS|2000"}, "el proveedor de los artículos");
            p.igual(
                p.filas("SELECT CODIGO, PROVEEDOR, CAST(PRECIO AS NUMERIC(9,2)), DEFECTO FROM ARTICULOS_PROVEEDORES "
                        "WHERE CODIGO IN ('BOMBA-10', 'JUNTA-50', 'TERMO-30') ORDER BY CODIGO"),
                {"BOMBA-10|ACME REPUESTOS|24.75|TRUE", "JUNTA-50|ACME REPUESTOS|0.90|TRUE",
                 "TERMO-30|ACME REPUESTOS|8.20|TRUE"},
                "el proveedor de los artículos");
            p.espera("suppliers::TFTarifasProveedores");
            p.pulsa("Salir");
        }

        p.paso("Pedido al proveedor");
        p.menu({"Almacén", "Pedidos Almacén"});
        p.espera("purchasing::TFPedidos");
        p.pulsa("Insertar registro");
        p.escribe("Proveedor", "ACME REPUESTOS");
        p.pulsa("Buscar Proveedor");
        p.pulsa("Añadir línea (Insert)");
        // The line's "#" and "Inf" are left empty.
        p.tab(2);
        p.teclea("BOMBA-10");
        p.tab(2);
        p.teclea("3");
        walk::Guarda(p);
        p.igual(
            p.filas("SELECT P.NUMERO, P.NOMBRE, P.ALMACEN, L.CODIGO_RECAMBIO, L.DESCRIPCION, "
                    "CAST(L.UNIDADES AS NUMERIC(9,2)), CAST(L.COSTE AS NUMERIC(9,2)) FROM CABECERA_PEDIDO_MATERIAL P "
                    "JOIN LINEAS_PEDIDOS_MAT L ON L.NUMERO = P.NUMERO WHERE P.FECHA = CURRENT_DATE"),
            {n + "|ACME REPUESTOS|01|BOMBA-10|BOMBA DE AGUA|3.00|24.75"}, "el pedido y su línea");
        p.igual(
            p.filas(
                "SELECT CAST(UNIDADES_EN_PEDIDO AS NUMERIC(9,2)) FROM ARTICULOS WHERE CODIGO_ARTICULO = 'BOMBA-10'"),
            {"3.00"}, "las unidades en pedido");

        if (d == 1) {
            p.paso("Un artículo nuevo del pedido, por la entrada rápida");
            p.pulsa("Añadir línea (Insert)");
            p.tab(2);
            p.teclea("FILTRO-70");
            p.tab();
            // The code is not in the articles: their lookup opens, and is left.
            p.espera("articles::TVLocArt");
            p.pulsa("Cancelar");
            p.espera("purchasing::TFPedidos");
            p.responde(ui::MessageKind::Confirmation, "Este artículo no existe. ¿Desea darlo de alta?",
                       ui::Result::Yes);
            p.tecla(Qt::Key_O, Qt::ControlModifier);
            p.espera("articles::TFRMArticulosRapido");
            p.igual(walk::Texto(p, "Código"), "FILTRO-70", "el código de la línea en la entrada rápida");
            p.escribe("Descripción", "FILTRO DE AIRE");
            p.escribe("P.V.P", "12");
            p.pulsa("Editar/Guardar");
            p.igual(
                p.filas("SELECT DESCRIPCION_ARTICULO, CAST(PRECIO AS NUMERIC(9,2)), CAST(PRECIO_CON_IVA AS "
                        "NUMERIC(9,2)), TIPO_IVA, CONTROL_STOCK FROM ARTICULOS WHERE CODIGO_ARTICULO = 'FILTRO-70'"),
                {"FILTRO DE AIRE|12.00|14.52|1|TRUE"}, "el artículo de la entrada rápida");

            p.paso("La línea del artículo nuevo");
            p.pulsa("Salir");
            p.espera("purchasing::TFPedidos");
            // Back on the line's code, which now finds its article.
            auto* lineas = Vista<QTableView>(p, "DBGridLineasPedidos");
            Clic(p, lineas, 1, 2);
            p.tab();
            p.tab();
            p.teclea("2");
            p.tab(3);
            p.teclea("7,50");
            p.responde(ui::MessageKind::Information, "El artículo no es de este proveedor. ¿Desea asignarlo?",
                       ui::Result::Ok);
        } else {
            p.paso("La línea del artículo dado ayer, del proveedor ya");
            p.pulsa("Añadir línea (Insert)");
            p.tab(2);
            p.teclea("FILTRO-70");
            p.tab(2);
            p.teclea("2");
            p.tab(3);
            p.teclea("7,50");
        }
        walk::Guarda(p);
        p.igual(p.filas("SELECT CODIGO_RECAMBIO, DESCRIPCION, CAST(UNIDADES AS NUMERIC(9,2)), CAST(COSTE AS "
                        "NUMERIC(9,2)) FROM LINEAS_PEDIDOS_MAT WHERE NUMERO = :N ORDER BY ID",
                        {d}),
                {"BOMBA-10|BOMBA DE AGUA|3.00|24.75", "FILTRO-70|FILTRO DE AIRE|2.00|7.50"}, "las líneas del pedido");
        p.igual(p.filas("SELECT PROVEEDOR FROM ARTICULOS_PROVEEDORES WHERE CODIGO = 'FILTRO-70'"), {"ACME REPUESTOS"},
                "el proveedor del artículo nuevo");

        p.paso("El pedido impreso");
        p.pulsa("Imprimir");
        p.espera("TFSelInformeFormato");
        p.pulsa("Generar PDF");
        p.pulsa("Mostrar PDF");
        p.pulsa("Standard");
        p.espera("purchasing::TFPedidos");
        // Yesterday's printout stays beside it.
        const QStringList pdfs =
            QDir(p.fichero("Documentos PDF")).entryList({"*.pdf"}, QDir::Files, QDir::Time | QDir::Reversed);
        p.verifica(pdfs.size() == d, "un PDF del pedido cada día: " + pdfs.join(", "));
        p.contiene(
            p.pdf(p.fichero("Documentos PDF/" + pdfs.value(d - 1))),
            {"PEDIDO", "ACME REPUESTOS", "NIF: B30123456", "Entregar en: Almacén general",
             "BOMBA-10 BOMBA DE AGUA 3 24,75 74,25", "FILTRO-70 FILTRO DE AIRE 2 7,50 15,00", "Total pedido 89,25 €"},
            "el PDF del pedido");
        p.igual(p.filas("SELECT EMITIDO FROM CABECERA_PEDIDO_MATERIAL WHERE NUMERO = :N", {d}), {"TRUE"},
                "el pedido emitido");

        p.paso("El pedido en vista preliminar, exportado a PDF");
        p.pulsa("Imprimir");
        p.espera("TFSelInformeFormato");
        p.pulsa("Vista Preliminar");
        p.pulsa("Standard");
        p.espera("QPrintPreviewDialog");
        p.pulsa("Exportar");
        // The format from the button's menu, clicked with the mouse.
        QMenu* formatos = nullptr;
        p.esperaQue(
            [&] {
                formatos = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return formatos != nullptr;
            },
            "se despliega el menú de exportar");
        p.actua([formatos] {
            for (QAction* a : formatos->actions())
                if (a->text() == "PDF") {
                    QTest::mouseClick(formatos, Qt::LeftButton, Qt::NoModifier, formatos->actionGeometry(a).center());
                    return;
                }
            throw walk::Fallo("el menú de exportar no ofrece PDF");
        });
        p.espera("QFileDialog");
        // In the program folder's "Documentos PDF", named after the document once.
        const QString exportado = p.fichero("Documentos PDF/Pedido Proveedor " + n + ".pdf");
        p.igual(p.gui([&] {
            auto* d = qobject_cast<QFileDialog*>(p.activa());
            return d ? d->selectedFiles().value(0) : QString();
        }),
                exportado, "el fichero que propone la exportación");
        p.pulsa("Guardar");
        p.espera("QPrintPreviewDialog");
        p.contiene(p.pdf(exportado), {"PEDIDO", "ACME REPUESTOS", "Total pedido 89,25 €"}, "el PDF exportado");
        // "Imprimir" of the preview, to a file: the same folder and name.
        QFile::remove(exportado);
        p.pulsa("Imprimir");
        p.espera("QPrintDialog");
        p.igual(p.gui([&] {
            const QLineEdit* e = p.activa()->findChild<QLineEdit*>("filename");
            return e ? e->text() : QStringLiteral("(sin fichero de salida)");
        }),
                exportado, "el fichero que propone la impresión en un fichero");
        p.pulsa("Imprimir");
        p.espera("purchasing::TFPedidos");
        p.contiene(p.pdf(exportado), {"PEDIDO", "ACME REPUESTOS", "Total pedido 89,25 €"}, "el PDF impreso");
        // The folder keeps only the order's archived PDF.
        QFile::remove(exportado);

        p.paso("Albarán del proveedor desde el pedido");
        p.pulsa("Salir");
        p.menu({"Almacén", "Albaranes Recepción"});
        p.espera("purchasing::TFAlbProv");
        p.pulsa("Insertar registro");
        p.escribe("Su/Referencia", "ALB-778");
        DelProveedor(p, "purchasing::TFAlbProv", "Importar pedido", "purchasing::TFSeleccionPedidosProveedores", d);
        p.igual(walk::Texto(p, "NIF"), "B30123456", "el NIF de la ficha en el albarán");
        p.igual(p.filas("SELECT NUMERO, NOMBRE, NIF, SU_REFERENCIA, ALMACEN, CAST(BRUTO AS NUMERIC(9,2)), "
                        "CAST(TOTAL AS NUMERIC(9,2)) FROM CABECERAS_ALBARANES_ENTRADA WHERE FECHA = CURRENT_DATE"),
                {nAlbaran + "|ACME REPUESTOS|B30123456|ALB-778|01|89.25|107.99"}, "el albarán del proveedor");
        p.igual(p.filas("SELECT CODIGO_RECAMBIO, CAST(UNIDADES AS NUMERIC(9,2)), CAST(PRECIO AS NUMERIC(9,2)), "
                        "CAST(IMPORTE AS NUMERIC(9,2)), PEDIDO FROM LINEAS_ALBARANES_ENTRADA WHERE ALBARAN = :N "
                        "ORDER BY ID",
                        {albaran}),
                {"BOMBA-10|3.00|24.75|74.25|" + n, "FILTRO-70|2.00|7.50|15.00|" + n}, "las líneas del albarán");
        p.igual(p.filas("SELECT CODIGO_RECAMBIO, CAST(RECIBIDAS AS NUMERIC(9,2)) FROM LINEAS_PEDIDOS_MAT "
                        "WHERE NUMERO = :N ORDER BY ID",
                        {d}),
                {"BOMBA-10|3.00", "FILTRO-70|2.00"}, "el pedido recibido");
        // Each day's delivery adds its units; yesterday's return took 2 pumps back.
        const int bombasHoy = 3 * d - 2 * (d - 1);
        const QString bombas = QString("%1.00").arg(bombasHoy), filtros = QString("%1.00").arg(2 * d);
        p.igual(
            p.filas("SELECT CODIGO_ARTICULO, CAST(STOCK AS NUMERIC(9,2)), CAST(UNIDADES_EN_PEDIDO AS NUMERIC(9,2)), "
                    "CAST(COSTE AS NUMERIC(9,2)) FROM ARTICULOS WHERE CODIGO_ARTICULO IN ('BOMBA-10', 'FILTRO-70') "
                    "ORDER BY CODIGO_ARTICULO"),
            {"BOMBA-10|" + bombas + "|0.00|24.75", "FILTRO-70|" + filtros + "|0.00|7.50"}, "el stock de los artículos");
        p.igual(p.filas("SELECT ALMACEN, CODIGO_ARTICULO, CAST(STOCK AS NUMERIC(9,2)) FROM ALMACENES ORDER BY "
                        "CODIGO_ARTICULO"),
                {"01|BOMBA-10|" + bombas, "01|FILTRO-70|" + filtros}, "el stock del almacén");

        p.paso("El stock en la ficha del artículo y en su almacén");
        p.pulsa("Salir");
        p.menu({"Almacén", "Artículos"});
        p.espera("articles::TFRMArticulos");
        p.pulsa("Buscar Recambio");
        p.espera("articles::TVLocArt");
        p.teclea("BOMBA-10");
        p.pulsa("OK");
        p.espera("articles::TFRMArticulos");
        p.igual(walk::Texto(p, "Código"), "BOMBA-10", "el artículo buscado");
        p.pestanya("Stocks");
        const QString enFicha = QString("%1,000").arg(bombasHoy);
        p.igual(walk::Texto(p, "Stock Actual"), enFicha, "el stock de la ficha");
        auto* almacenes = Vista<QTableView>(p, "DBGridAlmacenes");
        p.igual(Filas(p, almacenes), {"Almacén general|01||" + enFicha + "||"}, "el stock del almacén en la ficha");
        p.verifica(p.gui([&] {
            return almacenes->viewport()->rect().contains(almacenes->visualRect(almacenes->model()->index(0, 3)));
        }),
                   "el stock del almacén se ve sin desplazar la rejilla");

        p.paso("Factura del proveedor con su albarán");
        p.pulsa("Salir");
        p.menu({"Gestión", "Facturas de Compra"});
        p.espera("purchasing::TFFactProv");
        p.pulsa("Insertar registro");
        p.escribe("Serie", "01");
        // The supplier's reference of yesterday's invoice: once the supplier is
        // in, the window says it was used (not blocking), and the user types today's.
        p.escribe("S/Ref", "FRA-2611");
        const QString referencia = QString("FRA-%1").arg(2610 + d);
        // Said on leaving the supplier's name and again at his button.
        if (d > 1)
            for (int i = 0; i < 2; ++i)
                p.responde(ui::MessageKind::Notice,
                           "\"Su referencia\" has sido utilizada en el pedido de este proveeedor01/1", ui::Result::Ok);
        DelProveedor(p, "purchasing::TFFactProv", "Importar Albarán", "purchasing::TFSeleccionAlbaranesProveedor",
                     albaran);
        if (d > 1) {
            p.escribe("S/Ref", referencia);
            walk::Guarda(p);
        }
        p.igual(p.filas("SELECT SERIE, NUMERO, NOMBRE, NIF, SU_REF, TIPO_IVA, CAST(BRUTO AS NUMERIC(9,2)), "
                        "CAST(CUOTA_IVA AS NUMERIC(9,2)), CAST(TOTAL AS NUMERIC(9,2)) FROM FACTURAS_PROVEEDORES "
                        "WHERE NUMERO = :N",
                        {d}),
                {"01|" + n + "|ACME REPUESTOS|B30123456|" + referencia + "|1|89.25|18.74|107.99"},
                "la factura del proveedor");
        p.igual(p.filas("SELECT CODIGO_RECAMBIO, CAST(UNIDADES AS NUMERIC(9,2)), CAST(PRECIO AS NUMERIC(9,2)), "
                        "CAST(IMPORTE AS NUMERIC(9,2)), PEDIDO, ALBARAN FROM LINEAS_FACTURAS_PRO WHERE FACTURA = :N "
                        "ORDER BY ID",
                        {d}),
                {"BOMBA-10|3.00|24.75|74.25|" + n + "|" + nAlbaran, "FILTRO-70|2.00|7.50|15.00|" + n + "|" + nAlbaran},
                "las líneas de la factura");
        p.igual(p.filas("SELECT FACTURADO, FACTURA FROM CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = :N", {albaran}),
                {"TRUE|" + n}, "el albarán facturado");
        p.igual(p.filas("SELECT NEFECTO, CAST(IMPORTE AS NUMERIC(9,2)) FROM FACTURAS_PROVEEDORES_VTOS "
                        "WHERE NUMERO = :N",
                        {d}),
                {"1|107.99"}, "el vencimiento de la factura");
        p.igual(p.filas("SELECT CAST(STOCK AS NUMERIC(9,2)) FROM ARTICULOS WHERE CODIGO_ARTICULO IN ('BOMBA-10', "
                        "'FILTRO-70') ORDER BY CODIGO_ARTICULO"),
                {bombas, filtros}, "el stock, que la factura no mueve");

        p.paso("Devolución al proveedor: una línea del artículo con unidades negativas");
        p.pulsa("Salir");
        p.menu({"Almacén", "Albaranes Recepción"});
        p.espera("purchasing::TFAlbProv");
        p.contiene(p.gui([&] {
            QStringList t;
            for (QLabel* l : p.activa()->findChildren<QLabel*>())
                if (l->isVisible()) t << l->text();
            return t.join("\n");
        }),
                   {"Las líneas entran con «Importar pedido» o con «+» y Ctrl+O"},
                   "el albarán dice cómo entran sus líneas");
        p.pulsa("Insertar registro");
        p.escribe("Su/Referencia", "DEV-1");
        p.escribe("Proveedor", "ACME REPUESTOS");
        p.pulsa("Buscar Proveedor");
        auto* lineasAlb = Vista<QTableView>(p, "DBGridLineasFAlbProv");
        // The code comes from the article: its cell is read-only and shows it.
        p.verifica(p.gui([&] {
            const QModelIndex i = lineasAlb->model()->index(0, 0);
            return !i.isValid() || lineasAlb->model()->data(i, Qt::BackgroundRole).isValid();
        }),
                   "la columna del código tiene el color de solo lectura");
        p.pulsa("Añadir línea (Insert)");
        // Units typed on a line without an article are refused, with how it gets one.
        p.teclea("-2");
        p.responde(ui::MessageKind::Warning,
                   "La línea no tiene artículo.\nLas líneas entran con «Importar pedido» o con «+» y Ctrl+O (Entrada "
                   "Rápida de Artículo), que pone en la línea el artículo buscado o dado de alta; unas unidades "
                   "negativas devuelven al proveedor.",
                   ui::Result::Ok);
        // Enter from cell to cell; past the last one the line is stored.
        const auto enterHasta = [&](const std::function<bool()>& hecho, const QString& que) {
            for (int i = 0; i < 12 && !hecho(); ++i) p.tecla(Qt::Key_Return);
            p.verifica(hecho(), que);
        };
        enterHasta([&] { return p.mensajes().join("\n").contains("La línea no tiene artículo."); },
                   "la línea sin artículo se rechaza");
        p.igual(p.valor("SELECT COUNT(*) FROM LINEAS_ALBARANES_ENTRADA WHERE ALBARAN = :A", {devolucion}), "0",
                "ninguna línea sin artículo");
        // The article through the quick entry: its search, then back to the note.
        p.responde(ui::MessageKind::Confirmation, "Este artículo no existe. ¿Desea darlo de alta?", ui::Result::No);
        p.tecla(Qt::Key_O, Qt::ControlModifier);
        p.espera("articles::TFRMArticulosRapido");
        p.pulsa("Buscar Recambio");
        p.espera("articles::TVLocArt");
        p.teclea("BOMBA-10");
        p.pulsa("OK");
        p.espera("articles::TFRMArticulosRapido");
        p.pulsa("Salir");
        p.espera("purchasing::TFAlbProv");
        // The units typed before stay on the line, which now has its article.
        enterHasta(
            [&] {
                return p.valor("SELECT COUNT(*) FROM LINEAS_ALBARANES_ENTRADA WHERE ALBARAN = :A", {devolucion}) == "1";
            },
            "la línea de la devolución se guarda");
        p.igual(p.filas("SELECT CODIGO_RECAMBIO, DESCRIPCION, CAST(UNIDADES AS NUMERIC(9,2)), CAST(PRECIO AS "
                        "NUMERIC(9,2)), CAST(IMPORTE AS NUMERIC(9,2)) FROM LINEAS_ALBARANES_ENTRADA WHERE ALBARAN = :A",
                        {devolucion}),
                {"BOMBA-10|BOMBA DE AGUA|-2.00|24.75|-49.50"}, "la línea de la devolución");
        p.igual(p.filas("SELECT CAST(BRUTO AS NUMERIC(9,2)), CAST(BASE_IMPONIBLE AS NUMERIC(9,2)), TOTAL < -59 FROM "
                        "CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = :A",
                        {devolucion}),
                {"-49.50|-49.50|TRUE"}, "los totales de la devolución");
        p.igual(p.filas("SELECT CAST(STOCK AS NUMERIC(9,2)) FROM ARTICULOS WHERE CODIGO_ARTICULO = 'BOMBA-10'"),
                {QString("%1.00").arg(bombasHoy - 2)}, "el stock tras la devolución");
        walk::Guarda(p);

        p.paso("Salida del albarán");
        p.pulsa("Salir");
    });
}

}  // namespace
