/*
 * Holds the one Entradas every caller shares, built on first use.
 */
#include "core/registry/openers.h"

namespace registry {

Entradas& entradas() {
    static Entradas e;
    return e;
}

}  // namespace registry
