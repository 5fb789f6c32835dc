/*
 * Loads and saves the till settings of one user. Carga reads the user's row, inserting a bare one
 * first when there is none, and Guarda writes the fields back to the row named by Usuario, so
 * Carga has to run before it to set that name. ParametrosTPV is the shared copy.
 */
#include "pos/settings.h"

#include "platform/db/query.h"
#include "platform/db/transaction.h"

TipoParametrosTPV ParametrosTPV;

void TipoParametrosTPV::Carga(db::Connection& c, const QString& usuario) {
    const QString sql =
        "SELECT SERIE_DE_FACTURAS, ALMACEN, CLIENTE_TIQUET, FORMA_DE_PAGO, SUBCUENTA_DE_VENTAS, "
        "APERTURA_CAJON, PAGADA_POR_DEFECTO FROM PARAMETROS_TPV WHERE USUARIO = :USUARIO";
    // At most two rounds: the first reads the row or inserts it, the second reads what was
    // inserted, with any values the table itself filled in.
    for (int vez = 0; vez < 2; ++vez) {
        db::Query q(c, sql);
        q.setParam("USUARIO", usuario);
        q.execute();
        if (q.next()) {
            *this = TipoParametrosTPV();
            Usuario = usuario;
            SerieDeFacturas = q.value(0).asString();
            Almacen = q.value(1).asString();
            ClienteTiquet = q.value(2).asString();
            FormaDePago = q.value(3).asString();
            SubcuentaDeVentas = q.value(4).asString();
            AperturaCajon = q.value(5).asString();
            PagadaPorDefecto = q.value(6).asBool();
            return;
        }
        q.close();
        // Two tills logging the same new user in at once: the second insert
        // finds the row there and reads it.
        c.execute("UPDATE OR INSERT INTO PARAMETROS_TPV (USUARIO) VALUES (:USUARIO) MATCHING (USUARIO)",
                  {{"USUARIO", usuario}});
    }
    *this = TipoParametrosTPV();
    // Reached only when no row was found even after the insert: everything but the user name is
    // then at its default.
    Usuario = usuario;
}

void TipoParametrosTPV::Guarda(db::Connection& c) const {
    // A plain UPDATE: if Usuario has no row, nothing is stored and none is inserted.
    c.execute(
        "UPDATE PARAMETROS_TPV SET SERIE_DE_FACTURAS = :SERIE, ALMACEN = :ALMACEN, "
        "CLIENTE_TIQUET = :CLIENTE, FORMA_DE_PAGO = :FORMA, SUBCUENTA_DE_VENTAS = :SUBCUENTA, "
        "APERTURA_CAJON = :CAJON, PAGADA_POR_DEFECTO = :PAGADA WHERE USUARIO = :USUARIO",
        {{"SERIE", SerieDeFacturas},
         {"ALMACEN", Almacen},
         {"CLIENTE", ClienteTiquet},
         {"FORMA", FormaDePago},
         {"SUBCUENTA", SubcuentaDeVentas},
         {"CAJON", AperturaCajon},
         {"PAGADA", PagadaPorDefecto},
         {"USUARIO", Usuario}});
}
