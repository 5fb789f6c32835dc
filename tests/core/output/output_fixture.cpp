/*
 * Sets up the world the output tests run in: a temporary home with a copy of the shipped
 * templates, a small database, and a singleton whose services record what they are asked to do.
 * SetUp works from the base fixture outwards: database, home folder, templates, tables, then
 * services, each step using the ones before. The services capture the fixture and write to its
 * `log`, so TearDown replaces the singleton before the fixture goes away. The sample rows are
 * chosen so that the tests can check sums, groups and restrictions by hand.
 */
#include "output_fixture.h"

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace test {

namespace {

void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // Cuts the source root off the path and keeps the slash after it, so `from` must not end
        // in one: root/a/b.fr3 becomes to + "/a/b.fr3". Only files are walked, so each one's
        // folder is made first and empty folders are not copied.
        const QString dst = to + src.mid(from.size());
        QDir().mkpath(QFileInfo(dst).absolutePath());
        QFile::copy(src, dst);
    }
}

// Draws the company logo in memory, so the tests need no image file and the BLOB column gets real
// PNG data.
QByteArray logoPng()
{
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(QColor("#1f4e79"));
    QPainter p(&img);
    p.setPen(Qt::white);
    p.setFont(QFont("DejaVu Sans", 20, QFont::Bold));
    p.drawText(img.rect(), Qt::AlignCenter, "TBV");
    // The painter must let go of the image before it is saved.
    p.end();
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

}  // namespace

void OutputTest::SetUp()
{
    DatabaseTest::SetUp();
    // A failed or skipped base SetUp returns here as usual, and without its connection the steps
    // below could not run.
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(home_.isValid());
    // Set before any output code runs, so that every path it builds falls inside the temporary
    // folder.
    qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
    copyTree(qEnvironmentVariable("BRENVO_SOURCE_DIR") + "/resources/Formatos Impresión",
             home() + "Formatos Impresión");
    createTables();

    salida::SalidaDocumentos& st = salida::SalidaDocumentos::instancia();
    // A fresh object drops the names, switches and services that an earlier test left in the
    // singleton.
    st = salida::SalidaDocumentos();
    salida::Servicios& s = st.servicios;
    s.conexion = &conn();
    s.vistaPrevia = [this](const report::PreparedReport& r) { log << QString("pantalla %1 páginas").arg(r.pageCount()); };
    s.imprime = [this](const report::PreparedReport& r) { log << QString("impresora %1 páginas").arg(r.pageCount()); };
    s.abreFichero = [this](const QString& f) { log << "abre " + QFileInfo(f).fileName(); };
    // Acts the compose window: it fills in sender, subject and text and answers with `composeOk`,
    // which a test sets to false to play a cancelled window. It leaves the recipient alone, so the
    // address logged on sending is the one the caller put in.
    s.componeCorreo = [this](const QString& codigo, const QString& para, salida::DatosCorreo& c) {
        log << QString("compone %1 para %2").arg(codigo, para);
        c.de = "taller@example.com";
        c.asunto = "Su documento";
        c.texto = "Adjuntamos el documento.";
        return composeOk;
    };
    // The attachment is looked up at the moment of sending, so the log shows whether the PDF was
    // written before the mail.
    s.enviaCorreo = [this](const salida::DatosCorreo& c) {
        log << QString("envía a %1 con %2 (%3)")
                   .arg(c.para, QFileInfo(c.adjunto).fileName(), QFileInfo::exists(c.adjunto) ? "existe" : "no existe");
    };
}

void OutputTest::TearDown()
{
    // The services hold a pointer to this fixture, so they must be gone before it is destroyed.
    salida::SalidaDocumentos::instancia() = salida::SalidaDocumentos();
    qunsetenv("BRENVO_HOME");
    DatabaseTest::TearDown();
}

// Adds or replaces a template in the temporary copy; the path is relative to the templates folder
// and uses forward slashes. The ASSERT leaves only this function, so the calling test goes on
// after a failure.
void OutputTest::writeTemplate(const QString& relativePath, const QByteArray& xml)
{
    const QString path = home() + "Formatos Impresión/" + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
}

void OutputTest::createTables()
{
    // The inserts below give no column names, so the order of the columns here is part of their
    // meaning: a column moved or added has to be followed in each VALUES list.
    const char* ddl[] = {
        "CREATE TABLE DATOS_EMPRESA (EMPRESA VARCHAR(50), DIRECCION VARCHAR(100), DIRECCION2 VARCHAR(100), "
        "DISTRITO VARCHAR(5), POBLACION VARCHAR(50), PROVINCIA VARCHAR(20), NIF VARCHAR(12), TELEFONO1 VARCHAR(15), "
        "EMAIL1 VARCHAR(100), WEB VARCHAR(100), LOGO BLOB SUB_TYPE BINARY)",
        "CREATE TABLE TEXTO_LEGAL (TEXTO_RESGUARDO BLOB SUB_TYPE TEXT, CONF_FACTURA BLOB SUB_TYPE TEXT)",
        "CREATE TABLE REPARACIONES (NUMERO INTEGER NOT NULL PRIMARY KEY, F_ENTRADA DATE, F_PREVISTA DATE, "
        "NOMBRE VARCHAR(50), CALLE VARCHAR(100), DISTRITO VARCHAR(5), CIUDAD VARCHAR(50), PROVINCIA VARCHAR(20), "
        "NIF VARCHAR(12), TELEFONO1 VARCHAR(15), TELEFONO2 VARCHAR(15), EMAIL VARCHAR(100), TIPO_APARATO VARCHAR(15), "
        "MARCA VARCHAR(15), MODELO VARCHAR(18), SERIE VARCHAR(30), ACCESORIOS VARCHAR(30), EMPRESA_GARANTIA VARCHAR(50), "
        "NUMERO_GARANTIA VARCHAR(25), AVERIA BLOB SUB_TYPE TEXT, OPERARIO VARCHAR(30), PROCESO SMALLINT, "
        "F_LIQUIDO NUMERIC(18,4))",
        "CREATE TABLE CABECERAS_FACTURAS (SERIE_FACTURA VARCHAR(2) NOT NULL, FACTURA INTEGER NOT NULL, FECHA DATE, "
        "NOMBRE VARCHAR(50), RAZON_SOCIAL VARCHAR(100), CALLE VARCHAR(100), DISTRITO VARCHAR(5), CIUDAD VARCHAR(50), "
        "PROVINCIA VARCHAR(20), NIF VARCHAR(12), FORMA_PAGO VARCHAR(15), DESCUENTO NUMERIC(9,2), DPP NUMERIC(9,2), "
        "IVA NUMERIC(9,2), RE NUMERIC(9,2), BRUTO NUMERIC(18,4), IMPORTE_DESCUENTO NUMERIC(18,4), "
        "IMPORTE_DPP NUMERIC(18,4), BASE_IMPONIBLE NUMERIC(18,4), CUOTA_IVA NUMERIC(18,4), CUOTA_RE NUMERIC(18,4), "
        "LIQUIDO NUMERIC(18,4), VENCIMIENTO1 DATE, IMPORTE1 NUMERIC(18,4), VENCIMIENTO2 DATE, IMPORTE2 NUMERIC(18,4), "
        "VENCIMIENTO3 DATE, IMPORTE3 NUMERIC(18,4), PRIMARY KEY (SERIE_FACTURA, FACTURA))",
        "CREATE TABLE LINEAS_FACTURAS (ID INTEGER NOT NULL PRIMARY KEY, SERIE_FACTURA VARCHAR(2), FACTURA INTEGER, "
        "CODIGO_RECAMBIO VARCHAR(18), DESCRIPCION VARCHAR(50), UNIDADES NUMERIC(18,3), PRECIO NUMERIC(18,4), "
        "DESCUENTO NUMERIC(9,2), IMPORTE NUMERIC(18,4))",
    };
    // The tables are created before the transaction starts, because Firebird lets rows into a new
    // table only once its creation is committed.
    for (const char* s : ddl) conn().execute(s);

    db::Transaction t(conn());
    t.start();
    // Passes the one transaction to each insert, so the sample rows become visible together at the
    // commit.
    auto exec = [&](const char* sql, const db::Params& p) { db::Query::exec(conn(), sql, p, &t); };
    exec("INSERT INTO DATOS_EMPRESA VALUES ('Servicio Técnico Brenvo', 'Calle Mayor 12', NULL, '28013', 'Madrid', "
         "'Madrid', 'B12345678', '910000000', 'taller@example.com', 'www.example.com', :LOGO)",
         {{"LOGO", logoPng()}});
    exec("INSERT INTO TEXTO_LEGAL VALUES (:R, :F)",
         {{"R", QString("Pasados tres meses desde la fecha de aviso sin retirar el aparato, se entenderá "
                        "abandonado. La garantía de la reparación es de tres meses.")},
          {"F", QString("Inscrita en el Registro Mercantil de Madrid.")}});
    // Shared by the three repairs; only the marked values differ. Address, phone and serial number
    // are therefore the same for both customers, and a test that tells them apart has to use the
    // name.
    const char* rep =
        "INSERT INTO REPARACIONES VALUES (:N, :FE, :FP, :NOM, 'Avenida del Sol 4, 2º B', '28020', 'Madrid', "
        "'Madrid', '50111222X', '600111222', NULL, 'lucia@example.com', 'Televisor', :MARCA, :MODELO, 'SN-99812', "
        "'Mando a distancia', NULL, NULL, :AV, 'Jorge', :PROC, :IMP)";
    // 1250000 with 4 decimals is 125.00, matching the scale of F_LIQUIDO. This repair and 1525
    // share a customer, which gives the listing a group of two.
    exec(rep, {{"N", 1523}, {"FE", QDate(2026, 3, 2)}, {"FP", QDate(2026, 3, 9)}, {"NOM", QString("Lucía Fernández")},
               {"MARCA", "Philips"}, {"MODELO", "55PUS8507"},
               {"AV", QString("No enciende; el piloto parpadea en rojo.")}, {"PROC", 1}, {"IMP", db::Decimal{1250000, 4}}});
    exec(rep, {{"N", 1524}, {"FE", QDate(2026, 3, 3)}, {"FP", QDate(2026, 3, 10)}, {"NOM", QString("Pedro Gil")},
               {"MARCA", "Sony"}, {"MODELO", "KD-50X75"}, {"AV", QString("Sin sonido.")}, {"PROC", 4},
               {"IMP", db::Decimal{450000, 4}}});
    exec(rep, {{"N", 1525}, {"FE", QDate(2026, 3, 4)}, {"FP", QDate(2026, 3, 11)}, {"NOM", QString("Lucía Fernández")},
               {"MARCA", "LG"}, {"MODELO", "OLED48"}, {"AV", QString("Rayas en pantalla.")}, {"PROC", 2},
               {"IMP", db::Decimal{899900, 4}}});
    exec("INSERT INTO CABECERAS_FACTURAS VALUES ('A', 15, '2026-03-05', 'Lucía Fernández', 'Lucía Fernández Ruiz', "
         "'Avenida del Sol 4, 2º B', '28020', 'Madrid', 'Madrid', '50111222X', 'CONTADO', 0, 0, 21, 0, 100, 0, 0, 100, "
         "21, 0, 121, '2026-03-05', 121, NULL, NULL, NULL, NULL)",
         {});
    // A second invoice in the same series, there to be filtered out. Its many nulls also leave the
    // customer's address empty.
    exec("INSERT INTO CABECERAS_FACTURAS VALUES ('A', 16, '2026-03-06', 'Pedro Gil', NULL, NULL, NULL, NULL, NULL, "
         "NULL, 'CONTADO', 0, 0, 21, 0, 10, 0, 0, 10, 2.1, 0, 12.1, NULL, NULL, NULL, NULL, NULL, NULL)",
         {});
    exec("INSERT INTO LINEAS_FACTURAS VALUES (1, 'A', 15, 'FUENTE-55', 'Fuente de alimentación', 1, 70, 0, 70)", {});
    exec("INSERT INTO LINEAS_FACTURAS VALUES (2, 'A', 15, 'MO', 'Mano de obra', 1.5, 20, 0, 30)", {});
    exec("INSERT INTO LINEAS_FACTURAS VALUES (3, 'A', 16, 'CABLE', 'Cable HDMI', 1, 10, 0, 10)", {});
    t.commit();
}

}  // namespace test
