/*
 * Gives the repair-order tests a known starting state and puts orders in front of the data module.
 * SetUp resets the global parameters, which outlive a test and are reset again in TearDown, and
 * opens the repairs with no order shown. orden then stores a row from the given columns and passes
 * its number to muestra, which reloads the master query and makes the open repairs dataset follow
 * it.
 */
#include "repair_lines_fixture.h"

#include "common/parameters.h"
#include "core/utils/regional.h"
#include "platform/db/query_dataset.h"

namespace test {

void RepairLinesTest::SetUp() {
    DMTest::SetUp();
    utils::FormatoRegional f;
    f.decimalesMoneda = 2;
    utils::setFormatoRegional(f);
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    EsSATPhilips = false;
    ParametrosUsuario.Usuario = "PRUEBAS";
    ParametrosUsuario.Almacen = "01";

    msgs = std::make_unique<ScriptedMessages>();
    dm_->ConfiguraDM();
    // Order numbers start at 1, so -1 finds no row. The master query is opened here, before the
    // dataset that depends on it.
    muestra(-1);
    dm_->TReparaciones->open();
}

void RepairLinesTest::TearDown() {
    msgs.reset();
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    EsSATPhilips = false;
    DMTest::TearDown();
}

int RepairLinesTest::orden(const db::Params& columnas) {
    // An empty table gives number 1. NUMERO is already in the statement, so callers must not pass
    // it among their columns.
    const int numero = int(scalar("SELECT COALESCE(MAX(NUMERO), 0) + 1 FROM REPARACIONES").asInt());
    QString nombres = "NUMERO", valores = ":NUMERO";
    db::Params p{{"NUMERO", numero}};
    for (const auto& [nombre, valor] : columnas) {
        nombres += ", " + nombre;
        valores += ", :" + nombre;
        p.push_back({nombre, valor});
    }
    exec(QString("INSERT INTO REPARACIONES (%1) VALUES (%2)").arg(nombres, valores), p);
    muestra(numero);
    return numero;
}

void RepairLinesTest::muestra(int numero) {
    dm_->QRep->setSql(QString("SELECT * FROM REPARACIONES WHERE NUMERO = %1").arg(numero));
    dm_->QRep->open();
    // During SetUp the repairs are still closed and there is nothing to refresh.
    if (dm_->TReparaciones->isActive()) dm_->TReparaciones->applyMasterChange();
}

}  // namespace test
