/*
 * Prepares what a document-output test needs and takes it down again: a temporary program folder,
 * repair and invoice rows, and a SalidaDocumentos singleton whose services write to log. SetUp
 * starts with the base fixture, because the rows and the services both use its connection. The
 * singleton outlives a single test and its services capture this, so TearDown puts a fresh value
 * in it before the base fixture is taken down. A test prints or mails and then compares log, or
 * clears composeOk to have the mail step answer false.
 */
#include "core/output/support/output_fixture.h"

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

// The iterator yields files alone, so folders come into being through the files in them and an
// empty source folder is not reproduced. Neither path ends in a slash.
void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // With from "/s/F" and src "/s/F/a/b.x", mid leaves "/a/b.x", so the subfolder and the
        // joining slash both carry over to the target.
        const QString dst = to + src.mid(from.size());
        // QFile::copy does not create folders, so the target's own must exist first.
        QDir().mkpath(QFileInfo(dst).absolutePath());
        QFile::copy(src, dst);
    }
}

// Draws the logo in memory, so the company row needs no image file on disk. Drawing text with
// QPainter requires a running GUI application.
QByteArray logoPng() {
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(QColor("#1f4e79"));
    QPainter p(&img);
    p.setPen(Qt::white);
    p.setFont(QFont("DejaVu Sans", 20, QFont::Bold));
    p.drawText(img.rect(), Qt::AlignCenter, "TBV");
    // The painter is still in scope, so it is ended by hand before the image it paints on is
    // encoded.
    p.end();
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

}  // namespace

void OutputTest::SetUp() {
    DatabaseTest::SetUp();
    // A fatal assertion or a skip in the base SetUp returns from that function only. Without this
    // check the code below would go on with a connection that may not exist.
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(home_.isValid());
    qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
    // BRENVO_SOURCE_DIR has to be set in the environment of the test run, as the templates are
    // read from the source tree.
    copyTree(qEnvironmentVariable("BRENVO_SOURCE_DIR") + "/resources/Formatos Impresión",
             home() + "Formatos Impresión");
    insertRows();

    output::SalidaDocumentos& st = output::SalidaDocumentos::instancia();
    // Starts from a default value, so nothing an earlier test left in the singleton reaches this
    // one.
    st = output::SalidaDocumentos();
    output::Servicios& s = st.servicios;
    s.conexion = &conn();
    // Leaves the page count in the entry, so a two-page report logs "pantalla 2 páginas".
    s.vistaPrevia = [this](const report::PreparedReport& r) {
        log << QString("pantalla %1 páginas").arg(r.pageCount());
    };
    s.imprime = [this](const report::PreparedReport& r) { log << QString("impresora %1 páginas").arg(r.pageCount()); };
    s.abreFichero = [this](const QString& f) { log << "abre " + QFileInfo(f).fileName(); };
    // Fills sender, subject and text but neither para nor adjunto, so what enviaCorreo logs for
    // those two was put there by the output code. composeOk is read at the time of the call, so a
    // test may change it after SetUp.
    s.componeCorreo = [this](const QString& codigo, const QString& para, output::DatosCorreo& c) {
        log << QString("compone %1 para %2").arg(codigo, para);
        c.de = "taller@example.com";
        c.asunto = "Su documento";
        c.texto = "Adjuntamos el documento.";
        return composeOk;
    };
    // The attachment is looked up during the call, so the entry says whether it existed at the
    // moment of sending, even if it is removed later.
    s.enviaCorreo = [this](const output::DatosCorreo& c) {
        log << QString("envía a %1 con %2 (%3)")
                   .arg(c.para, QFileInfo(c.adjunto).fileName(), QFileInfo::exists(c.adjunto) ? "existe" : "no existe");
    };
}

void OutputTest::TearDown() {
    output::SalidaDocumentos::instancia() = output::SalidaDocumentos();
    qunsetenv("BRENVO_HOME");
    DatabaseTest::TearDown();
}

// Replaces a template of the same name, since opening with WriteOnly truncates. The failed
// assertion ends this function only, not the test that called it.
void OutputTest::writeTemplate(const QString& relativePath, const QByteArray& xml) {
    const QString path = home() + "Formatos Impresión/" + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
}

void OutputTest::insertRows() {
    db::Transaction t(conn());
    t.start();
    auto exec = [&](const char* sql, const db::Params& p) { db::Query::exec(conn(), sql, p, &t); };
    // Both tables are emptied first, so the single row inserted below is the one a template finds.
    exec("DELETE FROM DATOS_EMPRESA", {});
    exec("DELETE FROM TEXTO_LEGAL", {});
    exec(
        "INSERT INTO DATOS_EMPRESA (EMPRESA, DIRECCION, DISTRITO, POBLACION, PROVINCIA, NIF, TELEFONO1, EMAIL1, WEB, "
        "LOGO) VALUES ('Servicio Técnico Brenvo', 'Calle Mayor 12', '28013', 'Madrid', 'Madrid', 'B12345678', "
        "'910000000', 'taller@example.com', 'www.example.com', :LOGO)",
        {{"LOGO", logoPng()}});
    exec("INSERT INTO TEXTO_LEGAL (TEXTO_RESGUARDO, CONF_FACTURA) VALUES (:R, :F)",
         {{"R", QString("Pasados tres meses desde la fecha de aviso sin retirar el aparato, se entenderá "
                        "abandonado. La garantía de la reparación es de tres meses.")},
          {"F", QString("Inscrita en el Registro Mercantil de Madrid.")}});
    // The address, tax number, phone and email are fixed in the statement, so the three orders
    // share them although their customer names differ.
    const char* rep =
        "INSERT INTO REPARACIONES (NUMERO, F_ENTRADA, F_PREVISTA, NOMBRE, CALLE, DISTRITO, CIUDAD, PROVINCIA, NIF, "
        "TELEFONO1, EMAIL, TIPO_APARATO, MARCA, MODELO, SERIE, ACCESORIOS, AVERIA, OPERARIO, PROCESO, F_LIQUIDO) "
        "VALUES (:N, :FE, :FP, :NOM, 'Avenida del Sol 4, 2º B', '28020', 'Madrid', 'Madrid', '50111222X', "
        "'600111222', 'lucia@example.com', 'Televisor', :MARCA, :MODELO, 'SN-99812', 'Mando a distancia', :AV, "
        "'Jorge', :PROC, :IMP)";
    exec(rep, {{"N", 1523},
               {"FE", QDate(2026, 3, 2)},
               {"FP", QDate(2026, 3, 9)},
               {"NOM", QString("Lucía Fernández")},
               {"MARCA", "Philips"},
               {"MODELO", "55PUS8507"},
               {"AV", QString("No enciende; el piloto parpadea en rojo.")},
               {"PROC", 1},
               {"IMP", db::Decimal{1250000, 4}}});
    exec(rep, {{"N", 1524},
               {"FE", QDate(2026, 3, 3)},
               {"FP", QDate(2026, 3, 10)},
               {"NOM", QString("Pedro Gil")},
               {"MARCA", "Sony"},
               {"MODELO", "KD-50X75"},
               {"AV", QString("Sin sonido.")},
               {"PROC", 4},
               {"IMP", db::Decimal{450000, 4}}});
    exec(rep, {{"N", 1525},
               {"FE", QDate(2026, 3, 4)},
               {"FP", QDate(2026, 3, 11)},
               {"NOM", QString("Lucía Fernández")},
               {"MARCA", "LG"},
               {"MODELO", "OLED48"},
               {"AV", QString("Rayas en pantalla.")},
               {"PROC", 2},
               {"IMP", db::Decimal{899900, 4}}});
    // Some parameters fill two columns: :BRUTO is also the taxable base, :LIQ also the first
    // instalment and :FECHA also its due date. :IVA is the tax amount, while the rate is the fixed
    // 21. Invoice 15 thus has 100 + 21 = 121.
    const char* cab =
        "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, FECHA, NOMBRE, RAZON_SOCIAL, CALLE, DISTRITO, CIUDAD, "
        "PROVINCIA, NIF, FORMA_PAGO, DESCUENTO, DPP, IVA, RE, BRUTO, IMPORTE_DESCUENTO, IMPORTE_DPP, BASE_IMPONIBLE, "
        "CUOTA_IVA, CUOTA_RE, LIQUIDO, VENCIMIENTO1, IMPORTE1) VALUES ('A', :F, :FECHA, :NOM, :RS, :CALLE, :D, :C, :P, "
        ":NIF, 'CONTADO', 0, 0, 21, 0, :BRUTO, 0, 0, :BRUTO, :IVA, 0, :LIQ, :FECHA, :LIQ)";
    exec(cab, {{"F", 15},
               {"FECHA", QDate(2026, 3, 5)},
               {"NOM", QString("Lucía Fernández")},
               {"RS", QString("Lucía Fernández Ruiz")},
               {"CALLE", QString("Avenida del Sol 4, 2º B")},
               {"D", "28020"},
               {"C", "Madrid"},
               {"P", "Madrid"},
               {"NIF", "50111222X"},
               {"BRUTO", 100},
               {"IVA", 21},
               {"LIQ", 121}});
    // Only the name is given and the address fields are empty values, which covers an invoice
    // without customer details. Its amounts are 10 + 2.1 = 12.1.
    exec(cab, {{"F", 16},
               {"FECHA", QDate(2026, 3, 6)},
               {"NOM", QString("Pedro Gil")},
               {"RS", db::Value()},
               {"CALLE", db::Value()},
               {"D", db::Value()},
               {"C", db::Value()},
               {"P", db::Value()},
               {"NIF", db::Value()},
               {"BRUTO", 10},
               {"IVA", 2.1},
               {"LIQ", 12.1}});
    const char* lin =
        "INSERT INTO LINEAS_FACTURAS (SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, "
        "PRECIO, DESCUENTO, IMPORTE) VALUES ('A', :F, :COD, :DESC, :U, :P, 0, :I)";
    // The lines must add up to the gross amount of their invoice: 70 here and 1.5 x 20 = 30 below
    // make the 100 of invoice 15.
    exec(
        lin,
        {{"F", 15}, {"COD", "FUENTE-55"}, {"DESC", QString("Fuente de alimentación")}, {"U", 1}, {"P", 70}, {"I", 70}});
    exec(lin, {{"F", 15}, {"COD", "MO"}, {"DESC", QString("Mano de obra")}, {"U", 1.5}, {"P", 20}, {"I", 30}});
    exec(lin, {{"F", 16}, {"COD", "CABLE"}, {"DESC", QString("Cable HDMI")}, {"U", 1}, {"P", 10}, {"I", 10}});
    // Other transactions see the rows only from here on.
    t.commit();
}

}  // namespace test
