#!/bin/sh
# scripts/check-layers on small trees: a sound one passes, each fault fails
# and names the file.
set -eu
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0

# A sound tree: every library includes only itself and what lies below.
base() {
    rm -rf "$tmp/t"
    mkdir -p "$tmp/t/src/platform/db" "$tmp/t/src/core" "$tmp/t/src/workshop/editing" "$tmp/t/src/sales" \
             "$tmp/t/tests/datamodule/support" "$tmp/t/tests/sales" "$tmp/t/apps/BrenvoFB"
    echo '#pragma once' > "$tmp/t/src/platform/db/query.h"
    printf '#include "platform/db/query.h"\n' > "$tmp/t/src/core/core.h"
    printf '#include "core/core.h"\n#include "editing/page.h"\n' > "$tmp/t/src/workshop/tsat.h"
    echo '#pragma once' > "$tmp/t/src/workshop/editing/page.h"
    printf '#include "core/core.h"\n' > "$tmp/t/src/sales/facturas.cpp"
    echo '#pragma once' > "$tmp/t/tests/datamodule/support/dm_fixture.h"
    printf '#include "sales/facturas.h"\n#include "datamodule/support/dm_fixture.h"\n' > "$tmp/t/tests/sales/f_test.cpp"
    printf '#include "workshop/tsat.h"\n#include "sales/facturas.h"\n' > "$tmp/t/apps/BrenvoFB/main.cpp"
    printf 'brenvo_library(sales SOURCES facturas.cpp DEPS core platform_db)\n' > "$tmp/t/src/sales/CMakeLists.txt"
    printf 'brenvo_test(test_sales SOURCES f_test.cpp DEPS sales)\n' > "$tmp/t/tests/sales/CMakeLists.txt"
}

# expect NAME WANT(pass|fail) TEXT: runs the check; TEXT must appear in a failure.
expect() {
    out=$("$check" "$tmp/t" 2>&1) && rc=0 || rc=$?
    if [ "$2" = pass ] && [ $rc -ne 0 ]; then
        echo "FALLO $1: debía pasar:"; echo "$out"; fails=$((fails+1))
    elif [ "$2" = fail ] && { [ $rc -eq 0 ] || ! printf '%s' "$out" | grep -qF -- "$3"; }; then
        echo "FALLO $1: debía fallar con '$3' (rc=$rc):"; echo "$out"; fails=$((fails+1))
    fi
}

base; expect sound pass ""

base; printf '#include "core/core.h"\n' >> "$tmp/t/src/platform/db/query.h"
expect upward fail "src/platform/db/query.h:2: platform/db (platform) includes core/core.h of core (core)"

base; printf '#include "workshop/editing/page.h"\n' >> "$tmp/t/src/sales/facturas.cpp"
expect other_area fail "src/sales/facturas.cpp:2: sales (areas) includes workshop/editing/page.h of workshop (areas)"

base; printf '#include "../workshop/tsat.h"\n' >> "$tmp/t/src/sales/facturas.cpp"
expect relative_path fail "src/sales/facturas.cpp:2: sales (areas) includes ../workshop/tsat.h"

base; printf '#include "workshop/tsat.h"\n' >> "$tmp/t/tests/sales/f_test.cpp"
expect test_of_lower_area fail "tests/sales/f_test.cpp:3: sales (areas) includes workshop/tsat.h"

base; printf '#include "datamodule/support/dm_fixture.h"\n' >> "$tmp/t/src/core/core.h"
expect test_header_in_library fail "src/core/core.h: includes the test header tests/datamodule/support/dm_fixture.h"

base; printf 'brenvo_library(sales SOURCES facturas.cpp DEPS workshop)\n' > "$tmp/t/src/sales/CMakeLists.txt"
expect cmake_dep fail "src/sales/CMakeLists.txt: sales (areas) links workshop (areas)"

base; mkdir -p "$tmp/t/src/registro"; echo 'brenvo_library(registro SOURCES a.cpp)' > "$tmp/t/src/registro/CMakeLists.txt"
expect unplaced_library fail "src/registro/CMakeLists.txt: a library that scripts/check-layers does not place"

base; printf 'brenvo_test(test_sales SOURCES f_test.cpp ../datamodule/support/dm_fixture.cpp DEPS sales)\n' \
    > "$tmp/t/tests/sales/CMakeLists.txt"
expect shared_source fail "tests/sales/CMakeLists.txt:1: names a source of another folder"

[ $fails -eq 0 ] || exit 1
echo "check-layers: todos los casos bien"
