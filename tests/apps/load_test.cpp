// A shop on one database at once: workstations saving repair orders and
// invoices of five lines, and tills selling, each a process of its own
// (started from this binary) with its own connection. Whatever the order
// their saves meet in, each one went in or was refused in Spanish with
// nothing half done: numbers unique and without gaps, every document's
// totals equal to its lines, the stock equal to the moves.

#include "common/parameters.h"
#include "core/utils/regional.h"
#include "core/utils/wiring.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/dm.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"
#include "pos/data_module.h"
#include "pos/settings.h"
#include "pos/support/till_fixture.h"
#include "support/database_fixture.h"
#include "support/money_data.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

constexpr int kOrdenes = 30;   // per workshop workstation: each saved new, then edited twice
constexpr int kFacturas = 12;  // per sales workstation: header and five lines each
constexpr int kTiquets = 15;   // per till: three lines and the payment each
// Processes of each kind: the two tills sell into one day's invoice, so
// tickets begun at once on both must still get numbers of their own.
constexpr int kPorRol = 2;
constexpr double kStock = 100000;
const QStringList kArticulos = {"A", "B", "C"};

// What a worker's message boxes and refusals said, each as one line.
class Anota : public ui::Responder {
public:
    explicit Anota(QStringList& dichos) : dichos_(dichos) {}
    ui::Answer respond(const ui::Message& m) override {
        dichos_ << QString("AVISO %1").arg(m.text).replace('\n', ' ');
        ui::Answer a;
        a.result = m.buttons.isEmpty() ? ui::Result::Ok : m.buttons.front();
        if (m.buttons.contains(ui::Result::Yes)) a.result = ui::Result::Yes;
        if (m.buttons.contains(ui::Result::Ok)) a.result = ui::Result::Ok;
        return a;
    }

private:
    QStringList& dichos_;
};

// One save as a user makes it: "OK <kind>", or its refusal.
void guarda(QStringList& dichos, const QString& tipo, const std::function<void()>& trabajo,
            const std::function<void()>& trasRechazo = {}) {
    try {
        trabajo();
        dichos << "OK " + tipo;
    } catch (const std::exception& e) {
        const auto* b = dynamic_cast<const base::Error*>(&e);
        dichos << QString("NO %1 %2").arg(tipo, b ? b->message() : QString::fromUtf8(e.what())).replace('\n', ' ');
        if (trasRechazo) trasRechazo();
    }
}

void taller(const db::ConnectionParams& p, int puesto, QStringList& dichos) {
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    ParametrosUsuario.Usuario = QString("TALLER%1").arg(puesto);
    ParametrosUsuario.Almacen = "01";
    ParametrosUsuario.SerieReparacion = "RP";
    Parametros.ProcesoPorDefecto = 1;
    Parametros.TipoFacturacion = "F";
    TDM dm;
    dm.DatabaseMAESTROS.open(p);
    dm.ConfiguraDM();
    dm.QRep->setSql("SELECT * FROM REPARACIONES WHERE NUMERO = -1");
    dm.QRep->open();
    dm.TReparaciones->open();
    db::Dataset& R = *dm.TReparaciones;
    auto suelta = [&R] {
        if (R.isEditing()) R.cancel();
    };
    for (int i = 0; i < kOrdenes; ++i) {
        guarda(
            dichos, "ORDEN",
            [&] {
                R.insert();
                R["NOMBRE"].setAsString("CLIENTE");
                R["AVERIA"].setAsString(QString("avería %1.%2").arg(puesto).arg(i));
                R.post();
            },
            suelta);
        // Then every workstation edits the same shared order: its own field,
        // and the notes all of them change.
        auto muestra = [&](int numero) {
            guarda(dichos, "LECTURA", [&] {
                dm.QRep->setSql(QString("SELECT * FROM REPARACIONES WHERE NUMERO = %1").arg(numero));
                dm.QRep->open();
                R.applyMasterChange();
            });
            return R.isActive() && !R.isEmpty() && R["NUMERO"].asInt() == numero;
        };
        // A read refused leaves nothing shown to edit (an edit there would be a new order).
        if (!muestra(1)) continue;
        const QString propio = QString("puesto %1 vez %2").arg(puesto).arg(i);
        guarda(
            dichos, "EDICION",
            [&] {
                R.edit();
                R[puesto == 0 ? "MARCA" : "MODELO"].setAsString(propio);
                R.post();
                dichos << "PROPIO " + propio;
            },
            [&] {
                suelta();
                guarda(dichos, "LECTURA", [&] { R.refresh(); });
            });
        guarda(
            dichos, "EDICION",
            [&] {
                R.edit();
                R["NOTAS"].setAsString(QString("nota del puesto %1, vez %2").arg(puesto).arg(i));
                R.post();
            },
            [&] {
                suelta();
                guarda(dichos, "LECTURA", [&] { R.refresh(); });
            });
        muestra(-1);
    }
}

void ventas(const db::ConnectionParams& p, int puesto, QStringList& dichos) {
    utils::conectaParametros();
    utils::FormatoRegional f;
    f.decimalesMoneda = 2;
    utils::setFormatoRegional(f);
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    ParametrosUsuario.Usuario = QString("VENTAS%1").arg(puesto);
    ParametrosUsuario.SerieVentas = "A";
    ParametrosUsuario.Almacen = "01";
    Parametros.TipoIVAFactura = "1";
    Parametros.FormaDePagoFactura = "CONTADO";
    TDM dm;
    dm.DatabaseMAESTROS.open(p);
    db::Dataset& F = *dm.TFacturas;
    db::Dataset& L = *dm.TLineasFactura;
    F.open();
    L.open();
    auto suelta = [&] {
        if (L.isEditing()) L.cancel();
        if (F.isEditing()) F.cancel();
    };
    for (int i = 0; i < kFacturas; ++i) {
        bool cabecera = false;
        guarda(
            dichos, "FACTURA",
            [&] {
                int numero = -1;
                if (!dm.GetNumeroSerie("FACTURA VENTAS", "A", numero)) throw db::Error("Sin contador de facturas");
                F.append();
                F["SERIE_FACTURA"].setAsString("A");
                F["FACTURA"].setAsInt(numero);
                F["NOMBRE"].setAsString("CLIENTE");
                F["FORMA_PAGO"].setAsString("CONTADO");
                F.post();
                cabecera = true;
            },
            suelta);
        if (!cabecera) continue;
        L.applyMasterChange();
        for (int l = 0; l < 5; ++l)
            guarda(
                dichos, "LINEA",
                [&] {
                    L.append();
                    L["CODIGO_RECAMBIO"].setAsString(kArticulos[(puesto + l) % kArticulos.size()]);
                    L["DESCRIPCION"].setAsString("Línea");
                    L["UNIDADES"].setAsDouble(1 + l);
                    L["PRECIO"].setAsMoney(10);
                    L.post();
                },
                suelta);
    }
}

void caja(const db::ConnectionParams& p, int puesto, QStringList& dichos) {
    test::ajustesDeCaja(QString("CAJA%1").arg(puesto));
    pos::TDM dm;
    dm.DatabaseMAESTROS.open(p);
    dm.CargaIVA();
    dm.AbreDatasets();
    for (int i = 0; i < kTiquets; ++i) {
        guarda(dichos, "NUEVO", [&] { dm.NuevoTiquet(); });
        if (dm.vFacturaTiquet < 0) continue;
        for (int l = 0; l < 3; ++l)
            guarda(
                dichos, "LINEA",
                [&] {
                    dm.TLin.append();
                    dm.TLin["UNIDADES"].setAsDouble(1);
                    dm.TLin["TICKET"].setAsInt(dm.vTicket);
                    dm.TLin["SERIE_FACTURA"].setAsString("01");
                    dm.TLin["FACTURA"].setAsInt(dm.vFacturaTiquet);
                    dm.TLin["CODIGO_RECAMBIO"].setAsString(kArticulos[(puesto + l + 1) % kArticulos.size()]);
                    dm.TLin["DESCRIPCION"].setAsString("Venta");
                    dm.TLin["PRECIO"].setAsMoney(10);
                    dm.TLin.post();
                },
                [&] {
                    if (dm.TLin.isEditing()) dm.TLin.cancel();
                });
        guarda(dichos, "TIQUET", [&] {
            pos::PagoTiquet pago;
            pago.ImporteTotal = pago.ImporteRecibido = dm.qTotales().SumImporteIVA;
            if (!dm.GuardaTiquet(pago)) throw db::Error("El tíquet no se guardó");
        });
    }
}

// Run by the test below in each process: BRENVO_CARGA is "role|database|output|workstation".
TEST(CargaPuesto, DISABLED_Trabaja) {
    const QStringList a = qEnvironmentVariable("BRENVO_CARGA").split('|');
    ASSERT_EQ(a.size(), 4);
    QStringList dichos;
    Anota anota(dichos);
    ui::Messages::setResponder(&anota);
    const db::ConnectionParams p = test::paramsFor(a[1]);
    const int puesto = a[3].toInt();
    try {
        if (a[0] == "taller") taller(p, puesto, dichos);
        else if (a[0] == "ventas") ventas(p, puesto, dichos);
        else caja(p, puesto, dichos);
    } catch (const std::exception& e) {
        dichos << QString("FALLO %1").arg(QString::fromUtf8(e.what())).replace('\n', ' ');
    }
    ui::Messages::setResponder(nullptr);
    QFile f(a[2]);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dichos.join('\n').toUtf8());
}

class Carga : public test::DatabaseTest {};

TEST_F(Carga, WorkstationsAndTillsSavingAtOnceKeepEveryNumberTotalAndMove) {
    db::Connection& c = conn();
    test::ponSerie(c, "A", "Ventas", {"FACTURA VENTAS"}, 1);
    test::ponSerie(c, "01", "Tienda", {"FACTURA VENTAS"}, 1);
    c.execute("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('01', 'Central')");
    test::ponFormasPago(c, {test::kContado});
    test::ponClientes(c, {{"CLIENTE", {}}, {"CLIENTE TPV", {{"RIESGO", 0}, {"DESCUENTO", 0}, {"DPP", 0}}}});
    c.execute(
        "UPDATE OR INSERT INTO CLIENTES_DIRECCIONES (NOMBRE, CODIGO, AGENCIA) VALUES ('CLIENTE TPV', '00', 'SEUR') "
        "MATCHING (NOMBRE, CODIGO)");
    QList<test::ArticuloPrueba> articulos;
    for (const QString& a : kArticulos) articulos.append({a, test::articulo("Artículo " + a, 10), kStock});
    test::ponArticulos(c, articulos);
    c.execute("INSERT INTO ESTADOS (ORDEN, DESCRIPCION, TAG) VALUES (1, 'Pendiente', 1)");
    // The counters that the first saves would otherwise create at once on a
    // new database are made beforehand: making them concurrently is the
    // counters' own business and has its own test.
    for (const char* contador : {"RESGUARDO", "SERIE"})
        c.execute("EXECUTE PROCEDURE GET_NUMERO_DOCUMENTO :N", {{"N", contador}});
    // The order every workshop workstation edits too.
    c.execute("INSERT INTO REPARACIONES (NUMERO, NOMBRE, PROCESO, ESTADO, SERIE) VALUES (1, 'CLIENTE', 1, 1, 'S1')");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Puesto {
        QString rol;
        int numero;
        std::unique_ptr<QProcess> proceso;
        QString salida;
    };
    std::vector<Puesto> puestos;
    for (const char* rol : {"taller", "ventas", "caja"})
        for (int n = 0; n < kPorRol; ++n) puestos.push_back({rol, n, std::make_unique<QProcess>(), {}});
    for (Puesto& p : puestos) {
        p.salida = dir.filePath(QString("%1-%2.txt").arg(p.rol).arg(p.numero));
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("BRENVO_CARGA", QStringList{p.rol, databaseFile(), p.salida, QString::number(p.numero)}.join('|'));
        p.proceso->setProcessEnvironment(e);
        p.proceso->setProcessChannelMode(QProcess::MergedChannels);
        p.proceso->start(QCoreApplication::applicationFilePath(),
                         {"--gtest_also_run_disabled_tests", "--gtest_filter=CargaPuesto.DISABLED_Trabaja"});
    }
    // Nothing English, whoever said it; every save went in or was refused.
    static const QRegularExpression ingles(
        "conflict|concurrent|deadlock|violation|lock |Error (writing|reading)|unsuccessful|attempt|"
        "statement|exception|transaction|database|record|not found|BLOB|invalid|unknown|failed",
        QRegularExpression::CaseInsensitiveOption);
    QHash<QString, int> hechos;
    QStringList rechazos, propios = {"", ""};  // each workshop workstation's last own field that went in
    for (Puesto& p : puestos) {
        SCOPED_TRACE(p.salida.toStdString());
        ASSERT_TRUE(p.proceso->waitForFinished(120000));
        EXPECT_EQ(p.proceso->exitCode(), 0) << p.proceso->readAll().toStdString();
        QFile f(p.salida);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QString& l : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
            EXPECT_FALSE(l.startsWith("FALLO")) << l.toStdString();
            EXPECT_FALSE(l.contains(ingles)) << l.toStdString();
            if (l.startsWith("OK ")) hechos[p.rol + " " + l.mid(3)] += 1;
            if (l.startsWith("NO ")) rechazos << l;
            if (l.startsWith("PROPIO ")) propios[p.numero] = l.mid(7);
        }
    }
    auto n = [&](const QString& sql) { return c.scalar(sql).asInt(); };
    auto numerosSeguidos = [&](const QString& tabla, const QString& numero, const QString& donde) {
        const QString sql =
            QString("SELECT COUNT(*), COUNT(DISTINCT %1), COALESCE(MAX(%1) - MIN(%1) + 1, 0) FROM %2 %3")
                .arg(numero, tabla, donde);
        db::Query q(c, sql);
        q.execute();
        q.next();
        const qint64 filas = q.value(0).asInt();
        EXPECT_EQ(q.value(1).asInt(), filas) << "a number twice: " << sql.toStdString();
        EXPECT_EQ(q.value(2).asInt(), filas) << "a number lost: " << sql.toStdString();
        q.close();
        return filas;
    };
    // Orders: the shared one and one per save that went in.
    EXPECT_EQ(numerosSeguidos("REPARACIONES", "NUMERO", "WHERE NUMERO > 1"), hechos.value("taller ORDEN"));
    EXPECT_EQ(numerosSeguidos("CABECERAS_FACTURAS", "FACTURA", "WHERE SERIE_FACTURA = 'A'"),
              hechos.value("ventas FACTURA"));
    EXPECT_EQ(numerosSeguidos("TIQUETS", "TICKET", ""), hechos.value("caja TIQUET"))
        << rechazos.join('\n').toStdString();
    EXPECT_EQ(n("SELECT COUNT(*) FROM LINEAS_FACTURAS L JOIN CABECERAS_FACTURAS C ON C.SERIE_FACTURA = "
                "L.SERIE_FACTURA AND C.FACTURA = L.FACTURA WHERE C.SERIE_FACTURA = 'A'"),
              hechos.value("ventas LINEA"));
    EXPECT_EQ(n("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE SERIE_FACTURA = '01'"), hechos.value("caja LINEA"));
    // Every document's totals are its lines'.
    EXPECT_EQ(n("SELECT COUNT(*) FROM CABECERAS_FACTURAS C WHERE COALESCE(C.BRUTO, 0) <> (SELECT COALESCE(SUM("
                "L.IMPORTE), 0) FROM LINEAS_FACTURAS L WHERE L.SERIE_FACTURA = C.SERIE_FACTURA AND L.FACTURA = "
                "C.FACTURA)"),
              0);
    // The stock is what was there less every unit sold, and so are the sales.
    for (const QString& a : kArticulos) {
        SCOPED_TRACE(a.toStdString());
        const double vendidas =
            c.scalar("SELECT COALESCE(SUM(UNIDADES), 0) FROM LINEAS_FACTURAS WHERE CODIGO_RECAMBIO = :A", {{"A", a}})
                .asDouble();
        EXPECT_DOUBLE_EQ(
            c.scalar("SELECT STOCK FROM ALMACENES WHERE ALMACEN = '01' AND CODIGO_ARTICULO = :A", {{"A", a}})
                .asDouble(),
            kStock - vendidas);
        EXPECT_DOUBLE_EQ(
            c.scalar("SELECT COALESCE(VENTAS_UNIDADES, 0) FROM ARTICULOS WHERE CODIGO_ARTICULO = :A", {{"A", a}})
                .asDouble(),
            vendidas);
    }
    // The shared order holds one workstation's last notes and each one's
    // own field as its last save of it that went in.
    EXPECT_TRUE(c.scalar("SELECT NOTAS FROM REPARACIONES WHERE NUMERO = 1").asString().startsWith("nota del puesto"));
    EXPECT_EQ(c.scalar("SELECT COALESCE(MARCA, '') || '/' || COALESCE(MODELO, '') FROM REPARACIONES WHERE NUMERO = 1")
                  .asString(),
              propios.join('/'))
        << rechazos.join('\n').toStdString();
}

}  // namespace
