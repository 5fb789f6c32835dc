#pragma once
// How many statements this process has run through the data layer (each
// statement executed, each cursor opened): what a save costs in exchanges
// with the server, read before and after it.

#include <QString>

#include <functional>

namespace db {

quint64 statementsRun();

// Called with the plan the engine chose for each statement the data layer
// prepares from now on (one line per table access, the statements of a
// block each); an empty function stops it. For checking that some work
// reads along the indexes it should.
using PlanWatcher = std::function<void(const QString& sql, const QString& plan)>;
void watchPlans(PlanWatcher watcher);

}  // namespace db
