// Walk: the till. A family shown in the till and two articles are given in
// the main program; the till is set up, sells one article for cash with
// change and the other by card; the tickets, their lines and the day's
// invoice are read back, and the invoice is seen in the main program.

#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <QCheckBox>

namespace {

using walk::Paseo;

void AltaArticulo(Paseo& p, const QString& codigo, const QString& descripcion, const QString& pvp) {
    p.pulsa("Nuevo");
    p.escribe("Código", codigo);
    p.escribe("Descripción", descripcion);
    p.escribe("Familia", "01");
    p.escribe("P.V.P", pvp);
    p.pulsa("Editar/Guardar");
    p.igual(p.filas("SELECT DESCRIPCION_ARTICULO, FAMILIA FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {codigo}),
            {descripcion + "|01"}, "la ficha del artículo " + codigo);
}

TEST(Paseo, tpv) {
    Paseo p("tpv");
    p.recorre([&] {
        p.paso("Arranque del programa principal");
        p.arrancaBrenvoFB();

        p.paso("Una familia que el TPV muestra");
        p.menu({"Almacén", "Familias"});
        QWidget* familias = p.espera("QDialog", "Familias");
        p.pulsa("Insertar registro");
        p.teclea("01");
        p.clic(p.gui([&] { return familias->findChild<QCheckBox*>("DBCheckTPV"); }));
        walk::Guarda(p);
        p.igual(p.filas("SELECT FAMILA, TPV FROM FAMILIAS"), {"01|TRUE"}, "la familia");
        p.pulsa("Salir");

        p.paso("Dos artículos de la familia");
        p.menu({"Almacén", "Artículos"});
        p.espera("QDialog", "Ficha de Artículo");
        AltaArticulo(p, "AGUA", "AGUA MINERAL", "1,00");
        AltaArticulo(p, "ZUMO", "ZUMO NARANJA", "2,00");
        p.pulsa("Salir");

        p.paso("Arranque del TPV y su configuración");
        p.arrancaDravikTPV();
        p.pulsa("Configurar");
        p.espera("QDialog", "Configuración del TPV");
        p.escribe("Serie de Factura", "01");
        p.escribe("Cliente Tíquet", "CLIENTE CONTADO");
        p.pulsa("Aceptar");
        p.igual(p.filas("SELECT SERIE_FACTURA, CLIENTE_TIQUET FROM PARAMETROS_TPV"), {"01|CLIENTE CONTADO"},
                "la configuración del TPV");

        p.paso("Venta en efectivo con cambio");
        p.pulsa("Nuevo Tiquet [F5]");
        p.pulsa("AGUA MINERAL");
        p.pulsa("AGUA MINERAL");
        p.pulsa("Efectivo");
        p.espera("QDialog", "Cambio");
        p.teclea("5");
        p.pulsa("Intro");
        p.igual(p.filas("SELECT TICKET, TIPO_PAGO, CAST(IMPORTE AS NUMERIC(9,2)), CAST(EFECTIVO AS NUMERIC(9,2)), "
                        "CAST(CAMBIO AS NUMERIC(9,2)) FROM TIQUETS"),
                {"1|EFECTIVO|2.42|5.00|2.58"}, "el tíquet en efectivo");

        p.paso("Venta con tarjeta");
        p.pulsa("Nuevo Tiquet [F5]");
        p.pulsa("ZUMO NARANJA");
        p.pulsa("Tarjeta");
        p.igual(p.filas("SELECT TICKET, TIPO_PAGO, CAST(IMPORTE AS NUMERIC(9,2)) FROM TIQUETS ORDER BY TICKET"),
                {"1|EFECTIVO|2.42", "2|TARJETA|2.42"}, "los tíquets");
        p.igual(p.filas("SELECT TICKET, CODIGO_RECAMBIO, CAST(UNIDADES AS NUMERIC(9,2)) FROM LINEAS_FACTURAS "
                        "ORDER BY TICKET, ID"),
                {"1|AGUA|2.00", "2|ZUMO|1.00"}, "las líneas de los tíquets");
        p.igual(p.filas("SELECT SERIE_FACTURA, FACTURA, NOMBRE, CAST(LIQUIDO AS NUMERIC(9,2)) FROM CABECERAS_FACTURAS"),
                {"01|1|CLIENTE CONTADO|4.84"}, "la factura del día");
        p.pulsa("Finalizar");

        p.paso("La factura del día en el programa principal");
        p.menu({"Gestión", "Facturas de Venta"});
        p.espera("invoicing::TFFacturas");
        p.igual(walk::Texto(p, "Nombre/Valor Búsqueda"), "CLIENTE CONTADO", "la factura que se ve");
        p.igual(walk::Texto(p, "Total Factura"), "4,84", "su total");
        p.pulsa("Salir");
    });
}

}  // namespace
