#!/bin/sh
# lan_scripts_test.sh SCRIPTS BUILD: scripts/lan-server and
# scripts/lan-workstation against the server scripts/fbserver started
# (BRENVO_TEST_SERVER, BRENVO_TEST_SERVER_PASSWORD), on a temporary folder.
set -eu
scripts=$1
build=$2
if [ -z "${BRENVO_TEST_SERVER:-}" ]; then
    [ -n "${BRENVO_TEST_REQUIRE_SERVER:-}" ] && { echo "falta el servidor de pruebas" >&2; exit 1; }
    echo "sin servidor de pruebas"
    exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
fallo() { echo "FALLO: $*" >&2; exit 1; }
modo() { stat -c %a "$1"; }
clave() { sed -n 's/^CLAVE=\(.*\)$/\1/p' "$1" | tr -d '\r'; }

# A shop on its embedded database, as scripts/run makes it, with a second
# user of the workshop role.
"$scripts/make-home" "$tmp/tienda" >/dev/null
FIREBIRD=$build/bin/firebird isql-fb -q -u SYSDBA "$tmp/tienda/BRENVO.FDB" <<'SQL' >/dev/null
INSERT INTO USUARIOS (USUARIO, CONTRASENYA, TABSHEETFACTURAS) VALUES ('TEC1', 'provisional', TRUE);
GRANT TECNICO TO TEC1;
COMMIT;
SQL
mkdir "$tmp/servidor"
export ISC_PASSWORD="$BRENVO_TEST_SERVER_PASSWORD" BRENVO_SERVER="$BRENVO_TEST_SERVER"
"$scripts/lan-server" "$tmp/tienda" "$tmp/servidor/TIENDA.FDB" >"$tmp/salida.txt" || fallo "lan-server"
[ -f "$tmp/servidor/TIENDA.FDB" ] || fallo "la base no está en el servidor"
[ "$(modo "$tmp/tienda/puesto-red.ini")" = 600 ] || fallo "puesto-red.ini legible por otros"
[ "$(modo "$tmp/tienda/usuarios-red.txt")" = 600 ] || fallo "usuarios-red.txt legible por otros"
[ "$(clave "$tmp/tienda/puesto-red.ini")" = "$(clave "$tmp/tienda/BrenvoFB.INI")" ] || fallo "otra clave de cifrado"
grep -q "$ISC_PASSWORD" "$tmp/tienda/puesto-red.ini" "$tmp/salida.txt" && fallo "la contraseña del administrador en claro"

# A second run never replaces the shop's database on the server (the
# users below still enter with the passwords of the first one).
before=$(cksum < "$tmp/tienda/usuarios-red.txt")
"$scripts/lan-server" "$tmp/tienda" "$tmp/servidor/TIENDA.FDB" >/dev/null 2>&1 && fallo "sustituyó la base"
[ "$(cksum < "$tmp/tienda/usuarios-red.txt")" = "$before" ] || fallo "cambió las contraseñas"

# Two workstations, one fresh and one with settings of its own.
mkdir -p "$tmp/puesto2"
printf '[DATABASE]\r\nSERVIDOR=\r\n[VARIOS]\r\nPROPIA=1\r\n' > "$tmp/puesto2/BrenvoFB.INI"
for p in puesto1 puesto2; do
    "$scripts/lan-workstation" "$tmp/tienda/puesto-red.ini" "$tmp/$p" >/dev/null || fallo "lan-workstation $p"
    [ "$(modo "$tmp/$p/BrenvoFB.INI")" = 600 ] || fallo "$p: BrenvoFB.INI legible por otros"
    [ "$(clave "$tmp/$p/BrenvoFB.INI")" = "$(clave "$tmp/tienda/BrenvoFB.INI")" ] || fallo "$p: otra clave"
done
grep -q "PROPIA=1" "$tmp/puesto2/BrenvoFB.INI" || fallo "perdió las claves propias del puesto"

# Every user starts from both as the program does, with its role.
usuario() { sed -n "s/^usuario: //p" "$tmp/tienda/usuarios-red.txt" | sed -n "${1}p"; }
contrasenya() { sed -n "s/^contraseña: //p" "$tmp/tienda/usuarios-red.txt" | sed -n "${1}p"; }
[ "$(usuario 1)" = ADMINISTRADOR ] && [ "$(usuario 2)" = TEC1 ] || fallo "usuarios: $(cat "$tmp/tienda/usuarios-red.txt")"
unset ISC_PASSWORD ISC_USER
for p in puesto1 puesto2; do
    for i in 1 2; do
        out=$(BRENVO_CLAVE_USUARIO=$(contrasenya $i) "$build/bin/brenvo-red" comprueba "$tmp/$p" "$(usuario $i)") ||
            fallo "$p: $(usuario $i) no entra"
        case $i in
        1) echo "$out" | grep -q "con el rol RDB\$ADMIN; derechos leídos" || fallo "$p: $out" ;;
        2) echo "$out" | grep -q "con el rol TECNICO; derechos leídos" || fallo "$p: $out" ;;
        esac
    done
    BRENVO_CLAVE_USUARIO=otra "$build/bin/brenvo-red" comprueba "$tmp/$p" TEC1 >/dev/null 2>&1 &&
        fallo "$p: entra con otra contraseña"
done
# The workshop user reads no hash through the server.
if printf 'SELECT CONTRASENYA FROM USUARIOS;\n' |
    isql-fb -q -u TEC1 -p "$(contrasenya 2)" -r TECNICO "$BRENVO_TEST_SERVER:$tmp/servidor/TIENDA.FDB" 2>&1 |
    grep -q argon2; then
    fallo "TEC1 lee las contraseñas"
fi
echo "ok"
