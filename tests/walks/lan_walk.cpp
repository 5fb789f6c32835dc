// Walk: a shop on its LAN. The shop's folder made by scripts/make-home is
// put on the test server with scripts/lan-server; two workstation folders
// and the till's are set up with scripts/lan-workstation. Workstation A
// (this process) types a repair order; workstation B (a process of its
// own: the programs keep globals) refreshes its list and sees it; both edit
// the same field of it, and the second save is refused, kept on screen and
// saved again; the till (a third process) sells an article and A sees the
// day's invoice. The processes wait for each other through files in a
// folder they share, never for a time.

#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <memory>

namespace {

using walk::Paseo;

const char* const kPapel = "BRENVO_WALK_PAPEL";  // empty: workstation A; B; TPV
const char* const kRed = "BRENVO_WALK_RED";      // the folder the processes share

QString Red() { return qEnvironmentVariable(kRed); }

// Runs a script of the source tree with the server's administrator
// password in its environment (never on its command line).
void Script(const QString& script, const QStringList& args) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("ISC_PASSWORD", qEnvironmentVariable("BRENVO_TEST_SERVER_PASSWORD"));
    e.insert("BRENVO_SERVER", qEnvironmentVariable("BRENVO_TEST_SERVER"));
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(qEnvironmentVariable("BRENVO_SOURCE_DIR") + "/scripts/" + script, args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw walk::Fallo(
            QString("scripts/%1 falló: %2").arg(script, QString::fromLocal8Bit(p.readAll())).toStdString());
}

// The password scripts/lan-server gave that user (usuarios-red.txt).
QString Contrasenya(const QString& usuario) {
    QFile f(Red() + "/usuarios-red.txt");
    if (!f.open(QIODevice::ReadOnly)) throw walk::Fallo("no hay usuarios-red.txt");
    bool suyo = false;
    for (const QString& l : QString::fromUtf8(f.readAll()).split('\n')) {
        if (l.startsWith("usuario: ")) suyo = l.mid(9).trimmed() == usuario;
        if (suyo && l.startsWith("contraseña: ")) return l.mid(12).trimmed();
    }
    throw walk::Fallo(QString("%1 no está en usuarios-red.txt").arg(usuario).toStdString());
}

// This process's folder set up as a workstation of the shop, its user the
// administrator's server account, its checks read on the server.
void Puesto(Paseo& p) {
    Script("lan-workstation", {Red() + "/puesto-red.ini", p.carpeta()});
    p.entraComo("ADMINISTRADOR", Contrasenya("ADMINISTRADOR"));
    p.leeDelServidor(qEnvironmentVariable("BRENVO_TEST_SERVER"), Red() + "/servidor/TIENDA.FDB", "SYSDBA",
                     qEnvironmentVariable("BRENVO_TEST_SERVER_PASSWORD"));
}

// What one process tells the others: a file in the shared folder.
void Avisa(const QString& senyal, const QString& texto = {}) {
    QFile f(Red() + "/" + senyal + ".parcial");
    if (!f.open(QIODevice::WriteOnly) || f.write(texto.toUtf8()) < 0 || !f.flush())
        throw walk::Fallo(QString("no se pudo escribir la señal %1").arg(senyal).toStdString());
    f.close();
    if (!QFile::rename(Red() + "/" + senyal + ".parcial", Red() + "/" + senyal))
        throw walk::Fallo(QString("no se pudo dejar la señal %1").arg(senyal).toStdString());
}

// Waits for another process's signal; a process of the walk that failed
// fails the wait at once. Returns what it said.
QString Aguarda(Paseo& p, const QString& senyal, const std::vector<QProcess*>& otros = {}) {
    const QString f = Red() + "/" + senyal;
    p.esperaQue(
        [&] {
            if (QFile::exists(f)) return true;
            for (QProcess* o : otros)
                if (o->state() == QProcess::NotRunning &&
                    (o->exitStatus() != QProcess::NormalExit || o->exitCode() != 0))
                    return true;
            return false;
        },
        "la señal " + senyal, 300000);
    if (!QFile::exists(f))
        throw walk::Fallo(
            QString("un proceso del paseo falló antes de «%1»; su salida está arriba").arg(senyal).toStdString());
    QFile x(f);
    x.open(QIODevice::ReadOnly);
    return QString::fromUtf8(x.readAll());
}

const QString kCliente = "MARTA GIL";

// The repair order's fault, typed over on its "Condiciones" page.
void Averia(Paseo& p, const QString& texto) {
    p.pestanya("Condiciones");
    p.clic(p.campo("Avería"));
    p.reescribe(texto);
}

void PuestoB(Paseo& p) {
    p.paso("El puesto B en la base de la tienda");
    Puesto(p);
    p.arrancaBrenvoFB();
    const QString numero = Aguarda(p, "orden");

    p.paso("El puesto B refresca su lista y ve la orden del puesto A");
    p.espera("TSAT");
    p.tecla(Qt::Key_F5);
    p.igual(walk::Texto(p, "Nombre/Valor Búsqueda"), kCliente, "la orden que se ve");
    p.igual(p.filas("SELECT NUMERO, NOMBRE, AVERIA FROM REPARACIONES"), {numero + "|" + kCliente + "|NO DA IMAGEN"},
            "la orden en la base");
    Avisa("vista");

    p.paso("Los dos puestos editan la avería de la misma orden");
    Aguarda(p, "a-edita");
    p.pulsa("Editar");
    Averia(p, "NOTA B");
    Avisa("b-edita");

    p.paso("La segunda grabación: el cambio del otro puesto se dice y el propio sigue en pantalla");
    Aguarda(p, "a-graba");
    p.responde(ui::MessageKind::Error,
               QString("Otro usuario ha cambiado Avería de la reparación %1 desde que la leyó: Avería ahora es "
                       "«NOTA A» (usted leyó «NO DA IMAGEN»; su cambio: «NOTA B»).\nSu cambio sigue en pantalla: "
                       "guárdelo otra vez para escribirlo encima, o cancélelo para ver lo que guardó el otro usuario.")
                   .arg(numero),
               ui::Result::Ok);
    p.pulsa("Grabar");
    p.igual(walk::Texto(p, "Avería"), "NOTA B", "la avería que sigue en pantalla");
    p.igual(p.valor("SELECT AVERIA FROM REPARACIONES WHERE NUMERO = :N", {numero}), "NOTA A",
            "la avería del puesto A, no pisada");

    p.paso("Grabada otra vez, la avería del puesto B entra");
    p.pulsa("Grabar");
    p.igual(p.valor("SELECT AVERIA FROM REPARACIONES WHERE NUMERO = :N", {numero}), "NOTA B", "la avería grabada");
    Avisa("b-graba");
}

void Tpv(Paseo& p) {
    p.paso("El TPV en la base de la tienda, configurado");
    Puesto(p);
    Aguarda(p, "articulos");
    p.arrancaDravikTPV();
    walk::ConfiguraTpv(p);
    p.espera("pos::TMain");
    p.igual(p.filas("SELECT SERIE_DE_FACTURAS, FORMA_DE_PAGO, CLIENTE_TIQUET, ALMACEN FROM PARAMETROS_TPV"),
            {"01|CONTADO|CLIENTE CONTADO|01"}, "la configuración del TPV");

    p.paso("Venta con tarjeta en el TPV");
    Aguarda(p, "b-graba");
    p.pulsa("Nuevo Tiquet [F5]");
    walk::Toca(p, "AGUA MINERAL");
    p.responde(ui::MessageKind::Input, "Introduzca el Código Postal del Cliente:", ui::Result::Ok, "30510");
    p.pulsa("Tarjeta");
    p.espera("QPrintDialog");
    p.pulsa("Cancelar");
    p.igual(p.filas("SELECT SERIE_FACTURA, NOMBRE, CAST(LIQUIDO AS NUMERIC(9,2)) FROM CABECERAS_FACTURAS"),
            {"01|CLIENTE CONTADO|1.21"}, "la factura del día");
    Avisa("venta");
}

void PuestoA(Paseo& p, std::vector<std::unique_ptr<QProcess>>& hijos) {
    p.paso("La tienda en el servidor, el puesto A en ella");
    QDir().mkpath(Red() + "/servidor");
    Script("lan-server", {p.carpeta(), Red() + "/servidor/TIENDA.FDB"});
    for (const char* f : {"puesto-red.ini", "usuarios-red.txt"}) {
        QFile::remove(Red() + "/" + f);
        p.verifica(QFile::copy(p.fichero(f), Red() + "/" + f), QString("la copia de %1").arg(f));
    }
    Puesto(p);

    // The other workstation and the till, each a process of its own.
    std::vector<QProcess*> otros;
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    for (const char* papel : {"B", "TPV"}) {
        p.gui([&] {
            auto h = std::make_unique<QProcess>();
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(kPapel, papel);
            e.insert(kRed, Red());
            h->setProcessEnvironment(e);
            h->setProcessChannelMode(QProcess::ForwardedChannels);
            h->start(QCoreApplication::applicationFilePath(),
                     {QString("--gtest_filter=%1.%2").arg(t->test_suite_name(), t->name())});
            otros.push_back(h.get());
            hijos.push_back(std::move(h));
        });
    }

    p.paso("Arranque del programa principal en el puesto A");
    p.arrancaBrenvoFB();

    p.paso("La familia, el artículo y el cliente del TPV");
    walk::AltaFamiliaTpv(p);
    p.menu({"Almacén", "Artículos"});
    p.espera("QDialog", "Ficha de Artículo");
    walk::AltaArticuloTpv(p, "AGUA", "AGUA MINERAL", "1,00");
    p.pulsa("Salir");
    walk::AltaCliente(p, "CLIENTE CONTADO", "12345678Z", "YECLA");
    Avisa("articulos");

    p.paso("Aviso tecleado en el puesto A");
    p.espera("TSAT");
    walk::TecleaAviso(
        p, {.cliente = kCliente, .nif = "12345679S", .modelo = "UE55", .averia = "NO DA IMAGEN", .modeloNuevo = true});
    p.responde(ui::MessageKind::Confirmation, "¿Desea crear una ficha para este cliente?", ui::Result::Ok);
    p.pulsa("Grabar");
    const QString numero = p.valor("SELECT NUMERO FROM REPARACIONES WHERE NOMBRE = :C", {kCliente});
    p.verifica(!numero.isEmpty(), "la orden en la base del servidor");
    Avisa("orden", numero);

    p.paso("Los dos puestos editan la avería de la misma orden");
    Aguarda(p, "vista", otros);
    p.pulsa("Editar");
    Avisa("a-edita");
    Aguarda(p, "b-edita", otros);
    Averia(p, "NOTA A");
    p.pulsa("Grabar");
    p.igual(p.valor("SELECT AVERIA FROM REPARACIONES WHERE NUMERO = :N", {numero}), "NOTA A", "la avería del puesto A");
    Avisa("a-graba");

    p.paso("La factura del día del TPV en el programa principal");
    Aguarda(p, "venta", otros);
    walk::FacturaTpv(p, "1,21");

    p.paso("El puesto B y el TPV terminan bien");
    for (QProcess* h : otros) {
        p.esperaQue([h] { return h->state() == QProcess::NotRunning; }, "el fin de " + h->program(), 300000);
        p.verifica(p.gui([h] { return h->exitStatus() == QProcess::NormalExit && h->exitCode() == 0; }),
                   "un proceso del paseo falló; su salida está arriba");
    }
}

TEST(Paseo, red) {
    if (qEnvironmentVariable("BRENVO_TEST_SERVER").isEmpty()) {
        if (!qEnvironmentVariable("BRENVO_TEST_REQUIRE_SERVER").isEmpty()) FAIL() << "falta el servidor de pruebas";
        GTEST_SKIP() << "sin servidor de pruebas (BRENVO_TEST_SERVER)";
    }
    const QString papel = qEnvironmentVariable(kPapel);
    // The other processes of the walk, ended here when it failed before them.
    std::vector<std::unique_ptr<QProcess>> hijos;
    Paseo p("red");
    if (papel.isEmpty()) qputenv(kRed, p.temporal("red").toLocal8Bit()), QDir().mkpath(Red());
    p.recorre([&] {
        if (papel == "B") PuestoB(p);
        else if (papel == "TPV") Tpv(p);
        else PuestoA(p, hijos);
    });
    for (auto& h : hijos)
        if (h->state() != QProcess::NotRunning) {
            h->kill();
            h->waitForFinished();
        }
}

}  // namespace
