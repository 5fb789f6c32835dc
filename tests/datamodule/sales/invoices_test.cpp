// Sales invoices and their guards: what each kind of line does to stock and
// sales, closed invoices and invoiced delivery notes refused before
// anything is stored, the deletion of an invoice in one change, the
// customer card, a failure in the middle and two workstations on one invoice.

#include "sales_fixture.h"

#include "common/parameters.h"
#include "core/startup/restrictions.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/rules/line_families.h"

#include <gtest/gtest.h>

using test::SalesTest;

namespace {
const QString kCerrada = "Factura cerrada. No se puede modificar.";
const QString kFacturado = "Albarán facturado. No se puede modificar.";
const QString kDesmarca = "¿ Desea borrar la condición de Facturados en los albaranes asociados a esta factura?";

QString mensaje(const std::function<void()>& f) {
    try {
        f();
    } catch (const db::Error& e) {
        return e.message();
    }
    return {};
}
}  // namespace

TEST_F(SalesTest, WhatEachInvoiceLineMoves) {
    struct Caso {
        const char* nombre;
        db::Value reparacion, pedido;
        double stock, vendidas;  // after saving 2 units
    };
    const Caso casos[] = {
        {"free line", {}, {}, 8, 2},
        {"from a repair order", 7, {}, 10, 0},
        {"from a customer order", {}, 3, 10, 2},
        {"from a delivery note (minus its number)", -5, {}, 10, 2},
    };
    nuevaFactura(1);
    db::Dataset& l = *dm().TLineasFactura;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        l.append();
        l["CODIGO_RECAMBIO"].setAsString("A");
        l["UNIDADES"].setAsDouble(2);
        l["PRECIO"].setAsMoney(10);
        l["REPARACION"].setValue(c.reparacion);
        l["PEDIDO"].setValue(c.pedido);
        DB_ASSERT_NO_THROW(l.post());
        EXPECT_DOUBLE_EQ(stock("A"), c.stock);
        EXPECT_DOUBLE_EQ(ventas("A"), c.vendidas);
        EXPECT_DOUBLE_EQ(deFactura("BRUTO"), 20);
        EXPECT_DOUBLE_EQ(l["calImporteIVA"].asDouble(), 24.2);
        EXPECT_DOUBLE_EQ(l["calPrecioIVA"].asDouble(), 12.1);
        DB_ASSERT_NO_THROW(l.deleteRecord());
        EXPECT_DOUBLE_EQ(stock("A"), 10);
        EXPECT_DOUBLE_EQ(ventas("A"), 0);
        EXPECT_DOUBLE_EQ(deFactura("BRUTO"), 0);
        EXPECT_DOUBLE_EQ(deFactura("LIQUIDO"), 0);
    }
}

TEST_F(SalesTest, AClosedInvoiceAndAnInvoicedNoteRefuseChangesBeforeStoringAnything) {
    nuevaFactura(1);
    db::Dataset& F = *dm().TFacturas;
    db::Dataset& l = *dm().TLineasFactura;
    linea(l, "A", 2, 10);
    exec("UPDATE CABECERAS_FACTURAS SET CERRADA = TRUE");
    F.refresh();
    l.refresh();
    F.first();  // its scroll rule locks CERRADA
    EXPECT_TRUE(F["CERRADA"].isReadOnly());
    auto estado = [&] {
        EXPECT_DOUBLE_EQ(stock("A"), 8);
        EXPECT_DOUBLE_EQ(deFactura("BRUTO"), 20);
        EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS"), 1);
        EXPECT_TRUE(sinTransaccion());
        EXPECT_FALSE(l.isEditing());
        EXPECT_FALSE(F.isEditing());
    };
    EXPECT_EQ(mensaje([&] { F.edit(); }), kCerrada);
    EXPECT_EQ(mensaje([&] { l.append(); }), kCerrada);
    estado();
    EXPECT_EQ(mensaje([&] { l.edit(); }), kCerrada);
    estado();
    EXPECT_EQ(mensaje([&] { l.deleteRecord(); }), kCerrada);
    estado();

    // Who may modify invoices changes it, and may reopen it.
    ModificarFacturas = true;
    F.first();
    EXPECT_FALSE(F["CERRADA"].isReadOnly());
    l.edit();
    l["UNIDADES"].setAsDouble(3);
    DB_ASSERT_NO_THROW(l.post());
    EXPECT_DOUBLE_EQ(stock("A"), 7);
    EXPECT_DOUBLE_EQ(deFactura("BRUTO"), 30);
    ModificarFacturas = false;

    // An invoiced delivery note: header and lines.
    exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, ALMACEN, FECHA, BRUTO) VALUES (5, '01', CURRENT_DATE, 0)");
    db::Dataset& A = *dm().TAlbVentas;
    db::Dataset& la = *dm().TLinAlbVentas;
    A.open();
    la.open();
    linea(la, "A", 1, 10);
    EXPECT_DOUBLE_EQ(stock("A"), 6);
    exec("UPDATE CABECERAS_ALBARANES SET FACTURADA = TRUE");
    A.refresh();
    la.refresh();
    EXPECT_EQ(mensaje([&] { A.edit(); }), kFacturado);
    EXPECT_EQ(mensaje([&] { la.edit(); }), kFacturado);
    EXPECT_EQ(mensaje([&] { la.deleteRecord(); }), kFacturado);
    EXPECT_EQ(mensaje([&] { la.append(); }), kFacturado);
    EXPECT_DOUBLE_EQ(stock("A"), 6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES"), 1);
    EXPECT_TRUE(sinTransaccion());
}

TEST_F(SalesTest, DeletingAnInvoiceUndoesItAllInOneChange) {
    exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, SERIE_FACTURA, FACTURA, FACTURADA) VALUES (10, 'A', 1, TRUE)");
    exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, SERIE_FACTURA, FACTURA, FACTURADA) VALUES (11, 'B', 1, TRUE)");
    QStringList incidencias;
    bool cancela = false;
    dm().Hooks.RegistraIncidencia = [&](const QString& doc, int num, const QString& texto, bool) {
        if (cancela) throw db::Abort();
        incidencias << QString("%1 %2 %3").arg(doc).arg(num).arg(texto);
    };
    struct Caso {
        const char* nombre;
        ui::Result respuesta;
        bool cancelaIncidencia;
        qint64 facturados;  // notes still marked invoiced
    };
    const Caso casos[] = {
        {"the incident cancelled: nothing is deleted", ui::Result::Yes, true, 2},
        {"notes kept as invoiced", ui::Result::No, false, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        nuevaFactura(1);
        linea(*dm().TLineasFactura, "A", 2, 10);
        linea(*dm().TLineasFactura, "A", 1, 10);
        linea(*dm().TLineasFactura, "F", 1, 20);
        ASSERT_EQ(vencimientos(), 3);
        ASSERT_EQ(count("SELECT COUNT(*) FROM EFECTOS"), 3);
        incidencias.clear();
        cancela = c.cancelaIncidencia;
        msgs->expect(ui::MessageKind::Confirmation, kDesmarca, c.respuesta);
        if (c.cancelaIncidencia) {
            EXPECT_THROW(dm().TFacturas->deleteRecord(), db::Abort);
            EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 1);
            EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS"), 4);  // with F's fee line
            EXPECT_EQ(vencimientos(), 3);
            EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS"), 3);
            EXPECT_DOUBLE_EQ(stock("A"), 7);
            EXPECT_DOUBLE_EQ(stock("F"), 9);
            EXPECT_TRUE(sinTransaccion());
            cancela = false;
            msgs->expect(ui::MessageKind::Confirmation, kDesmarca, ui::Result::No);
        }
        DB_ASSERT_NO_THROW(dm().TFacturas->deleteRecord());
        EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS"), 0);
        EXPECT_EQ(vencimientos(), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS"), 0);
        EXPECT_DOUBLE_EQ(stock("A"), 10);
        EXPECT_DOUBLE_EQ(stock("F"), 10);
        EXPECT_DOUBLE_EQ(ventas("A"), 0);
        EXPECT_EQ(incidencias, QStringList{"FV 1 BORRADA FACTURA DE VENTAS"});
        EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES WHERE FACTURADA"), c.facturados);
        EXPECT_TRUE(sinTransaccion());
    }
    // Yes releases exactly the notes of that series and number.
    nuevaFactura(1);
    msgs->expect(ui::MessageKind::Confirmation, kDesmarca, ui::Result::Yes);
    DB_ASSERT_NO_THROW(dm().TFacturas->deleteRecord());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES WHERE NOT FACTURADA AND FACTURA = 0"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES WHERE ALBARAN = 11 AND FACTURADA AND FACTURA = 1"), 1);
}

TEST_F(SalesTest, AFailureInTheMiddleOfALineSaveLeavesNothing) {
    nuevaFactura(1);
    linea(*dm().TLineasFactura, "A", 1, 10);
    // The bills are written last of all: a refused bill undoes the line, its
    // stock and sales, the header's totals and the instalment rows.
    exec("CREATE EXCEPTION SIN_EFECTOS 'Efecto rechazado'");
    exec("CREATE TRIGGER EF_NO FOR EFECTOS BEFORE UPDATE AS BEGIN EXCEPTION SIN_EFECTOS; END");
    db::Dataset& l = *dm().TLineasFactura;
    EXPECT_THROW(linea(l, "A", 4, 10), db::Error);
    EXPECT_TRUE(sinTransaccion());
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS"), 1);
    EXPECT_DOUBLE_EQ(stock("A"), 9);
    EXPECT_DOUBLE_EQ(ventas("A"), 1);
    EXPECT_DOUBLE_EQ(deFactura("BRUTO"), 10);
    EXPECT_DOUBLE_EQ(deFactura("LIQUIDO"), 12.1);
    EXPECT_DOUBLE_EQ(num("SELECT SUM(IMPORTE) FROM FACTURAS_CLIENTES_VENCIMIENTOS"), 12.1);
    EXPECT_DOUBLE_EQ(num("SELECT SUM(LIQUIDO) FROM EFECTOS"), 12.1);
    EXPECT_EQ(l.state(), db::DatasetState::Insert);  // the user keeps what was typed
    l.cancel();
}

TEST_F(SalesTest, TwoWorkstationsAddLinesToOneInvoice) {
    nuevaFactura(1);
    auto otro = otroPuesto();
    otro->TFacturas->open();
    otro->TLineasFactura->open();
    linea(*dm().TLineasFactura, "A", 1, 10);
    // The other workstation still shows the invoice without that line.
    EXPECT_DOUBLE_EQ(otro->TFacturas->fieldByName("BRUTO").asDouble(), 0);
    linea(*otro->TLineasFactura, "A", 2, 10);
    linea(*dm().TLineasFactura, "A", 3, 10);
    EXPECT_DOUBLE_EQ(deFactura("BRUTO"), 60);
    EXPECT_DOUBLE_EQ(deFactura("LIQUIDO"), 72.6);
    EXPECT_DOUBLE_EQ(num("SELECT SUM(IMPORTE) FROM FACTURAS_CLIENTES_VENCIMIENTOS"), 72.6);
    EXPECT_DOUBLE_EQ(num("SELECT SUM(LIQUIDO) FROM EFECTOS"), 72.6);
    EXPECT_EQ(vencimientos(), 3);
    EXPECT_DOUBLE_EQ(stock("A"), 4);
}

// A workstation that shows the invoice's due dates from before the first
// line (none yet) adds a line after another workstation's: the instalments
// are the stored ones moved, not a second set beside them.
TEST_F(SalesTest, AStaleWorkstationWritesNoSecondInstalment) {
    nuevaFactura(1);
    auto otro = otroPuesto();
    otro->TFacturas->open();
    otro->TLineasFactura->open();
    otro->TFacCliVen->open();
    ASSERT_TRUE(otro->TFacCliVen->isEmpty());
    linea(*dm().TLineasFactura, "A", 1, 10);
    linea(*otro->TLineasFactura, "A", 2, 10);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACTURAS_CLIENTES_VENCIMIENTOS"), 3);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT NEFECTO) FROM FACTURAS_CLIENTES_VENCIMIENTOS"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS"), 3);
    EXPECT_DOUBLE_EQ(num("SELECT SUM(IMPORTE) FROM FACTURAS_CLIENTES_VENCIMIENTOS"), 36.3);
    EXPECT_DOUBLE_EQ(num("SELECT SUM(LIQUIDO) FROM EFECTOS"), 36.3);
    // What the workstation shows is what it wrote.
    EXPECT_EQ(otro->TFacCliVen->recordCount(), 3);
}

// The invoice's totals start from the invoice as this workstation shows it;
// when another one has changed the stored invoice since, the line's save
// starts from what is stored. A failure part way leaves the invoice, its
// instalments, bills and the stock as they were and the line as typed; an
// instalment paid elsewhere keeps what was paid.
TEST_F(SalesTest, TheInvoiceChangedElsewhereIsTheStartOfTheNextLine) {
    for (bool conVencimientos : {false, true}) {
        SCOPED_TRACE(conVencimientos ? "instalments on screen" : "instalments closed");
        exec("DELETE FROM EFECTOS");
        exec("DELETE FROM FACTURAS_CLIENTES_VENCIMIENTOS");
        exec("UPDATE ALMACENES SET STOCK = 10");
        const int numero = conVencimientos ? 2 : 1;
        nuevaFactura(numero);
        db::Dataset& F = *dm().TFacturas;
        db::Dataset& l = *dm().TLineasFactura;
        if (conVencimientos) dm().TFacCliVen->open();
        linea(l, "A", 1, 10);
        linea(l, "A", 1, 10);
        EXPECT_DOUBLE_EQ(F["BRUTO"].asDouble(), 20);

        // Another workstation's line and its two instalments instead of three.
        // The line's stock and sales move once, whether the header is
        // written with them or read again and written after.
        const db::Params n{{"N", numero}};
        exec("UPDATE CABECERAS_FACTURAS SET BRUTO = BRUTO + 10, PLAZO3 = 0 WHERE FACTURA = :N", n);
        const double vendidas = ventas("A");
        linea(l, "A", 1, 10);
        EXPECT_DOUBLE_EQ(stock("A"), 7);
        EXPECT_DOUBLE_EQ(ventas("A"), vendidas + 1);
        EXPECT_DOUBLE_EQ(deFactura("BRUTO", numero), 40);
        EXPECT_DOUBLE_EQ(deFactura("LIQUIDO", numero), 48.4);
        EXPECT_EQ(vencimientos(numero), 2);
        EXPECT_DOUBLE_EQ(num("SELECT SUM(IMPORTE) FROM FACTURAS_CLIENTES_VENCIMIENTOS"), 48.4);
        EXPECT_DOUBLE_EQ(num("SELECT SUM(LIQUIDO) FROM EFECTOS"), 48.4);
        EXPECT_EQ(F["PLAZO3"].asInt(), 0);
        EXPECT_DOUBLE_EQ(F["BRUTO"].asDouble(), 40);
        EXPECT_FALSE(F.isEditing());

        dm::FamiliaLineas* f = dm().LineasStock().FamiliaLineas(l);
        ASSERT_NE(f, nullptr);
        const auto original = f->alGuardar;
        bool falla = true;
        f->alGuardar = [&falla, original](dm::Linea& x) {
            if (falla) throw db::Error("Fallo a propósito");
            if (original) original(x);
        };
        exec("UPDATE CABECERAS_FACTURAS SET BRUTO = BRUTO + 10 WHERE FACTURA = :N", n);
        EXPECT_THROW(linea(l, "A", 4, 10), db::Error);
        EXPECT_TRUE(sinTransaccion());
        EXPECT_DOUBLE_EQ(deFactura("BRUTO", numero), 50);
        EXPECT_DOUBLE_EQ(num("SELECT SUM(LIQUIDO) FROM EFECTOS"), 48.4);
        EXPECT_DOUBLE_EQ(stock("A"), 7);
        EXPECT_FALSE(F.isEditing());
        EXPECT_EQ(l.state(), db::DatasetState::Insert);
        EXPECT_DOUBLE_EQ(l["UNIDADES"].asDouble(), 4);
        falla = false;
        DB_ASSERT_NO_THROW(l.post());
        f->alGuardar = original;
        EXPECT_DOUBLE_EQ(deFactura("BRUTO", numero), 90);
        EXPECT_DOUBLE_EQ(F["BRUTO"].asDouble(), 90);
        EXPECT_DOUBLE_EQ(num("SELECT SUM(LIQUIDO) FROM EFECTOS"), 108.9);
        EXPECT_DOUBLE_EQ(stock("A"), 3);

        // Paid elsewhere, the first instalment keeps its amount.
        exec("UPDATE FACTURAS_CLIENTES_VENCIMIENTOS SET FECHA_PAGO = CURRENT_DATE WHERE NEFECTO = 1");
        const double pagado = num("SELECT IMPORTE FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE NEFECTO = 1");
        linea(l, "A", 1, 10);
        EXPECT_DOUBLE_EQ(num("SELECT IMPORTE FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE NEFECTO = 1"), pagado);
        EXPECT_DOUBLE_EQ(deFactura("BRUTO", numero), 100);
        EXPECT_DOUBLE_EQ(stock("A"), 2);
        EXPECT_DOUBLE_EQ(ventas("A"), vendidas + 6);
        if (conVencimientos) dm().TFacCliVen->close();
    }
}

// A new invoice of a customer on file is written by the statement that
// looks for the card: a rule of its save that refuses it after that leaves
// no invoice stored, and the invoice saved at last is stored once.
TEST_F(SalesTest, AnInvoiceRefusedLateInItsSaveLeavesNoRow) {
    db::Dataset& F = *dm().TFacturas;
    F.open();
    F.append();
    F["FACTURA"].setAsInt(7);
    F["NOMBRE"].setAsString("C");
    bool rehusa = true;
    F.addHandler(db::DatasetEvent::BeforePost, [&](db::Dataset&) {
        if (rehusa) throw db::Error("Rehusada");
    });
    EXPECT_THROW(F.post(), db::Error);
    EXPECT_TRUE(F.isEditing());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS WHERE FACTURA = 7"), 0);
    rehusa = false;
    DB_ASSERT_NO_THROW(F.post());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS WHERE FACTURA = 7"), 1);
    dm().TLineasFactura->open();
    DB_ASSERT_NO_THROW(linea(*dm().TLineasFactura, "A", 1, 10));
    EXPECT_DOUBLE_EQ(deFactura("BRUTO", 7), 10);
}

TEST_F(SalesTest, ADocumentOfACustomerNotOnFileOffersTheCard) {
    const QString pregunta = "¿Desea crear una ficha para este cliente?";
    // An invoice: Cancel saves it without a card, OK makes one.
    db::Dataset& F = *dm().TFacturas;
    F.open();
    F.append();
    F["FACTURA"].setAsInt(1);
    F["NOMBRE"].setAsString("NUEVO");
    F["CIUDAD"].setAsString("Soria");
    msgs->expect(ui::MessageKind::Confirmation, pregunta, ui::Result::Cancel);
    DB_ASSERT_NO_THROW(F.post());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = 'NUEVO'"), 0);
    F.edit();
    msgs->expect(ui::MessageKind::Confirmation, pregunta, ui::Result::Ok);
    DB_ASSERT_NO_THROW(F.post());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = 'NUEVO' AND CIUDAD = 'Soria'"), 1);
    // A delivery note's name is stored trimmed, and a known customer asks nothing.
    db::Dataset& A = *dm().TAlbVentas;
    A.open();
    A.append();
    A["ALBARAN"].setAsInt(1);
    A["NOMBRE"].setAsString("  C ");
    DB_ASSERT_NO_THROW(A.post());
    EXPECT_EQ(scalar("SELECT NOMBRE FROM CABECERAS_ALBARANES").asString(), "C");
    EXPECT_EQ(msgs->pending(), 0);
}

// An invoice's lines come back in the order they were entered, also when a
// line added after a deletion is stored where the deleted one was.
TEST_F(SalesTest, InvoiceLinesComeBackInTheOrderEntered) {
    nuevaFactura(1);
    db::Dataset& l = *dm().TLineasFactura;
    for (const char* d : {"primera", "segunda", "tercera"}) {
        l.append();
        l["DESCRIPCION"].setAsString(d);
        DB_ASSERT_NO_THROW(l.post());
    }
    ASSERT_TRUE(l.locate("DESCRIPCION", {QString("segunda")}));
    DB_ASSERT_NO_THROW(l.deleteRecord());
    // Read by another workstation: the deleted row's room is free again.
    EXPECT_EQ(newConnection()->scalar("SELECT COUNT(*) FROM LINEAS_FACTURAS").asInt(), 2);
    l.append();
    l["DESCRIPCION"].setAsString("cuarta");
    DB_ASSERT_NO_THROW(l.post());
    for (bool reabre : {false, true}) {
        SCOPED_TRACE(reabre ? "opened again" : "read again");
        if (reabre) {
            l.close();
            l.open();
        } else {
            l.refresh();
        }
        QStringList orden;
        for (l.first(); !l.eof(); l.next()) orden << l["DESCRIPCION"].asString();
        EXPECT_EQ(orden.join(", ").toStdString(), "primera, tercera, cuarta");
    }
}
