// The version-1 schema as scripts/create-database builds it: what the
// upgrade and the programs expect to find, and nothing the upgrade's
// "stop" steps create (those would fail at every start).
#include "platform/db/query.h"
#include "support/database_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace {

// Each test works on a database the base class prepares from the "v1" schema. Most checks read
// Firebird's own RDB$ system tables, so they look at what the engine really stored and not at the
// script's text.
class SchemaV1Test : public test::DatabaseTest {
protected:
    SchemaV1Test() : DatabaseTest("v1") {}

    // Gives the first value of the query as a number. Most callers pass a COUNT(*), but the domain
    // widths are read through it as well.
    qint64 count(const QString& sql, const db::Params& p = {}) { return conn().scalar(sql, p).asInt(); }
};

// One kind of database object: the word used for it in failure messages and the query that looks
// it up by name. Every query takes the single parameter :N, so one loop can check objects of
// different kinds.
struct Catalogue {
    const char* kind;
    const char* sql;  // counts the objects named :N
};

// RDB$RELATIONS lists views along with tables; the RDB$VIEW_BLR condition leaves the views out, so
// a view that happens to bear a table's name does not count as that table.
const Catalogue kRelation{"tabla",
                          "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N AND RDB$VIEW_BLR IS NULL"};
// Firebird keeps domains in RDB$FIELDS; the columns of the tables are in RDB$RELATION_FIELDS,
// which the column checks further down query instead.
const Catalogue kDomain{"dominio", "SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$FIELD_NAME = :N"};
const Catalogue kProcedure{"procedimiento", "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :N"};
const Catalogue kTrigger{"trigger", "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :N"};
const Catalogue kGenerator{"generador", "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :N"};
const Catalogue kRole{"rol", "SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = :N"};
const Catalogue kException{"excepción", "SELECT COUNT(*) FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = :N"};
const Catalogue kIndex{"índice", "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :N"};
const Catalogue kConstraint{"restricción",
                            "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = :N"};

// Holds plain pointers: the kind is one of the constants above and the name a string literal, and
// both last as long as the program, so the lists can be copied freely.
struct Object {
    const Catalogue* kind;
    const char* name;
};

// Every object listed must be found exactly once. To require another one, add its name to the list
// of its kind; tables and domains have their own lists, the other kinds share the mixed one.
TEST_F(SchemaV1Test, HoldsWhatTheUpgradeAndTheProgramsUse) {
    const char* domains[] = {"ALMACEN_DMN",
                             "AGENCIA_DMN",
                             "CANTIDAD_DMN",
                             "CIUDAD_DMN",
                             "CODIGO_ARTICULO_DMN",
                             "CODIGO_DIRECCION_DMN",
                             "CONDICION_DMN",
                             "CONTRASENYA_DMN",
                             "CUENTA_BANCO_DMN",
                             "DESCRIPCION_DMN",
                             "DESCRIPCION_DOCUMENTO_DMN",
                             "DESCRIPCION_LARGA_DMN",
                             "DISTRITO_DMN",
                             "EMAIL_DMN",
                             "FAMILIA_DMN",
                             "FORMA_PAGO_DMN",
                             "ID_DMN",
                             "IMAGEN_DMN",
                             "LOGICO_DMN",
                             "MONEDA_DMN",
                             "NIF_DMN",
                             "NOMBRE_CORTO_DMN",
                             "NOMBRE_DMN",
                             "NOMBRE_DOCUMENTO_DMN",
                             "NOTAS_DMN",
                             "NUMERO_POLIZA_DMN",
                             "OPERARIO_DMN",
                             "PORCENTAJE_DMN",
                             "PROVINCIA_DMN",
                             "SERIE_DOCUMENTO_DMN",
                             "SUBCUENTA_DMN",
                             "TELEFONO_DMN",
                             "USUARIO_DMN"};
    // Matched by exact name in upper case, as Firebird stores names written without quotes.
    // Neighbours such as TARIFAS_PROVEEDOR and TARIFAS_PROVEEDORES are different tables and both
    // are required.
    const char* tables[] = {
        // required by the upgrade steps
        "ALB_PROV_VENTOS", "ALERTAS", "ALMACENES", "ARTICULOS", "ARTICULOS_DOCUMENTOS", "ARTICULOS_INVENTARIO",
        "ARTICULOS_MODELOS", "ARTICULOS_PROVEEDORES", "ARTICULOS_SERIES", "CABECERAS_ALBARANES",
        "CABECERAS_ALBARANES_ENTRADA", "CABECERAS_FACTURAS", "CABECERAS_PEDIDOS", "CABECERAS_PRESUPUESTOS", "CLIENTES",
        "CLIENTES_DIRECCIONES", "CONTADORES", "CONTADORES_SERIES", "DISTRITOS_POSTALES", "ESTADOS", "ETIQUETAS",
        "FACTURAS_PROVEEDORES", "FACTURAS_PROVEEDORES_VTOS", "FAMILIAS", "INCIDENCIAS", "LINEAS_ALBARANES_ALM_SER",
        "LINEAS_FACTURAS", "LINEAS_PEDIDOS", "LINEAS_PEDIDOS_MAT", "LINEAS_PRES_REP", "LINEAS_REPARACION", "MODELOS",
        "MOVIMIENTOS_CAJAS", "PARAMETROS", "PARAMETROS_SELECCION", "PRESTASHOP", "PROCESOS", "PROVEEDORES",
        "REPARACIONES", "REPARACIONES_EST", "REPARACIONES_INC", "RES3000", "SITUACIONES", "TARIFAS_PROVEEDOR",
        "TIENDAS", "TIPOS_DE_IVA", "USUARIOS",
        // bound by the data module and the other programs
        "ACCESOS", "AGENCIAS", "ALBARANES_ENVIO", "ALBARANES_RECEPCION", "ALBARANES_SALIDA", "BLOCK_PEDIDOS",
        "CABECERAS_ALBARANES_ALMACEN", "CABECERA_PEDIDO_MATERIAL", "CLIENTES_APARATOS", "COMERCIALES", "CONDICIONES",
        "CONDICIONES_TIPOS", "CUENTAS_REMESAS", "DATOS_EMPRESA", "DESCUENTOS_FAMILIA", "DOCUMENTOS", "EFECTOS",
        "EMAILS", "ETIART", "FACTURAS_CLIENTES_VENCIMIENTOS", "FORMAS_DE_PAGO", "GENERADOR_POSICIONES",
        "LINEAS_ALBARANES", "LINEAS_ALBARANES_ALM", "LINEAS_ALBARANES_ENTRADA", "LINEAS_ALBARANES_ENT_SER",
        "LINEAS_ALBARANES_ENV", "LINEAS_ALBARANES_REC", "LINEAS_ALBARANES_SAL", "LINEAS_FACTURAS_PRO",
        "LINEAS_PEDIDOS_MAT_SER", "LINEAS_PRESUPUESTOS", "LOGINS", "MARCAS", "MARGENES", "MOVIMIENTOS",
        "NOMBRES_ALMACENES", "OPERARIOS", "ORIGENES", "PAISES", "PARAMETROS_TPV", "PARAMETROS_USUARIO", "PROVINCIAS",
        "PUEBLOS", "REMESAS", "REPARACIONES_DOC", "REPARACIONES_MOV", "SERIES", "SMS", "TARIFAS_PROVEEDORES",
        "TEXTO_LEGAL", "TIPOS_AVERIA", "TIPOS_DE_APARATOS", "TIPOS_DE_RE", "TIPOS_ESTADOS_EFECTOS", "TIPOS_INCIDENCIAS",
        "TIPOS_MOV_REP", "TIPOS_SITUACION", "TIPO_IRPF", "TIQUETS", "TRABAJOS_STANDARD", "TRADUCCIONES", "ZPOSICIONES",
        // IRIS codes, Philips warranty and courier rates (may start empty)
        "CONDICION", "DEFECTO", "REPARACION", "SECCION", "SINTOMA", "SINTOMA1", "SINTOMA2", "PHAREAS_NEGOCIO",
        "PHAREAS_NEGOCIO_MODELOS", "PHAR_TYPES", "PHCLAIM_MODELS", "PHCTG", "PHSUSTITUTOS", "PHTARIFAS_ECS",
        "PHMAG_IRIS", "TARIFAPORTESHC"};
    // The three lists are joined into one so that a single loop can check them, each entry
    // bringing the query of its own kind.
    std::vector<Object> objects;
    for (const char* d : domains) objects.push_back({&kDomain, d});
    for (const char* t : tables) objects.push_back({&kRelation, t});
    const Object others[] = {{&kRole, "DIRECTOR"},
                             {&kRole, "TECNICO"},
                             {&kRole, "ADMINISTRATIVO"},
                             {&kProcedure, "GET_NUMERO_DOCUMENTO"},
                             {&kProcedure, "GET_NUMERO_SERIE_DOCUMENTO"},
                             {&kProcedure, "CREACLIENTEDESDEREPARACION"},
                             {&kTrigger, "REPARACIONES_BIU"},
                             {&kTrigger, "CLIENTES_BI0"},
                             {&kException, "MODELO_INEXISTENTE"},
                             {&kConstraint, "PK_ARTICULOS_MODELOS"},
                             {&kConstraint, "PK_LINEAS_ALBARANES_ALM_SER"},
                             {&kConstraint, "PK_RES3000"},
                             {&kIndex, "IDX_MOVIMIENTOS_CAJAS"},
                             {&kIndex, "IDX_REPARACIONES_NUMERO_DESC"},
                             {&kGenerator, "LINEAS_REPARACION_ID_GEN"},
                             {&kGenerator, "LINEAS_PRES_REP_ID_GEN"},
                             {&kGenerator, "REPARACIONES_EST_ID_GEN"},
                             {&kGenerator, "REPARACIONES_INC_ID_GEN"},
                             {&kGenerator, "FACTURAS_PRO_VTO_ID_GEN"},
                             {&kGenerator, "FACTURAS_CLI_VEN_ID_GEN"},
                             {&kGenerator, "MOVIMIENTOS_CAJAS_ID_GEN"},
                             {&kGenerator, "ACCESOS_ID_GEN"},
                             {&kGenerator, "LOGINS_ID_GEN"},
                             {&kGenerator, "ETIART_ID_GEN"},
                             {&kGenerator, "TIQUETS_ID_GEN"},
                             {&kGenerator, "ALMACENES_ID_GEN"}};
    objects.insert(objects.end(), std::begin(others), std::end(others));
    // EXPECT and not ASSERT, so one run reports all the missing objects instead of stopping at the
    // first; the message gives the kind and the name, for example "falta tabla CLIENTES".
    for (const Object& o : objects)
        EXPECT_EQ(count(o.kind->sql, {{"N", QString(o.name)}}), 1) << "falta " << o.kind->kind << " " << o.name;
}

// The mirror of the test above: objects, columns, a row and a naming pattern that must not be
// there yet. When a step of the upgrade takes over creating something, its name belongs here and
// must leave the lists above.
TEST_F(SchemaV1Test, HoldsNothingTheStopStepsCreate) {
    const Object absent[] = {{&kException, "SIN_STOCK"},
                             {&kProcedure, "ACTUALIZA_STOCK"},
                             {&kProcedure, "CALC_PENDIENTE_ART"},
                             {&kTrigger, "ARTICULOS_BIU"},
                             {&kTrigger, "ARTICULOS_BD"},
                             {&kTrigger, "REPARACIONES_BIU1"},
                             {&kTrigger, "LINEAS_PRES_REP_BIU1"},
                             {&kTrigger, "LINEAS_REPARACION_BIU1"},
                             {&kTrigger, "CLIENTES_BIU1"},
                             {&kTrigger, "CLIENTES_DIRECCIONES_BIU1"},
                             {&kTrigger, "PROCESOS_BIU1"},
                             {&kTrigger, "ESTADOS_BIU1"},
                             {&kTrigger, "CONEXION_NUEVA"},
                             {&kTrigger, "CIERRE_CONEXION"},
                             {&kTrigger, "PARAR_PROGRAMAS_AU"},
                             {&kRelation, "APERTURAS_CAJON"},
                             {&kRelation, "PARAMETROSECPLUS"},
                             {&kRelation, "SUBCUENTAS_IVA"},
                             {&kRelation, "SWP"},
                             {&kRelation, "FESTIVOS"},
                             {&kRelation, "PARAMETROS_PANEL"},
                             {&kRelation, "PARAR_PROGRAMAS"},
                             {&kRelation, "VERSION"},
                             {&kDomain, "RAZON_SOCIAL_DMN"},
                             {&kIndex, "IDX_ALB_PRO_VEN"},
                             {&kIndex, "IDX_PROVEEDORES_RAZON_SOCIAL"},
                             {&kGenerator, "APERTURAS_CAJON_ID_GEN"}};
    // The same lookup as in the first test but expecting 0, so an object left over in the schema
    // is reported with its kind and name after "sobra".
    for (const Object& o : absent)
        EXPECT_EQ(count(o.kind->sql, {{"N", QString(o.name)}}), 0) << "sobra " << o.kind->kind << " " << o.name;

    // Columns are checked as pairs with their table, because a name alone says too little: RIESGO
    // is looked for in both CLIENTES and PROVEEDORES. A missing table would also give 0, but all
    // the tables named here are required by the first test, so the absence found is that of the
    // column.
    const std::pair<const char*, const char*> columns[] = {{"PARAMETROS", "CODIGO_A_CODIGO_BARRAS"},
                                                           {"ALB_PROV_VENTOS", "NVEN"},
                                                           {"USUARIOS", "FILTRO_REPARACIONES"},
                                                           {"REPARACIONES", "PROCESO_ADMINISTRATIVO"},
                                                           {"RES3000", "NOMBRE"},
                                                           {"PARAMETROS_SELECCION", "ORIGEN"},
                                                           {"TARIFAS_PROVEEDOR", "CODIGO_BARRAS"},
                                                           {"LINEAS_PEDIDOS", "COSTE"},
                                                           {"CLIENTES", "RIESGO"},
                                                           {"PROVEEDORES", "RIESGO"},
                                                           {"MOVIMIENTOS_CAJAS", "SERIE_FACTURA"},
                                                           {"MOVIMIENTOS_CAJAS", "FORMA_PAGO"},
                                                           {"PARAMETROS", "SQL_LISTADO"},
                                                           {"ESTADOS", "SMS_CLIENTE"}};
    for (auto [table, column] : columns)
        EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T "
                        "AND RDB$FIELD_NAME = :C",
                        {{"T", QString(table)}, {"C", QString(column)}}),
                  0)
            << "sobra " << table << "." << column;
    // Step 63 gives every table this column; one already present anywhere
    // would be skipped there, and on the six tables of step 59 it blocks.
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME = 'ULTIMA_MODIFICACION'"), 0);
    // This one is data and not structure: the table ALERTAS itself is required, but the row with
    // ID 47 must not be in it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ALERTAS WHERE ID = 47"), 0);
    // Looks for a trigger named after a table with a T added, such as CLIENTEST for CLIENTES. The
    // TRIM is needed because the system tables pad names with blanks, which would otherwise end up
    // between the name and the T. System tables are left out by RDB$SYSTEM_FLAG = 0.
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$TRIGGERS t JOIN RDB$RELATIONS r "
                    "ON t.RDB$TRIGGER_NAME = TRIM(r.RDB$RELATION_NAME) || 'T' WHERE r.RDB$SYSTEM_FLAG = 0"),
              0);
}

// Having a domain of the right name is not enough: this checks widths, types, nullability,
// defaults and the character set of the database. Changing a domain in the creation script means
// looking at the values here too.
TEST_F(SchemaV1Test, TypesTheUpgradeDependsOn) {
    // The length is taken in characters and not in bytes; in UTF8 a character may need up to four
    // bytes, so RDB$FIELD_LENGTH would give other figures than the declared widths.
    auto length = [&](const char* domain) {
        return count("SELECT RDB$CHARACTER_LENGTH FROM RDB$FIELDS WHERE RDB$FIELD_NAME = :N", {{"N", QString(domain)}});
    };
    // Any width from 128 to 2000 will do for this domain, both ends included, unlike the exact
    // widths in the list that follows.
    EXPECT_GE(length("DESCRIPCION_LARGA_DMN"), 128);
    EXPECT_LE(length("DESCRIPCION_LARGA_DMN"), 2000);
    // Exact widths, so making a domain wider fails just as making it narrower does: FAMILIA_DMN
    // passes at 20 and fails at 19 or 21.
    const std::pair<const char*, int> widths[] = {
        {"NOMBRE_CORTO_DMN", 20},    {"SERIE_DOCUMENTO_DMN", 2}, {"CODIGO_ARTICULO_DMN", 18},
        {"NOMBRE_DMN", 50},          {"FAMILIA_DMN", 20},        {"DESCRIPCION_DMN", 100},
        {"FORMA_PAGO_DMN", 15},      {"USUARIO_DMN", 18},        {"DISTRITO_DMN", 5},
        {"CIUDAD_DMN", 50},          {"PROVINCIA_DMN", 20},      {"DESCRIPCION_DOCUMENTO_DMN", 15},
        {"NOMBRE_DOCUMENTO_DMN", 30}};
    // The domain is added to the message because the failing expression alone would show two
    // numbers without saying which entry they belong to.
    for (auto [domain, width] : widths) EXPECT_EQ(length(domain), width) << domain;
    // Name, type and NOT NULL are asked in a single query, so a wrong type and a missing NOT NULL
    // give the same result, 0 instead of 1.
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$FIELD_NAME = 'ID_DMN' "
                    "AND RDB$FIELD_TYPE = 8 AND RDB$NULL_FLAG = 1"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$FIELD_NAME = 'LOGICO_DMN' AND RDB$FIELD_TYPE = 23"), 1);
    // Only the presence of a default is checked, not its value; a domain without one has NULL in
    // RDB$DEFAULT_SOURCE.
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$FIELD_NAME = 'MONEDA_DMN' "
                    "AND RDB$DEFAULT_SOURCE IS NOT NULL"),
              1);
    // The name comes from a column padded with blanks, so it is trimmed before the comparison with
    // "UTF8".
    EXPECT_EQ(conn().scalar("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE").asString(), "UTF8");

    // The upgrade retypes every RAZON_SOCIAL to VARCHAR(100) in the default set
    // and builds DDL from the table names themselves.
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f "
                    "ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$FIELD_NAME = 'RAZON_SOCIAL' "
                    "AND (f.RDB$CHARACTER_LENGTH > 100 OR f.RDB$FIELD_TYPE <> 37 "
                    "OR COALESCE(f.RDB$CHARACTER_SET_ID, 4) <> 4)"),
              0);
    // Counts the names that break either rule: longer than 30 characters, or with anything other
    // than upper-case letters, digits and underscores. LINEAS_PEDIDOS passes; a name with a blank
    // or a lower-case letter would need quotes in the DDL and is counted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND "
                    "(CHAR_LENGTH(TRIM(RDB$RELATION_NAME)) > 30 OR TRIM(RDB$RELATION_NAME) SIMILAR TO '%[^A-Z0-9_]%')"),
              0);
}

// The inserts name their columns and leave the ID out, so they go in only if the database supplies
// it or does not demand it. The counts at the end tell these two apart for the repair tables.
TEST_F(SchemaV1Test, AcceptsTheRowsTheUpgradeTriggersWriteWithoutKey) {
    const char* inserts[] = {
        "INSERT INTO REPARACIONES_EST (NUMERO, FECHA, PROCESO_INICIAL, PROCESO_FINAL, ESTADO_INICIAL, ESTADO_FINAL) "
        "VALUES (1, CURRENT_TIMESTAMP, -1, 1, 0, 0)",
        "INSERT INTO REPARACIONES_INC (NUMERO, TIPO, FECHA, USUARIO, INCIDENCIA) "
        "VALUES (1, 'P0', CURRENT_TIMESTAMP, CURRENT_USER, 'Cambio Proceso de <vacio> a Resguardo')",
        "INSERT INTO CLIENTES_DIRECCIONES (NOMBRE, CODIGO, CALLE, DISTRITO, CIUDAD, PROVINCIA) "
        "VALUES ('CLIENTE', '00', 'CALLE', '28001', 'MADRID', 'MADRID')",
        "INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('MARCA', 'TV', 'M1')",
        "INSERT INTO FAMILIAS (FAMILA, TPV) VALUES ('FAM', 'FALSE')",
        "INSERT INTO DISTRITOS_POSTALES (DISTRITO, CIUDAD, PROVINCIA) VALUES ('28001', 'MADRID', 'MADRID')",
    };
    // Each statement is run as it stands, with no parameters, as a trigger would write it;
    // CURRENT_USER and CURRENT_TIMESTAMP are filled in by the engine.
    for (const char* sql : inserts) DB_ASSERT_NO_THROW(conn().execute(sql));
    // Two incidents of one user written by one statement (as the warehouse
    // trigger does when an article leaves two warehouses) both stay.
    DB_ASSERT_NO_THROW(conn().execute(
        "INSERT INTO INCIDENCIAS (FECHA, USUARIO, INCIDENCIA, NOTAS) "
        "SELECT CURRENT_TIMESTAMP, CURRENT_USER, 'ELIMINACION ARTICULO', 'x' FROM PROCESOS WHERE ORDEN IN (1, 2)"));
    // The SELECT gives one row for each process whose ORDEN is 1 or 2, so two incidents are
    // expected. They share the moment, the user and the texts, because CURRENT_TIMESTAMP does not
    // change within a statement; a unique key on those columns would refuse the second. The figure
    // also relies on INCIDENCIAS starting empty and on PROCESOS being filled.
    EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS"), 2);
    // The insert gave no ID, so one that is not null was put there by the database. A row accepted
    // with a null ID would make this 0.
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES_EST WHERE ID IS NOT NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES_INC WHERE ID IS NOT NULL"), 1);
}

// Compares, for each role, the number of tables it may insert into with the number of tables there
// are. A table added to the schema without its grants makes the first figure fall short for the
// roles left out.
TEST_F(SchemaV1Test, RolesMayWorkWithTheTables) {
    for (const char* role : {"DIRECTOR", "TECNICO", "ADMINISTRATIVO"}) {
        // DISTINCT is needed because the same right on a table can be recorded more than once, for
        // instance when granted by different users, and the repeats could hide a table without any
        // grant. The insert right is the only one looked at.
        EXPECT_EQ(count("SELECT COUNT(DISTINCT RDB$RELATION_NAME) FROM RDB$USER_PRIVILEGES "
                        "WHERE RDB$USER = :R AND RDB$PRIVILEGE = 'I' AND RDB$OBJECT_TYPE = 0",
                        {{"R", QString(role)}}),
                  count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"))
            << role;
        // Being allowed to write in the tables does not include running procedures, which needs a
        // right of its own. Here the entries are counted without DISTINCT, so exactly one grant
        // per role is expected.
        EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = :R AND RDB$PRIVILEGE = 'X' "
                        "AND RDB$RELATION_NAME = 'GET_NUMERO_DOCUMENTO'",
                        {{"R", QString(role)}}),
                  1)
            << role;
    }
}

}  // namespace

namespace {

// The embedded engine lets anyone who can read the file open it as any user:
// the script leaves the new file to its owner (the engine makes it 0660).
TEST_F(SchemaV1Test, TheScriptMakesTheFileForItsOwnerOnly) {
    // A new file in the temporary folder, apart from the database the fixture has open, so the
    // permissions read are those the script leaves.
    const QString fichero = tempPath("nueva.fdb");
    QProcess p;
    // setProcessEnvironment replaces the whole environment, so it starts as a copy of the current
    // one; with just the two variables the script would lose PATH and the rest.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The build folder is taken to be the parent of the one holding this test program: run from
    // build/tests, the script gets build/tests/.., which leads to build. Moving the program to
    // another depth breaks this.
    env.insert("BRENVO_BUILD_DIR", QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(".."));
    env.insert("BRENVO_ASYNC_WRITES", "1");
    p.setProcessEnvironment(env);
    // BRENVO_SOURCE_DIR has to be set when the tests run. Unset, it reads as empty text and the
    // path becomes /scripts/create-database; a script that cannot be started shows up as a failure
    // of the wait below.
    p.start(qEnvironmentVariable("BRENVO_SOURCE_DIR") + "/scripts/create-database", {fichero});
    // Allows five minutes, as the default wait of 30 seconds may be short for building a whole
    // database. Running out of time stops the test here, before the exit code or the file is
    // looked at.
    ASSERT_TRUE(p.waitForFinished(300000));
    // Checked before the permissions, because a script that failed may leave no file or a
    // half-made one; what it wrote to its error output goes into the message.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QFileDevice::Permissions permisos = QFileInfo(fichero).permissions();
    // testFlags asks for both bits together, so a file its owner can read but not write fails.
    EXPECT_TRUE(permisos.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Here a single bit is enough to fail: the engine's own 0660 leaves the two group bits set,
    // while 0600 gives an empty result and passes.
    EXPECT_FALSE(permisos &
                 (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
}

}  // namespace
