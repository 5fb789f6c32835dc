// Stock of an article per warehouse (ALMACENES) and its total on the article.

#include "datamodule/dm.h"

#include "platform/db/query.h"

#include <QApplication>

bool GenerandoLineas = false;

QString TDM::Sustituto(const QString& Codigo) {
    return db::Query::scalar(DatabaseMAESTROS, "SELECT SUSTITUTO FROM ARTICULOS WHERE CODIGO_ARTICULO = :CODIGO",
                             {{"CODIGO", Codigo}})
        .asString()
        .trimmed();
}

void TDM::ActualizaStock(const QString& Alma, const QString& Codigo, double Unidades, int Signo) {
    if (Alma.isEmpty()) return;
    if (!Sustituto(Codigo).isEmpty()) return;
    const bool control = db::Query::scalar(DatabaseMAESTROS,
                                           "SELECT CONTROL_STOCK FROM ARTICULOS WHERE CODIGO_ARTICULO = :CODIGO",
                                           {{"CODIGO", Codigo}})
                             .asBool();
    if (!control) return;
    const double cambio = Signo * Unidades;
    db::Transaction& t = DatabaseMAESTROS.defaultTransaction();
    db::TransactionGuard guarda(t);
    db::Query q(DatabaseMAESTROS, t,
                "UPDATE ALMACENES SET STOCK = COALESCE(STOCK, 0) + :CAMBIO "
                "WHERE ALMACEN = :ALMACEN AND CODIGO_ARTICULO = :CODIGO RETURNING STOCK");
    q.setParams({{"CAMBIO", cambio}, {"ALMACEN", Alma}, {"CODIGO", Codigo}});
    q.execute();
    double nuevo = cambio;
    // RETURNING gives a row of nulls when nothing matched: the count tells.
    const bool existia = q.rowsAffected() > 0;
    if (existia && q.next()) nuevo = q.value(0).asDouble();
    q.close();
    if (!existia) {
        db::Query::exec(DatabaseMAESTROS,
                        "INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES (:ALMACEN, :CODIGO, :STOCK)",
                        {{"ALMACEN", Alma}, {"CODIGO", Codigo}, {"STOCK", cambio}}, &t);
    }
    guarda.commit();
    if (IndicarStockCero && !GenerandoLineas && nuevo <= 0) QApplication::beep();
}

void TDM::RecalculaStockTotal() {
    db::Transaction& t = DatabaseMAESTROS.defaultTransaction();
    db::TransactionGuard guarda(t);
    db::Query::exec(DatabaseMAESTROS, "UPDATE ARTICULOS SET STOCK = 0", {}, &t);
    db::Query::exec(DatabaseMAESTROS,
                    "UPDATE ARTICULOS A SET STOCK = "
                    "(SELECT SUM(S.STOCK) FROM ALMACENES S WHERE S.CODIGO_ARTICULO = A.CODIGO_ARTICULO)",
                    {}, &t);
    guarda.commit();
}

void TDM::ActualizaPreciosPedidosPresupuestosNoEmitidos(const QString& ACodigo, double APrecio) {
    const db::Value precio(db::Decimal::fromDouble(APrecio, 2));
    DatabaseMAESTROS.execute(
        "UPDATE LINEAS_PEDIDOS L SET L.PRECIO = :PRECIO WHERE L.CODIGO_RECAMBIO = :CODIGO AND EXISTS "
        "(SELECT 1 FROM CABECERAS_PEDIDOS C WHERE C.PEDIDO = L.PEDIDO AND NOT COALESCE(C.EMITIDO, FALSE))",
        {{"PRECIO", precio}, {"CODIGO", ACodigo}});
    if (TLinPedClientes->isActive()) TLinPedClientes->refresh();
    DatabaseMAESTROS.execute(
        "UPDATE LINEAS_PRESUPUESTOS L SET L.PRECIO = :PRECIO WHERE L.CODIGO_RECAMBIO = :CODIGO AND EXISTS "
        "(SELECT 1 FROM CABECERAS_PRESUPUESTOS C WHERE C.NUMERO = L.NUMERO AND NOT COALESCE(C.FACTURADO, FALSE) "
        "AND NOT COALESCE(C.ACEPTADO, FALSE) AND NOT COALESCE(C.EMITIDO, FALSE))",
        {{"PRECIO", precio}, {"CODIGO", ACodigo}});
    if (TLineasPresupuestos->isActive()) TLineasPresupuestos->refresh();
}
