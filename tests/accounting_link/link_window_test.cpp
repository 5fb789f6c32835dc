// The link's settings row, its connection and its window.

#include "accounting_link/link_connection.h"
#include "accounting_link/dbf_model.h"
#include "accounting_link/link_window.h"
#include "common/cripta.h"
#include "common/parameters.h"
#include "common/program_files.h"
#include "common/suite_settings.h"
#include "link_fixture.h"
#include "platform/files/ini_file.h"
#include "platform/ui/support/scripted_messages.h"

#include <QAction>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>

using namespace accounting_link;

namespace {

using test::EnlaceTest;
using K = ui::MessageKind;

int filas(db::Connection& c) { return int(db::Query::scalar(c, "SELECT COUNT(*) FROM PARAMETROSECPLUS").asInt()); }

TEST_F(EnlaceTest, SettingsRowStartsWithTheDefaultsAndKeepsEveryField) {
    ASSERT_EQ(filas(conn()), 0);
    TipoParametrosEnlace p;
    // Loading from the empty table also inserts the row of defaults, which the count below
    // confirms. The account for the surcharge on purchases is the one that starts out blank.
    DB_ASSERT_NO_THROW(p.Carga(conn()));
    EXPECT_EQ(filas(conn()), 1);
    EXPECT_EQ(p.FicheroDiario, "XDiario.dbf");
    EXPECT_EQ(p.FicheroCuentas, "XSubcta.dbf");
    EXPECT_EQ(p.CuentaDPP, "6650000");
    EXPECT_EQ(p.CuentaCaja, "5700000");
    EXPECT_EQ(p.CuentaREVentas, "4750001");
    EXPECT_EQ(p.CuentaRECompras, "");
    for (const QString* s : {&p.pSerFacturaVentas, &p.uSerFacturaVentas, &p.pSerFacturaCompras, &p.uSerFacturaCOmpras})
        EXPECT_EQ(*s, "00");
    for (int n : {p.pFacturaVentas, p.uFacturaVentas, p.pFacturaCompras, p.uFacturaCompras}) EXPECT_EQ(n, 0);
    DB_ASSERT_NO_THROW(p.Carga(conn()));
    EXPECT_EQ(filas(conn()), 1) << "the defaults go in once";

    // Every table field is written, to every row of the table.
    db::Query::exec(conn(), "INSERT INTO PARAMETROSECPLUS (CUENTADPP) VALUES ('1')");
    const TipoParametrosEnlace& q = ParametrosEnlace;  // the fixture's values, all different
    // The table holds two rows with different CUENTADPP values at this point. A single distinct
    // value afterwards shows that both rows were written.
    DB_ASSERT_NO_THROW(q.Guarda(conn()));
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT COUNT(DISTINCT CUENTADPP) FROM PARAMETROSECPLUS").asInt(), 1);
    TipoParametrosEnlace r;
    DB_ASSERT_NO_THROW(r.Carga(conn()));
    // Goes through the link's own column list, so a text or integer setting added there is
    // compared without touching this test. It still needs a value in the fixture that differs from
    // its default, or a lost field would go unnoticed.
    for (const auto& col : TipoParametrosEnlace::Columnas())
        std::visit(
            [&](auto m) {
                // The members are of several types; those that are neither QString nor int are
                // passed over here.
                if constexpr (std::is_same_v<decltype(m), QString TipoParametrosEnlace::*> ||
                              std::is_same_v<decltype(m), int TipoParametrosEnlace::*>) {
                    EXPECT_EQ(r.*m, q.*m) << col.campo;
                }
            },
            col.miembro);
}

TEST(ParametrosConexionEnlace, AdministratorOverTheServerPort) {
    TipoParametrosEnlace p;
    p.Servidor = "10.0.0.5";
    p.Database = "/datos/BRENVO.FDB";
    p.SysdbaPassword = "clave";
    auto c = ParametrosConexionEnlace(p);
    // A server given without a port gets 3050, one written with "/3051" keeps its own, and an
    // empty server leaves the bare file path.
    EXPECT_EQ(c.connectionString(), "10.0.0.5/3050:/datos/BRENVO.FDB");
    EXPECT_EQ(c.user, "sysdba");
    EXPECT_EQ(c.password, "clave");
    EXPECT_EQ(c.charset, "UTF8");
    p.Servidor = "10.0.0.5/3051";
    EXPECT_EQ(ParametrosConexionEnlace(p).connectionString(), "10.0.0.5/3051:/datos/BRENVO.FDB");
    p.Servidor.clear();
    EXPECT_EQ(ParametrosConexionEnlace(p).connectionString(), "/datos/BRENVO.FDB") << "embedded";
}

TEST_F(EnlaceTest, ConnectsWithTheSettingsFileThenTheFallbackPassword) {
    const db::ConnectionParams real = params();
    // Writes the connection file with both passwords. ADMINP is passed as it should stand in the
    // file, so a caller can store text that does not decipher, while the reserve password is
    // enciphered here.
    const auto escribe = [&](const QString& adminp, const QString& reserva) {
        files::IniFile ini(FicheroConexion());
        // An empty server has to stay empty: adding the port would turn the embedded connection
        // into one to a server.
        ini.setValue(kSeccionDatabase, "SERVIDOR",
                     real.server.isEmpty() ? QString() : real.server + "/" + QString::number(real.port));
        ini.setValue(kSeccionDatabase, "FICHERO", real.database);
        ini.setValue(kSeccionDatabase, "ADMINP", adminp);
        ini.setValue(kSeccionSeguridad, "ADMINRESERVA", Cripta(reserva, true));
        ini.save();
    };
    // The embedded set-up may have no password, and the checks below need one that is not empty to
    // tell a deciphered value from a failed one.
    const QString clave = real.password.isEmpty() ? QString("masterkey") : real.password;

    // The reserve password is wrong in this round, so on a server the connection can only come
    // from ADMINP. The next round swaps the roles.
    escribe(Cripta(clave, true), "otra");
    TipoParametrosEnlace p;
    p.CargaDatosDatabase();
    EXPECT_EQ(p.Database, real.database);
    EXPECT_EQ(p.SysdbaPassword, clave);
    DB_ASSERT_NO_THROW(EXPECT_TRUE(ConectaEnlace(p)->isOpen()));

    // ADMINP that cannot be deciphered: no password, then the fallback one.
    escribe("ZZ", clave);
    p.CargaDatosDatabase();
    EXPECT_EQ(p.SysdbaPassword, "");
    DB_ASSERT_NO_THROW(EXPECT_TRUE(ConectaEnlace(p)->isOpen()));

    if (test::useServer()) {  // the embedded engine takes any password
        // Both passwords are wrong, so once the reserve one has failed too the error must reach
        // the caller.
        escribe(Cripta("mala", true), "peor");
        p.CargaDatosDatabase();
        EXPECT_THROW(ConectaEnlace(p), db::Error);
    }
}

class VentanaEnlaceTest : public EnlaceTest {
protected:
    // The fixture's settings stored as the row the window loads.
    void guardaAjustes() {
        TipoParametrosEnlace fijados = ParametrosEnlace;
        TipoParametrosEnlace p;
        // Loading first puts the row into the empty table, and saving then replaces its defaults.
        // It loads into a separate object, so the fixture's settings are not overwritten on the
        // way.
        p.Carga(conn());
        fijados.Guarda(conn());
    }
    // The window gets a connection from newConnection() rather than the conn() through which the
    // tests read its results back.
    std::unique_ptr<TFMain> ventana() { return std::make_unique<TFMain>(newConnection()); }
};

TEST_F(VentanaEnlaceTest, FirstStartShowsTheDefaults) {
    test::ScriptedMessages msgs;
    auto w = ventana();
    EXPECT_EQ(w->windowTitle(), "Enlace Taliora - ContaPlus");
    // Nothing was stored beforehand, so the window's own load has to create the defaults. Numbers
    // appear as "0" and the series as "00".
    const std::pair<QLineEdit*, const char*> esperado[] = {
        {w->eXDiario, "XDiario.dbf"}, {w->eXSubCta, "XSubcta.dbf"}, {w->eCuentaDPP, "6650000"},
        {w->eCuentaCAJA, "5700000"},  {w->eCuentaRE, "4750001"},    {w->eCuentaREC, ""},
        {w->epSerFactura, "00"},      {w->epFactura, "0"},          {w->euSerFactura, "00"},
        {w->euFactura, "0"},          {w->epSerFCompra, "00"},      {w->epFCompra, "0"},
        {w->euSerFCompra, "00"},      {w->euFCompra, "0"},
    };
    for (const auto& [e, texto] : esperado) EXPECT_EQ(e->text(), texto) << e->objectName().toStdString();
    EXPECT_EQ(w->acAbrir->toolTip(), "Abrir XDiario");
    EXPECT_EQ(w->acGenerar->toolTip(), "Generar XDiario");
    EXPECT_EQ(w->acConfigurar->toolTip(), "Guardar Configuración");
    EXPECT_EQ(w->acSalir->toolTip(), "Cerrar aplicación");
    EXPECT_FALSE(w->acSalir->isEnabled());
    EXPECT_EQ(msgs.count(), 0);
}

TEST_F(VentanaEnlaceTest, ControlsGoIntoTheRowOnConfigureAndOnClose) {
    DB_ASSERT_NO_THROW(guardaAjustes());
    test::ScriptedMessages msgs;
    auto w = ventana();
    EXPECT_EQ(w->eXDiario->text(), diario);
    EXPECT_EQ(w->euFactura->text(), "10");

    // Letters in a number edit keep the number the record had.
    w->epFactura->setText("cinco");
    w->euFactura->setText(" 12 ");
    w->LeeControles();
    EXPECT_EQ(ParametrosEnlace.pFacturaVentas, 5);
    EXPECT_EQ(ParametrosEnlace.uFacturaVentas, 12);

    w->eCuentaCAJA->setText("5700009");
    w->acConfigurar->trigger();
    TipoParametrosEnlace r;
    r.Carga(conn());
    EXPECT_EQ(r.CuentaCaja, "5700009");

    // Configurar is not triggered after these two changes, so finding them in the row shows that
    // closing saves by itself.
    w->epSerFCompra->setText("02");
    w->euFCompra->setText("77");
    w->close();
    r.Carga(conn());
    EXPECT_EQ(r.pSerFacturaCompras, "02");
    EXPECT_EQ(r.uFacturaCompras, 77);
    EXPECT_EQ(msgs.count(), 0);
}

// "Generar" with an invoice without account says which and writes nothing.
TEST_F(VentanaEnlaceTest, GenerateRefusesAnEntryWithoutAccount) {
    DB_ASSERT_NO_THROW(guardaAjustes());
    // This is the last sale in the range, so the invoices before it are in order. The byte
    // comparison below thus shows that no part of the export reaches the journal before the
    // accounts have been checked.
    exec("UPDATE CABECERAS_FACTURAS SET CODIGO_CONTABLE = NULL WHERE SERIE_FACTURA = '02' AND FACTURA = 10");
    const QByteArray diarioAntes = test::fileBytes(diario);
    test::ScriptedMessages msgs;
    msgs.reply(ui::Result::Ok);
    auto w = ventana();
    w->acGenerar->trigger();
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.messages().first().kind, ui::MessageKind::Error);
    EXPECT_TRUE(msgs.texts().first().contains(QStringLiteral("Factura 02-10: falta la cuenta del cliente")))
        << msgs.texts().first().toStdString();
    EXPECT_EQ(test::fileBytes(diario), diarioAntes);
    // The action must be usable again after a refusal, so the user can correct the invoice and
    // retry.
    EXPECT_TRUE(w->acGenerar->isEnabled());
}

TEST_F(VentanaEnlaceTest, GenerateFillsBothFilesAndShowsThem) {
    DB_ASSERT_NO_THROW(guardaAjustes());
    test::ScriptedMessages msgs;
    auto w = ventana();
    w->acGenerar->trigger();
    EXPECT_EQ(msgs.count(), 0) << msgs.texts().join("\n").toStdString();
    // The five sales in the range give 5 + 4 + 3 + 2 + 4 lines (01-5 paid, 01-6 with discount,
    // 01-8, 02-9 without VAT, 02-10 with surcharge) and the two purchases 5 + 4, which makes 27.
    // One entry per invoice gives the seven entries reported below.
    EXPECT_EQ(w->modeloDiario()->rowCount(), 27);
    EXPECT_EQ(w->modeloSubcuentas()->rowCount(), 4);
    EXPECT_EQ(w->modeloDiario()->headerData(0, Qt::Horizontal).toString(), "ASIEN");
    EXPECT_EQ(w->modeloDiario()->index(0, 1).data().toString(), "05/03/2024");
    EXPECT_EQ(w->pb1->value(), 5);
    EXPECT_EQ(w->pb1->maximum(), 5);
    EXPECT_EQ(w->pb2->value(), 2);
    EXPECT_EQ(w->statusBar()->currentMessage(), "Generados los asientos 1 a 7");
    EXPECT_EQ(test::readDbf(diario).records.size(), 27);

    // The second run goes on numbering at 8 but replaces the contents of the file, as its first
    // record is now entry 8. The earlier row with entry 99 did not affect the first run either,
    // which began at 1.
    w->acGenerar->trigger();
    EXPECT_EQ(w->statusBar()->currentMessage(), "Generados los asientos 8 a 14");
    EXPECT_EQ(test::readDbf(diario).value(0, "ASIEN").toInt(), 8);
    EXPECT_TRUE(w->acGenerar->isEnabled());
}

TEST_F(VentanaEnlaceTest, MissingFilesAreReported) {
    DB_ASSERT_NO_THROW(guardaAjustes());
    test::ScriptedMessages msgs;
    auto w = ventana();
    // Removed once the window exists, so the message expected next comes from Abrir and not from
    // the start.
    QFile::remove(subcuentas);
    msgs.expect(K::Error, "No se encuentra el fichero " + subcuentas, ui::Result::Ok);
    w->acAbrir->trigger();
    // The one row is the old entry the fixture's file comes with.
    EXPECT_EQ(w->modeloDiario()->rowCount(), 1) << "the journal is shown all the same";
    EXPECT_EQ(w->modeloSubcuentas()->rowCount(), 0);

    // The path is changed in the edit without Configurar, and Generar must still use it. With the
    // journal missing it stops before creating the other file, and the entry counter stays at 0.
    w->eXDiario->setText(env.programDir() + "/Otro.dbf");
    msgs.expect(K::Error, "No se encuentra el fichero XDiario", ui::Result::Ok);
    w->acGenerar->trigger();
    EXPECT_EQ(msgs.pending(), 0);
    EXPECT_FALSE(QFile::exists(subcuentas)) << "nothing is written";
    EXPECT_EQ(w->exportacion().asiento(), 0);
}

TEST_F(VentanaEnlaceTest, MissingJournalFolderIsReportedAtStart) {
    // Has to be changed before guardaAjustes, since the window takes the path from the stored row.
    // The message is queued before the window is built because it appears during construction.
    ParametrosEnlace.FicheroDiario = env.programDir() + "/ContaPlus/Empresa01/XDiario.dbf";
    DB_ASSERT_NO_THROW(guardaAjustes());
    test::ScriptedMessages msgs;
    msgs.expect(K::Error, "No se encuentra la carpeta " + env.programDir() + "/ContaPlus/Empresa01", ui::Result::Ok);
    auto w = ventana();
    EXPECT_EQ(msgs.pending(), 0);
}

}  // namespace
