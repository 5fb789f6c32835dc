/*
 * Gives each line test the same starting rows and settings, and reads back the stock and article
 * figures that the tests compare. The base class's set-up runs first because the sound hook is
 * placed on the data module it provides, and tear-down goes in the reverse order.
 */
#include "lines_fixture.h"

#include "common/parameters.h"

namespace test {

void LinesTest::SetUp() {
    DMTest::SetUp();
    msgs = std::make_unique<ScriptedMessages>();
    // Tests overwrite these settings, so they are reset here; otherwise a warehouse set by one
    // test would carry over.
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    dm().Hooks.Sonido = [this](const QString& nombre) {
        if (nombre == "EXCLAMACION") ++pitidos;
    };
    for (const char* a : {"A", "B"}) {
        exec(
            "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, TIPO_IVA, PRECIO) "
            "VALUES (:C, :C, TRUE, '1', :P)",
            {{"C", a}, {"P", QString(a) == "A" ? 10 : 20}});
        for (const char* w : {"01", "02"})
            exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES (:W, :C, 10)", {{"W", w}, {"C", a}});
    }
}

void LinesTest::TearDown() {
    msgs.reset();
    DMTest::TearDown();
}

double LinesTest::stock(const QString& almacen, const QString& codigo) {
    return num("SELECT SUM(STOCK) FROM ALMACENES WHERE ALMACEN = :W AND CODIGO_ARTICULO = :C",
               {{"W", almacen}, {"C", codigo}});
}

double LinesTest::articulo(const QString& columna, const QString& codigo) {
    return num(QString("SELECT %1 FROM ARTICULOS WHERE CODIGO_ARTICULO = :C").arg(columna), {{"C", codigo}});
}

}  // namespace test
