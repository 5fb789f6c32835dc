#include "datamodule/support/dm_fixture.h"

namespace test {

void DMTest::SetUp() {
    DatabaseTest::SetUp();
    dm_ = std::make_unique<TDM>();
    dm_->DatabaseMAESTROS.open(params());
}

void DMTest::TearDown() {
    dm_.reset();
    DatabaseTest::TearDown();
}

std::unique_ptr<TDM> DMTest::otroPuesto() {
    auto otro = std::make_unique<TDM>();
    otro->DatabaseMAESTROS.open(params());
    return otro;
}

}  // namespace test
