#pragma once
// A data module on a program folder of its own, the parameters wired as the
// start-up wires them, and every message answered by script: what the card
// and table frames need to open.

#include "core/utils/wiring.h"
#include "datamodule/support/dm_fixture.h"
#include "platform/ui/support/scripted_messages.h"

#include <QTemporaryDir>

namespace test {

class CardsTest : public DMTest {
protected:
    void SetUp() override {
        qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
        utils::conectaParametros();
        DMTest::SetUp();
        msgs.acknowledgeNotices();
    }
    void TearDown() override {
        DMTest::TearDown();
        qunsetenv("BRENVO_HOME");
    }

    QTemporaryDir home_;
    ScriptedMessages msgs;
};

}  // namespace test
