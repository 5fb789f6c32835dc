#pragma once
// Progress of a report's preparation, for long listings: while a scope
// lives, every preparation on its thread reports how far it got and can be
// stopped between rows.

#include "platform/report/template.h"

#include <functional>

namespace report {

// Rows read from the queries (no total yet), detail rows placed on pages
// (of `total`), detail rows of pages written as they are placed (a report
// streamed into a file, after its pages were counted), and done (`done` and
// `total`: the pages).
enum class PrepareStage { Reading, Placing, Writing, Finished };
// Asked every few hundred rows and once at the end; false stops the
// preparation, which then throws Cancelled.
using PrepareProgress = std::function<bool(PrepareStage stage, int done, int total)>;

// A preparation stopped through its progress.
class Cancelled : public Error {
public:
    using Error::Error;
};

class PrepareProgressScope {
public:
    explicit PrepareProgressScope(PrepareProgress progress);
    ~PrepareProgressScope();
    PrepareProgressScope(const PrepareProgressScope&) = delete;
    PrepareProgressScope& operator=(const PrepareProgressScope&) = delete;

    // The innermost scope's callback of this thread, or null.
    static const PrepareProgress* current();

private:
    PrepareProgress progress_;
    const PrepareProgress* previous_;
};

}  // namespace report
