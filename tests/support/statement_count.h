#pragma once
// What a piece of work costs in statements run through the data layer: a
// save that starts reading or writing more than it needs shows here long
// before anyone times it on a slow network.

#include "platform/db/statement_count.h"

#include <functional>

namespace test {

inline quint64 sentenciasDe(const std::function<void()>& trabajo) {
    const quint64 antes = db::statementsRun();
    trabajo();
    return db::statementsRun() - antes;
}

}  // namespace test
