#pragma once
// Selects the suite's own Firebird root (SuperClassic embedded engine) for
// this process. Must run before the first database call.

#include <QString>

namespace db {

// Sets FIREBIRD, unless the environment already names a root, to the first
// existing of: <programDir>/firebird, the root made by the build.
// Returns the root in use (empty when none was found: the system's default).
QString prepareEnvironment(const QString& programDir);

}  // namespace db
