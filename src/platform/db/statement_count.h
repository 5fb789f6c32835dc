#pragma once
// How many statements this process has run through the data layer (each
// statement executed, each cursor opened): what a save costs in exchanges
// with the server, read before and after it.

#include <QtGlobal>

namespace db {

quint64 statementsRun();

}  // namespace db
