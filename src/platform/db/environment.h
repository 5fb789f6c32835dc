#pragma once
// Selects the suite's own Firebird root (SuperClassic embedded engine) for
// this process. Must run before the first database call.

#include <QString>

namespace db {

// Sets FIREBIRD, unless the environment already names a root, to the first
// existing of: <programDir>/firebird, the root made by the build.
// Returns the root in use (empty when none was found: the system's default).
QString prepareEnvironment(const QString& programDir);

// Has the client library set itself up now rather than at the first
// connection. It puts handlers of its own on SIGINT and SIGTERM then, once
// per process; a program that handles those signals installs its own after
// this call.
void startClient();

}  // namespace db
