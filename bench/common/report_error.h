#pragma once
// What a benchmark prints when the engine or the data layer refuses its
// work: called inside `catch (...)`, it names the error and gives the exit
// code; anything else goes on up.

#include "fb_reference.h"
#include "platform/db/error.h"

#include <cstdio>
#include <exception>

namespace bench {

inline int informaError() {
    try {
        throw;
    } catch (const Firebird::FbException& e) {
        std::fprintf(stderr, "%s\n", ref::message(e).c_str());
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n  en: %s\n", qPrintable(e.message()), qPrintable(e.statement()));
    }
    return 1;
}

}  // namespace bench
