// The series and number change and the series change of unbilled documents
// through their windows, on documents of every kind the change touches.

#include "admin/admin_fixture.h"
#include "admin/series_change.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using admin::TFCambioSeries;
using admin::TFCambioSerieyNumerosFactura;

// Runs both series-change windows against a small set of documents that SetUp inserts before the
// program is started as usuario_. One test types old series, new series and increment into a fresh
// window per case and compares a listing of the documents before and after the click. The other
// keeps one window open and presses the button of one row at a time. Both queue the answers to
// questions beforehand and count the rows in INCIDENCIAS, which grows by one for each change made.
// Cases build on each other, so their order matters.
class Series : public test::AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be tested here before the inserts run.
        if (IsSkipped() || HasFatalFailure()) return;
        for (
            const char* s : {
                "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA) VALUES ('99', 1)",
                "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA) VALUES ('99', 2)",
                "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA) VALUES ('99', 1001)",
                "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA) VALUES ('98', 1002)",
                "INSERT INTO LINEAS_FACTURAS (SERIE_FACTURA, FACTURA) VALUES ('99', 2)",
                "INSERT INTO FACTURAS_CLIENTES_VENCIMIENTOS (SERIE, NUMERO) VALUES ('99', 2)",
                "INSERT INTO FACTURAS_PROVEEDORES (SERIE, NUMERO) VALUES ('99', 5)",
                "INSERT INTO LINEAS_FACTURAS_PRO (SERIE, FACTURA) VALUES ('99', 5)",
                "INSERT INTO FACTURAS_PROVEEDORES_VTOS (SERIE, NUMERO) VALUES ('99', 5)",
                "INSERT INTO CABECERAS_ALBARANES (ALBARAN, SERIE_FACTURA, FACTURA) VALUES (10, '99', 2)",
                "INSERT INTO CABECERAS_ALBARANES (ALBARAN, SERIE_FACTURA) VALUES (11, '99')",
                "INSERT INTO REPARACIONES (NUMERO, SERIE_FACTURA, FACTURA, TIPO_FACTURACION) VALUES (1, '99', 1, 'F')",
                "INSERT INTO REPARACIONES (NUMERO, SERIE_FACTURA, FACTURA, TIPO_FACTURACION) VALUES (2, '99', 11, 'A')",
                "INSERT INTO REPARACIONES (NUMERO, SERIE_FACTURA) VALUES (3, '99')",
                "INSERT INTO REPARACIONES (NUMERO, SERIE_FACTURA_GARANTIA, FACTURA_GARANTIA, "
                "TIPO_FACTURACION_GARANTIA) VALUES (4, '99', 2, 'F')",
            })
            sql(s);
        // Taken before start-up, so a row that start-up added to INCIDENCIAS would also show in
        // the final difference.
        incidencias_ = count("SELECT COUNT(*) FROM INCIDENCIAS");
        ASSERT_NO_FATAL_FAILURE(arrancaComo(usuario_));
    }
    // Every document as "table:series/number" lines, to compare states.
    QStringList documentos() {
        QStringList d;
        // Concatenating with NULL gives NULL in SQL, so series and numbers that may be missing go
        // through COALESCE: delivery note 11, without an invoice, reads AL11:99/. Repairs show the
        // customer pair first and the warranty pair after G:, and those numbered above 4 are left
        // out.
        db::Query q(conn(),
                    "SELECT 'FV:' || SERIE_FACTURA || '/' || FACTURA FROM CABECERAS_FACTURAS UNION ALL "
                    "SELECT 'LF:' || SERIE_FACTURA || '/' || FACTURA FROM LINEAS_FACTURAS UNION ALL "
                    "SELECT 'VE:' || SERIE || '/' || NUMERO FROM FACTURAS_CLIENTES_VENCIMIENTOS UNION ALL "
                    "SELECT 'FP:' || SERIE || '/' || NUMERO FROM FACTURAS_PROVEEDORES UNION ALL "
                    "SELECT 'LP:' || SERIE || '/' || FACTURA FROM LINEAS_FACTURAS_PRO UNION ALL "
                    "SELECT 'VP:' || SERIE || '/' || NUMERO FROM FACTURAS_PROVEEDORES_VTOS UNION ALL "
                    "SELECT 'AL' || ALBARAN || ':' || COALESCE(SERIE_FACTURA, '') || '/' || COALESCE(FACTURA, '') "
                    "FROM CABECERAS_ALBARANES UNION ALL "
                    "SELECT 'RE' || NUMERO || ':' || COALESCE(SERIE_FACTURA, '') || '/' || COALESCE(FACTURA, '') || "
                    "' G:' || COALESCE(SERIE_FACTURA_GARANTIA, '') || '/' || COALESCE(FACTURA_GARANTIA, '') "
                    "FROM REPARACIONES WHERE NUMERO <= 4");
        q.execute();
        while (q.next()) d << q.value(0).asString();
        // UNION ALL promises no row order; sorting makes two listings comparable as plain lists.
        d.sort();
        return d;
    }
    qint64 incidencias_ = 0;
};

// The refusals leave the data alone, then everything moves from 99 to 98, then the numbers shift
// inside 98. In that last step 1 + 1000 lands on 1001, which is taken until 1001 has gone to 2001;
// the same holds for 2 and 1002. Delivery note 11 and repair 3 have no number to shift, and repair
// 2, of type A, keeps its 11.
TEST_F(Series, SeriesAndNumberChange) {
    const QStringList inicial = documentos();
    struct Caso {
        const char* nombre;
        const char* antigua;
        const char* nueva;
        // Added to the invoice numbers and typed as text. With 1000, invoice 99/2 would become
        // 98/1002, which SetUp already inserted; with -1, invoice 99/1 would become 97/0.
        const char* salto;
        QString mensaje;  // the question, or the refusal
        ui::MessageKind tipo;
        ui::Result respuesta;
        // Counts the documents named in the question, not their lines or due dates: 2 + 3 + 1 + 4
        // = 10 for the move, 1 + 4 + 1 + 2 = 8 for the shift.
        int total;            // documents changed
        // Also decides what the loop expects: a filled list means a final message, a new incident
        // and a closed window.
        QStringList despues;  // empty: as before
    };
    // In this order: each case starts from what the one before left.
    const Caso casos[] = {
        {"a number the new series has is refused whole",
         "99",
         "98",
         "1000",
         QStringLiteral("La factura 98/1002 ya existe o no es válida: no se ha cambiado nada."),
         ui::MessageKind::Error,
         ui::Result::Ok,
         0,
         {}},
        {"a number below 1 is refused",
         "99",
         "97",
         "-1",
         QStringLiteral("La factura 97/0 ya existe o no es válida: no se ha cambiado nada."),
         ui::MessageKind::Error,
         ui::Result::Ok,
         0,
         {}},
        {"answering No changes nothing",
         "99",
         "98",
         "0",
         QStringLiteral("Se cambiarán 2 albaranes, 3 facturas de venta, 1 facturas de compra y 4 reparaciones de "
                        "la serie 99 a la serie 98 (incremento 0). ¿Desea continuar?"),
         ui::MessageKind::Confirmation,
         ui::Result::No,
         0,
         {}},
        {"a series with a quote is one value",
         "9'",
         "98",
         "0",
         QStringLiteral("No hay ningún documento que cambiar."),
         ui::MessageKind::Information,
         ui::Result::Ok,
         0,
         {}},
        {"series only: unbilled ones move too, delivery-note orders keep their number",
         "99",
         "98",
         "0",
         QStringLiteral("Se cambiarán 2 albaranes, 3 facturas de venta, 1 facturas de compra y 4 reparaciones de "
                        "la serie 99 a la serie 98 (incremento 0). ¿Desea continuar?"),
         ui::MessageKind::Confirmation,
         ui::Result::Yes,
         10,
         {"AL10:98/2", "AL11:98/", "FP:98/5", "FV:98/1", "FV:98/1002", "FV:98/2", "FV:98/1001", "LF:98/2", "LP:98/5",
          "RE1:98/1 G:/", "RE2:98/11 G:/", "RE3:98/ G:/", "RE4:/ G:98/2", "VE:98/2", "VP:98/5"}},
        {"shift within the series, the numbers in the way moved first",
         "98",
         "98",
         "1000",
         QStringLiteral("Se cambiarán 1 albaranes, 4 facturas de venta, 1 facturas de compra y 2 reparaciones de "
                        "la serie 98 a la serie 98 (incremento 1000). ¿Desea continuar?"),
         ui::MessageKind::Confirmation,
         ui::Result::Yes,
         8,
         {"AL10:98/1002", "AL11:98/", "FP:98/1005", "FV:98/1001", "FV:98/1002", "FV:98/2001", "FV:98/2002",
          "LF:98/1002", "LP:98/1005", "RE1:98/1001 G:/", "RE2:98/11 G:/", "RE3:98/ G:/", "RE4:/ G:98/1002",
          "VE:98/1002", "VP:98/1005"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Read per case, since an earlier case may have changed the documents; a refusal or a No
        // must give this same list again.
        const QStringList antes = documentos();
        const qint64 incidencias = count("SELECT COUNT(*) FROM INCIDENCIAS");
        TFCambioSerieyNumerosFactura v(conexion());
        muestra(&v);
        teclea(v.eSerieOriginal, c.antigua);
        teclea(v.eNuevaSerie, c.nueva);
        teclea(v.eIncremento, c.salto);
        AdminTest::captura(&v, "cambio-serie");
        // Empties the log so that index 0 below is the first message of this click.
        msgs_->clear();
        // Questions are answered from the queue; single-button messages answer themselves.
        if (c.tipo == ui::MessageKind::Confirmation) msgs_->expect(c.tipo, c.mensaje, c.respuesta);
        const bool cambia = !c.despues.isEmpty();
        QTest::mouseClick(v.findChild<QPushButton*>("btnRealizar"), Qt::LeftButton);
        // Nothing left in the queue shows that the expected question was really asked.
        EXPECT_EQ(msgs_->pending(), 0);
        // Fatal, because the next lines index the first message and would read past an empty list.
        ASSERT_GE(msgs_->count(), 1);
        EXPECT_EQ(msgs_->messages()[0].kind, c.tipo);
        EXPECT_EQ(msgs_->messages()[0].text, c.mensaje);
        if (cambia) {
            EXPECT_EQ(msgs_->texts().last(), QString("Cambio realizado: %1 documentos.").arg(c.total));
        }
        // The lists in the cases are not written in string order, so they are sorted as
        // documentos() sorts: FV:98/1001 comes before FV:98/2.
        QStringList esperado = cambia ? c.despues : antes;
        esperado.sort();
        EXPECT_EQ(documentos(), esperado);
        // One incident per change, however many documents it moved.
        EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS"), incidencias + (cambia ? 1 : 0));
        EXPECT_EQ(v.isVisible(), !cambia) << "the window closes once the change is made";
    }
    EXPECT_NE(documentos(), inicial);
    // The highest ID belongs to the last case, whose incident names both series and the increment.
    EXPECT_EQ(scalar("SELECT FIRST 1 INCIDENCIA FROM INCIDENCIAS ORDER BY ID DESC").asString(),
              "Cambio serie 98 a 98, incremento 1000");
}

TEST_F(Series, UnbilledDocumentsChangeSeries) {
    // One window serves all the cases and stays open between them, unlike the series and number
    // window, which closes after a change.
    TFCambioSeries v(conexion());
    muestra(&v);
    AdminTest::captura(&v, "cambio-series");
    struct Caso {
        const char* nombre;
        TFCambioSeries::Fila fila;
        const char* antigua;
        const char* nueva;
        // Documents on the old series that have no invoice number: repair 3 for customers,
        // delivery note 11 for delivery notes. Warranty repair 4 has invoice 2, so its row gives
        // 0.
        int cambios;
        const char* comprueba;  // rows that must have the new series
        // Rows the query must count. In the second and third cases it looks at the old series
        // instead: repairs 1 and 2, both with an invoice number, are the 2 still on 99.
        qint64 filas;
    };
    const Caso casos[] = {
        {"customer series: only the order without invoice", TFCambioSeries::Cliente, "99", "01", 1,
         "SELECT COUNT(*) FROM REPARACIONES WHERE SERIE_FACTURA = '01' AND NUMERO = 3", 1},
        {"pressed again: nothing left", TFCambioSeries::Cliente, "99", "01", 0,
         "SELECT COUNT(*) FROM REPARACIONES WHERE SERIE_FACTURA = '99'", 2},
        {"warranty series: the invoiced one stays", TFCambioSeries::Garantia, "99", "01", 0,
         "SELECT COUNT(*) FROM REPARACIONES WHERE SERIE_FACTURA_GARANTIA = '99'", 1},
        {"delivery notes", TFCambioSeries::Albaranes, "99", "01", 1,
         "SELECT COUNT(*) FROM CABECERAS_ALBARANES WHERE SERIE_FACTURA = '01' AND ALBARAN = 11", 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // fila indexes the field and label arrays and, as an int, ends the object name of the
        // button, so the enum values and those names must agree.
        teclea(v.actual[c.fila], c.antigua);
        teclea(v.nueva[c.fila], c.nueva);
        // With nothing to change the case expects no question, so no answer is queued.
        if (c.cambios > 0)
            msgs_->expect(ui::MessageKind::Confirmation,
                          QStringLiteral("Se cambiarán %1 documentos de la serie %2 a la serie %3. ¿Desea continuar?")
                              .arg(c.cambios)
                              .arg(c.antigua, c.nueva),
                          ui::Result::Yes);
        QTest::mouseClick(v.findChild<QPushButton*>(QString("btnActualizar%1").arg(int(c.fila))), Qt::LeftButton);
        EXPECT_EQ(msgs_->pending(), 0);
        EXPECT_EQ(v.resultado[c.fila]->text(), QString("%1 Cambios").arg(c.cambios));
        EXPECT_EQ(count(c.comprueba), c.filas);
    }
    // The first and the last case changed a document; the two with 0 changes add nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS"), incidencias_ + 2) << "one per change made";
}

}  // namespace
