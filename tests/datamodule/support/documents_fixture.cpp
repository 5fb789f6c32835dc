/*
 * Puts the global parameters, regional format and program folder into a known state before each
 * money document test, and types documents through the data module's datasets instead of inserting
 * them by SQL. A delivery note is built header first, then its lines, each posted on its own.
 */
#include "datamodule/support/documents_fixture.h"

#include "common/parameters.h"
#include "core/startup/restrictions.h"
#include "core/utils/regional.h"
#include "core/utils/wiring.h"
#include "datamodule/areas/repairs.h"

namespace test {

void DocumentosTest::SetUp() {
    qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
    utils::conectaParametros();  // as the start-up does
    DMTest::SetUp();
    // A skip or fatal failure in the base only returns from that function, so it has to be checked
    // here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    msgs = std::make_unique<ScriptedMessages>();
    utils::FormatoRegional f;
    f.decimalesMoneda = 2;
    utils::setFormatoRegional(f);
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    ParametrosUsuario.SerieVentas = "A";
    ParametrosUsuario.Almacen = "01";
    Parametros.TipoIVAFactura = "1";
    ModificarFacturas = false;
}

void DocumentosTest::TearDown() {
    msgs.reset();
    ModificarFacturas = false;
    DMTest::TearDown();
    qunsetenv("BRENVO_HOME");
}

double DocumentosTest::stock(const QString& a) {
    return num("SELECT STOCK FROM ALMACENES WHERE ALMACEN = '01' AND CODIGO_ARTICULO = :C", {{"C", a}});
}

void DocumentosTest::linea(db::Dataset& lineas, const LineaPrueba& l) {
    lineas.append();
    lineas["CODIGO_RECAMBIO"].setAsString(l.articulo);
    lineas["DESCRIPCION"].setAsString("Línea " + l.articulo);
    lineas["UNIDADES"].setAsDouble(l.unidades);
    lineas["PRECIO"].setAsMoney(l.precio);
    if (l.descuento != 0) lineas["DESCUENTO"].setAsDouble(l.descuento);
    lineas.post();
}

int DocumentosTest::albaran(const QString& cliente, const QList<LineaPrueba>& lineas, const QString& serie,
                            const QString& tipoRe) {
    db::Dataset& A = *dm().TAlbVentas;
    db::Dataset& L = *dm().TLinAlbVentas;
    if (!A.isActive()) A.open();
    if (!L.isActive()) L.open();
    A.append();
    A["NOMBRE"].setAsString(cliente);
    // The card is loaded before the series and TIPO_RE are set, so the arguments win over anything
    // it fills in.
    dm().Reparaciones().CargaCliente(cliente, A);
    A["SERIE_FACTURA"].setAsString(serie);
    A["TIPO_RE"].setAsString(tipoRe);
    A.post();
    // The header is posted by now, and the lines dataset is moved to it before any line is
    // appended.
    L.applyMasterChange();
    for (const LineaPrueba& l : lineas) linea(L, l);
    return int(A["ALBARAN"].asInt());
}

}  // namespace test
