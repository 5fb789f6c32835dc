/*
 * Builds the state a till test starts from, and helps it sell and read the results. SetUp fills
 * the database first, then the global settings, and only then opens the till, which loads its VAT
 * data and datasets. A sale goes through the till's own line dataset, with the series taken from
 * the globals and the ticket and invoice numbers from the till. Stock and sales figures are read
 * back by SQL over the test's connection. A second till shares the globals and the fixture's date
 * with the first.
 */
#include "pos/support/till_fixture.h"

#include "common/parameters.h"
#include "pos/settings.h"
#include "platform/db/query.h"
#include "support/money_data.h"

namespace test {

void TillTest::SetUp() {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ponSerie(conn(), "01", "Tienda", {"FACTURA VENTAS"}, 40);
    exec("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('01', 'Central')");
    ponClientes(conn(),
                {{"CLIENTE TPV",
                  {{"RIESGO", 0}, {"DESCUENTO", 0}, {"DPP", 0}, {"BANCO", "Banco de la caja"}, {"DIA_PAGO1", 5}}}});
    exec(
        "UPDATE OR INSERT INTO CLIENTES_DIRECCIONES (NOMBRE, CODIGO, AGENCIA) VALUES ('CLIENTE TPV', '00', 'SEUR') "
        "MATCHING (NOMBRE, CODIGO)");
    // A1 under stock control with 10 in warehouse 01; A2 has a substitute;
    // A3 has no stock control; A4 is under control without a stock row.
    const auto corto = [](const char* descripcion, double precio, bool control) {
        return db::Params{{"DESCRIPCION_CORTA", descripcion}, {"PRECIO", precio}, {"CONTROL_STOCK", control}};
    };
    db::Params viejo = corto("Viejo", 5, true);
    viejo.push_back({"SUSTITUTO", "A1"});
    ponArticulos(conn(), {{"A1", corto("Cable", 10, true), 10},
                          {"A2", viejo, 10},
                          {"A3", corto("Servicio", 7, false), 10},
                          {"A4", corto("Pila", 2, true)}});

    ajustesDeCaja("CAJERA");
    dm_ = otraCaja();
}

void ajustesDeCaja(const QString& usuario) {
    // Starting from fresh objects drops what an earlier test left in these globals, such as the
    // VAT type 2 set by the customer entry test.
    Parametros = TipoParametrosDefecto();
    Parametros.TipoIVA = "1";
    Parametros.TipoRE = "0";
    Parametros.TipoIVAFactura = "1";
    ParametrosTPV = TipoParametrosTPV();
    ParametrosTPV.Usuario = usuario;
    ParametrosTPV.SerieDeFacturas = "01";
    ParametrosTPV.Almacen = "01";
    ParametrosTPV.ClienteTiquet = "CLIENTE TPV";
    ParametrosTPV.FormaDePago = "CONTADO";
    ParametrosTPV.SubcuentaDeVentas = "70000000";
    ParametrosTPV.PagadaPorDefecto = true;
}

std::unique_ptr<pos::TDM> TillTest::otraCaja() {
    auto caja = std::make_unique<pos::TDM>();
    // Reads hoy_ at each call, so a test can change the date with the till open. It captures the
    // fixture, which must therefore outlive the till.
    caja->Hoy = [this] { return hoy_; };
    caja->DatabaseMAESTROS.open(params());
    caja->CargaIVA();
    caja->AbreDatasets();
    return caja;
}

void TillTest::TearDown() {
    // The till has its own open connection, so it goes before the base class takes down its part.
    dm_.reset();
    DatabaseTest::TearDown();
}

void TillTest::vende(pos::TDM& caja, const QString& codigo, const QString& descripcion, double unidades, double precio,
                     double descuento) {
    caja.TLin.append();
    caja.TLin["UNIDADES"].setAsDouble(unidades);
    caja.TLin["TICKET"].setAsInt(caja.vTicket);
    caja.TLin["SERIE_FACTURA"].setAsString(ParametrosTPV.SerieDeFacturas);
    caja.TLin["FACTURA"].setAsInt(caja.vFacturaTiquet);
    // Without a code the field stays unset, which gives a line with a description only.
    if (!codigo.isEmpty()) caja.TLin["CODIGO_RECAMBIO"].setAsString(codigo);
    caja.TLin["DESCRIPCION"].setAsString(descripcion);
    caja.TLin["PRECIO"].setAsMoney(precio);
    caja.TLin["DESCUENTO"].setAsDouble(descuento);
    caja.TLin.post();
}

double TillTest::stock(const QString& codigo) {
    // SUM over no rows still returns one row, holding null, so an article without a stock row,
    // such as A4, reads as 0.
    return numero("SELECT COALESCE(SUM(STOCK), 0) FROM ALMACENES WHERE ALMACEN = '01' AND CODIGO_ARTICULO = :C",
                  {{"C", codigo}});
}

double TillTest::ventasUnidades(const QString& codigo) {
    // COALESCE covers a null figure only: unlike the SUM above, an unknown code returns no row at
    // all.
    return numero("SELECT COALESCE(VENTAS_UNIDADES, 0) FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {{"C", codigo}});
}

double TillTest::ventasImporte(const QString& codigo) {
    return numero("SELECT COALESCE(VENTAS_PESETAS, 0) FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {{"C", codigo}});
}

}  // namespace test
