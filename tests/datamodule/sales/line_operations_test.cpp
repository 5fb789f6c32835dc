// The line operations of each sales document (a line typed in, its units
// changed, its article changed, deleted) and, after each, what the stored
// lines say: stock, reservations, an order's served units, sales, the
// header's gross and its amount to pay.

#include "sales_fixture.h"

#include "platform/db/query.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <functional>

using test::SalesTest;

namespace {

// Stock of A and F, reserved A and F, served A and F (order 15), sold A
// and F, gross, to pay; NaN: not measured for that document.
using Medidas = std::array<double, 10>;
constexpr double kNada = std::numeric_limits<double>::quiet_NaN();

struct Documento {
    const char* nombre;
    QString prepara;  // its header, and what it needs
    std::function<db::Dataset&(TDM&)> cabecera;
    std::function<db::Dataset&(TDM&)> lineas;
    QString totales;                                    // SQL of BRUTO and LIQUIDO
    std::function<Medidas(double a, double f)> espera;  // with a units of A and f of F stored
};

// A at 10, F at 20 with a fee of 0.50 a unit, 21 % VAT.
double bruto(double a, double f) { return 10 * a + 20.5 * f; }
double liquido(double a, double f) { return std::round(bruto(a, f) * 121) / 100; }

std::vector<Documento> documentos() {
    return {
        {"quote", "INSERT INTO CABECERAS_PRESUPUESTOS (NUMERO, NOMBRE, TIPO_IVA, BRUTO) VALUES (1, 'C', '1', 0)",
         [](TDM& d) -> db::Dataset& { return *d.TPresupuestos; },
         [](TDM& d) -> db::Dataset& { return *d.TLineasPresupuestos; },
         "SELECT BRUTO, LIQUIDO FROM CABECERAS_PRESUPUESTOS",
         [](double a, double f) { return Medidas{10, 10, 10 + a, 10 + f, 0, 0, 0, 0, bruto(a, f), liquido(a, f)}; }},
        // Its lines are served from order 15, whose 10 units of A and of F are reserved.
        {"delivery_note",
         "INSERT INTO CABECERAS_ALBARANES (ALBARAN, ALMACEN, NOMBRE, TIPO_IVA, BRUTO) VALUES (1, '01', 'C', '1', 0)",
         [](TDM& d) -> db::Dataset& { return *d.TAlbVentas; }, [](TDM& d) -> db::Dataset& { return *d.TLinAlbVentas; },
         "SELECT BRUTO, LIQUIDO FROM CABECERAS_ALBARANES",
         [](double a, double f) {
             return Medidas{10 - a, 10 - f, 10 - a, 10 - f, a, f, 0, 0, bruto(a, f), liquido(a, f)};
         }},
        // After order 15: the orders open on the newest.
        {"customer_order", "INSERT INTO CABECERAS_PEDIDOS (PEDIDO, NOMBRE) VALUES (16, 'C')",
         [](TDM& d) -> db::Dataset& { return *d.TPedClientes; },
         [](TDM& d) -> db::Dataset& { return *d.TLinPedClientes; }, "",
         [](double a, double f) { return Medidas{10, 10, 10 + a, 10 + f, 0, 0, 0, 0, kNada, kNada}; }},
        {"invoice",
         "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, ALMACEN, NOMBRE, TIPO_IVA, FORMA_PAGO, BRUTO) "
         "VALUES ('A', 1, '01', 'C', '1', 'CONTADO', 0)",
         [](TDM& d) -> db::Dataset& { return *d.TFacturas; }, [](TDM& d) -> db::Dataset& { return *d.TLineasFactura; },
         "SELECT BRUTO, LIQUIDO FROM CABECERAS_FACTURAS",
         [](double a, double f) { return Medidas{10 - a, 10 - f, 10, 10, 0, 0, a, f, bruto(a, f), liquido(a, f)}; }},
    };
}

class LineOperationsTest : public SalesTest, public ::testing::WithParamInterface<int> {
protected:
    Medidas mide(const Documento& d) {
        auto articulo = [&](const char* columna, const char* a) {
            return num(QString("SELECT COALESCE(%1, 0) FROM ARTICULOS WHERE CODIGO_ARTICULO = :C").arg(columna),
                       {{"C", a}});
        };
        auto servidas = [&](const char* a) {
            return num("SELECT UNIDADES_SERVIDAS FROM LINEAS_PEDIDOS WHERE PEDIDO = 15 AND CODIGO_RECAMBIO = :C",
                       {{"C", a}});
        };
        Medidas m{stock("A"),
                  stock("F"),
                  articulo("UNIDADES_RESERVADAS", "A"),
                  articulo("UNIDADES_RESERVADAS", "F"),
                  servidas("A"),
                  servidas("F"),
                  ventas("A"),
                  ventas("F"),
                  kNada,
                  kNada};
        if (!d.totales.isEmpty()) {
            db::Query q(conn(), d.totales);
            q.execute();
            if (q.next()) {
                m[8] = q.value(0).asDouble();
                m[9] = q.value(1).asDouble();
            }
        }
        return m;
    }
};

}  // namespace

TEST_P(LineOperationsTest, WhatTheStoredLinesSay) {
    const Documento d = documentos()[size_t(GetParam())];
    exec("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, NOMBRE) VALUES (15, 'C')");
    exec("INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, UNIDADES, UNIDADES_SERVIDAS) VALUES (15, 'A', 10, 0)");
    exec("INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, UNIDADES, UNIDADES_SERVIDAS) VALUES (15, 'F', 10, 0)");
    exec("UPDATE ARTICULOS SET UNIDADES_RESERVADAS = 10");
    exec(d.prepara);
    d.cabecera(dm()).open();
    db::Dataset& l = d.lineas(dm());
    l.open();
    const bool nota = QString(d.nombre) == "delivery_note";

    struct Paso {
        const char* que;
        std::function<void()> hace;
        double a, f;  // units stored afterwards
    };
    const Paso pasos[] = {
        {"4 of A typed in",
         [&] {
             l.append();
             l["CODIGO_RECAMBIO"].setAsString("A");
             l["UNIDADES"].setAsDouble(4);
             l["PRECIO"].setAsMoney(10);
             if (nota) l["PEDIDO"].setAsInt(15);
             l.post();
         },
         4, 0},
        {"its units to 6",
         [&] {
             l.edit();
             l["UNIDADES"].setAsDouble(6);
             l.post();
         },
         6, 0},
        {"its article to F",
         [&] {
             l.edit();
             l["CODIGO_RECAMBIO"].setAsString("F");
             l["PRECIO"].setAsMoney(20);
             l.post();
         },
         0, 6},
        {"deleted",
         [&] {
             ASSERT_TRUE(l.locate("CODIGO_RECAMBIO", {QString("F")}));
             l.deleteRecord();
         },
         0, 0},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.que);
        DB_ASSERT_NO_THROW(p.hace());
        EXPECT_TRUE(sinTransaccion());
        const Medidas esperado = d.espera(p.a, p.f), medido = mide(d);
        for (size_t i = 0; i < esperado.size(); ++i)
            if (!std::isnan(esperado[i])) {
                EXPECT_NEAR(medido[i], esperado[i], 1e-9) << "medida " << i;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Documentos, LineOperationsTest, ::testing::Range(0, int(documentos().size())),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(documentos()[size_t(i.param)].nombre);
                         });
