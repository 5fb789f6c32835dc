#!/bin/sh
# scripts/check-writes on small trees: a sound one passes, each fault fails
# and names the file and the table.
set -eu
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0

base() {
    rm -rf "$tmp/t"
    mkdir -p "$tmp/t/src/datamodule" "$tmp/t/src/platform/db" "$tmp/t/src/sales" "$tmp/t/scripts"
    printf 'void f() { q("UPDATE CABECERAS_ALBARANES SET FACTURADA = TRUE"); }\n' > "$tmp/t/src/datamodule/notes.cpp"
    printf 'QString s = "INSERT INTO " + tabla;\n' > "$tmp/t/src/platform/db/dataset.cpp"
    printf 'void g() { q("DELETE FROM ETIQUETAS WHERE NUMERO = :N"); }\n' > "$tmp/t/src/sales/labels.cpp"
    printf 'src/sales/labels.cpp ETIQUETAS  # the labels working table\n' > "$tmp/t/scripts/writes-allowed.txt"
}

expect() {
    out=$("$check" "$tmp/t" 2>&1) && rc=0 || rc=$?
    if [ "$2" = pass ] && [ $rc -ne 0 ]; then
        echo "FALLO $1: debía pasar:"; echo "$out"; fails=$((fails+1))
    elif [ "$2" = fail ] && { [ $rc -eq 0 ] || ! printf '%s' "$out" | grep -qF -- "$3"; }; then
        echo "FALLO $1: debía fallar con '$3' (rc=$rc):"; echo "$out"; fails=$((fails+1))
    fi
}

base; expect sound pass ""

# A statement split over adjacent literals is still a write.
base; printf 'void h() { q("UPDATE CABECERAS_FACTURAS "\n      "SET CERRADA = TRUE"); }\n' > "$tmp/t/src/sales/close.cpp"
expect split_literal fail "src/sales/close.cpp: writes CABECERAS_FACTURAS outside the data module"

# An alias, and a statement made of list items joined later, are writes too.
base; printf 'void h() { q("UPDATE CABECERAS_FACTURAS C SET CERRADA = TRUE"); }\n' > "$tmp/t/src/sales/close.cpp"
expect alias fail "src/sales/close.cpp: writes CABECERAS_FACTURAS outside the data module"
base; printf 'QStringList s{QStringLiteral("UPDATE CABECERAS_FACTURAS C"), QStringLiteral("SET CERRADA = TRUE")};\n' \
    > "$tmp/t/src/sales/close.cpp"
expect list_items fail "src/sales/close.cpp: writes CABECERAS_FACTURAS outside the data module"

base; printf 'void h() { q("UPDATE OR INSERT INTO ETIQUETAS (NUMERO) VALUES (1) MATCHING (NUMERO)"); q("MERGE INTO RES3000 R USING X"); }\n' \
    > "$tmp/t/src/sales/labels.cpp"
expect other_table fail "src/sales/labels.cpp: writes RES3000 outside the data module"

base; printf 'void g() { q("SELECT * FROM ETIQUETAS"); }\n' > "$tmp/t/src/sales/labels.cpp"
expect stale_entry fail "src/sales/labels.cpp no longer writes ETIQUETAS"

base; printf 'src/sales/labels.cpp ETIQUETAS\n' > "$tmp/t/scripts/writes-allowed.txt"
expect entry_without_reason fail "writes-allowed.txt:1: expected"

# A table named at run time counts as "*".
base; printf 'void k() { q("INSERT INTO " + tabla + " VALUES (1)"); q(QString("UPDATE %%1 SET A = 1").arg(t)); }\n' > "$tmp/t/src/sales/any.cpp"
expect dynamic_table fail "src/sales/any.cpp: writes * outside the data module"

# Words that only look like SQL are not writes.
base; printf '// UPDATE the cache; delete from the list\nint UPDATE_TIME = 0;\n' > "$tmp/t/src/sales/cache.cpp"
expect not_sql pass ""

[ $fails -eq 0 ] && echo "check-writes: todos los casos bien" || exit 1
