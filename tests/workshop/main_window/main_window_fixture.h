#pragma once
// The real main window after its whole start-up, with the windows of the
// workshop side registered as the program's start registers them, every
// process filter down, and a documents folder of its own.

#include "core/startup/support/startup_fixture.h"
#include "workshop/tsat.h"

#include <QString>

#include <memory>

namespace test {

class VentanaPrincipalTest : public ArranqueTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the window; the rows the test needs are in the database already.
    void arranca();
    // The list and the order pages on order `numero`.
    bool vaA(int numero);
    // The documents folder of the program folder.
    QString carpetaDocumentos() const;
    // A file of `bytes` in the test's own folder (not the documents folder).
    QString fichero(const QString& nombre, const QByteArray& bytes = "contenido");
    db::Value valor(const QString& sql, const db::Params& p = {});

    std::unique_ptr<TSAT> sat_;
};

}  // namespace test
