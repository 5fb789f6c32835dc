#pragma once
// A copy of the version-1 database with the connection named "MAESTROS",
// the program folder and the user's settings in temporary folders, the
// scripted messages, and a small table of every column kind the lookup
// treats apart.

#include "common/support/settings_env.h"
#include "core/utils/regional.h"
#include "platform/db/query.h"
#include "platform/ui/support/scripted_messages.h"
#include "support/database_fixture.h"

#include <QTimer>

#include <functional>

namespace test {

class WindowsTest : public DatabaseTest {
protected:
    WindowsTest() : DatabaseTest("v1") {}
    void SetUp() override {
        DatabaseTest::SetUp();
        conn().setDefinitionName("MAESTROS");
        utils::FormatoRegional f;
        f.formatoFechaCorta = "dd/MM/yyyy";
        utils::setFormatoRegional(f);
    }

    // LOC_PRUEBA: key CODIGO; NOMBRE UTF-8 with an index; SIMPLE a one-byte
    // string; FECHA, CANTIDAD, GRUPO.
    void creaTablaPrueba() {
        conn().execute(
            "CREATE TABLE LOC_PRUEBA (CODIGO VARCHAR(10) NOT NULL, NOMBRE VARCHAR(40), "
            "SIMPLE VARCHAR(20) CHARACTER SET NONE, FECHA DATE, CANTIDAD INTEGER, GRUPO VARCHAR(5), "
            "CONSTRAINT PK_LOC_PRUEBA PRIMARY KEY (CODIGO))");
        conn().execute("CREATE INDEX IDX_LOC_PRUEBA_NOMBRE ON LOC_PRUEBA (NOMBRE)");
        const char* filas[][6] = {
            {"A10", "Garantía", "gar", "2024-03-01", "5", "X"},   {"A20", "SEGARRA", "Gar", "2024-03-02", "10", "X"},
            {"AC5", "Acme", "GARAJE", "2024-03-02", "15", "Y"},   {"B10", "Bosch", "bosch", nullptr, "20", "Y"},
            {"C30", "Cecotec", nullptr, "2024-04-01", "25", "X"},
        };
        for (const auto& f : filas) {
            auto v = [](const char* s) { return s ? db::Value(QString::fromUtf8(s)) : db::Value(); };
            db::Query::exec(conn(), "INSERT INTO LOC_PRUEBA VALUES (:C, :N, :S, CAST(:F AS DATE), :Q, :G)",
                            {{"C", v(f[0])},
                             {"N", v(f[1])},
                             {"S", v(f[2])},
                             {"F", v(f[3])},
                             {"Q", QString(f[4]).toLongLong()},
                             {"G", v(f[5])}});
        }
    }

    // Runs `pasos` inside the modal loop that `abre` starts, then closes the
    // window with OK or Cancel.
    template <class Ventana>
    static int modal(Ventana& w, const std::function<int()>& abre, const std::function<void()>& pasos, bool ok = true) {
        QTimer::singleShot(0, &w, [&w, pasos, ok] {
            pasos();
            if (w.isVisible()) ok ? w.accept() : w.reject();
        });
        return abre();
    }

    SettingsEnv env;
};

}  // namespace test
