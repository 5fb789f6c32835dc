#pragma once
// The main program as its start makes it: every area's windows registered,
// the installation's first user made by the tool scripts/run uses, and the
// main window started as that user and shown on a screen of 1366 x 768.

#include "core/startup/support/startup_fixture.h"
#include "workshop/tsat.h"

#include <memory>

namespace test {

class ProgramaCompleto : public ArranqueTest {
protected:
    ProgramaCompleto() : ArranqueTest("current") {}
    void SetUp() override;
    void TearDown() override;
    // Rows the test needs before the start-up reads them.
    virtual void antesDeArrancar() {}
    // Starts the main window; `muestra` shows and activates it too.
    void arranca(bool muestra = true);

    std::unique_ptr<TSAT> sat_;
    QString contrasenya_;

private:
    void primerUsuario();
};

}  // namespace test
