#pragma once
// A database at the current version, a folder of fixture Paradox tables and
// a Conversor between them whose log lines are kept.

#include "support/database_fixture.h"
#include "platform/db/query.h"
#include "platform/paradox/support/paradox_writer.h"
#include "platform/ui/support/scripted_messages.h"
#include "tools/converter/converter.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

#include <initializer_list>
#include <string>

using namespace converter;

namespace test {

class ConverterTest : public DatabaseTest {
protected:
    ConverterTest() : DatabaseTest("current") {}
    void SetUp() override;
    void TearDown() override;

    // Writes `nombre`.db into the Paradox folder and fills the list again.
    void tabla(const QString& nombre, const std::vector<ParadoxColumn>& columnas,
               const std::vector<std::vector<QVariant>>& filas, const QString& carpeta = {});
    // The rows of a select as text, one line per row, values joined by "|".
    std::string filas(const QString& sql);
    static std::string lineas(std::initializer_list<QString> l);
    qint64 entero(const QString& sql);
    // A hash of every file under the Paradox folder.
    QByteArray huella() const;
    bool triggersActivos();
    // Log lines that contain `texto`.
    QStringList lineasCon(const QString& texto) const;
    int fila(const QString& tabla) const;

    QString carpeta_;
    std::unique_ptr<Conversor> conv_;
    QStringList log_;
    ScriptedMessages mensajes_;
};

}  // namespace test
