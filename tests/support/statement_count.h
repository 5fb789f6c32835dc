#pragma once
// What a piece of work costs in statements run through the data layer: a
// save that starts reading or writing more than it needs shows here long
// before anyone times it on a slow network.

#include "platform/db/statement_count.h"
#include "support/qt_print.h"

#include <QRegularExpression>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace test {

inline quint64 sentenciasDe(const std::function<void()>& trabajo) {
    const quint64 antes = db::statementsRun();
    trabajo();
    return db::statementsRun() - antes;
}

// The statements a piece of work prepares, each with the plan the engine
// chose for it (run it before their statements are kept prepared).
struct Planes {
    std::vector<std::pair<QString, QString>> sentencias;
    // The plans that walk one index in its order while another filters the
    // rows: the whole first index is read to find the few the filter keeps.
    QStringList queRecorrenOtroIndice() const {
        static const QRegularExpression recorre("ORDER \\S+ INDEX \\(");
        QStringList malos;
        for (const auto& [sql, plan] : sentencias)
            if (recorre.match(plan).hasMatch()) malos << sql + "\n" + plan;
        return malos;
    }
};

inline Planes planesDe(const std::function<void()>& trabajo) {
    Planes p;
    db::watchPlans([&p](const QString& sql, const QString& plan) { p.sentencias.emplace_back(sql, plan); });
    try {
        trabajo();
    } catch (...) {
        db::watchPlans({});
        throw;
    }
    db::watchPlans({});
    return p;
}

}  // namespace test
