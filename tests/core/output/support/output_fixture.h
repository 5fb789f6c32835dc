#pragma once
// A program folder with the shipped templates and a database holding the
// rows they read (the version-1 schema), plus output services
// that record what they are asked instead of opening windows.

#include "core/output/document_output.h"
#include "support/database_fixture.h"

#include <QStringList>
#include <QTemporaryDir>

namespace test {

class OutputTest : public DatabaseTest {
protected:
    OutputTest() : DatabaseTest("v1") {}
    void SetUp() override;
    void TearDown() override;

    QString home() const { return home_.path() + '/'; }
    // Writes a template under the program's "Formatos Impresión/".
    void writeTemplate(const QString& relativePath, const QByteArray& xml);

    QStringList log;  // what the recording services were asked, in order
    bool composeOk = true;

private:
    void insertRows();
    QTemporaryDir home_;
};

}  // namespace test
