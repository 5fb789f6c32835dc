#pragma once
// Internal glue to the Firebird OO API; only platform/db includes it.

#include "platform/db/error.h"

#include <firebird/Interface.h>

#include <QString>

namespace db::fb {

Firebird::IMaster* master();
Firebird::IUtil* util();
Firebird::IProvider* provider();

// A status wrapper that throws; Error is built from what it carries.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }
    Firebird::ThrowStatusWrapper* get() { return &wrapper_; }

private:
    Firebird::IStatus* raw_;
    Firebird::ThrowStatusWrapper wrapper_;
};

Error toError(const Firebird::FbException& e, const QString& context = {});
Error toError(Firebird::IStatus* status, const QString& context = {});

// Runs f; a Firebird exception becomes db::Error.
template <typename F>
auto call(const QString& context, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const Firebird::FbException& e) {
        throw toError(e, context);
    }
}

}  // namespace db::fb
