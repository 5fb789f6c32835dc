// Walk: the backup program (Custorel). A backup of the program folder's
// database into a folder of copies, that copy restored into another file
// and read back there, and the daily schedule put in the user's crontab (a
// crontab of the walk's own on PATH). The next day a second copy is made
// and restored beside the first, and the schedule is found in place.
// The converter (Loravan): a small Paradox set made by the walk goes into
// the program's database; the next day the set has one more row.

#include "walks/steps.h"
#include "walks/support/walk.h"

#include "platform/paradox/support/paradox_writer.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStatusBar>

namespace {

using walk::Paseo;

// The user tables of a database, read by a connection of the walk's own.
QString Tablas(Paseo& p, const QString& fichero) {
    return p.gui([&] {
        db::ConnectionParams c;
        c.database = fichero;
        db::Connection con(c);
        con.open();
        db::Query q(con, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
        q.execute();
        const QString n = q.next() ? q.value(0).asString() : QString();
        q.close();
        con.close();
        return n;
    });
}

// What the status line of the active window says.
QString EstadoCopia(Paseo& p) {
    return p.gui([&] {
        QStringList t;
        if (auto* b = p.activa() ? p.activa()->findChild<QStatusBar*>() : nullptr)
            for (QLabel* l : b->findChildren<QLabel*>()) t << l->text();
        return t.join(" ");
    });
}

TEST(Paseo, copias) {
    Paseo p("copias");
    // The user's crontab: a table in the walk's folder, through a crontab of its own first on PATH.
    const QString bin = p.temporal("bin");
    QDir().mkpath(bin);
    {
        QFile f(bin + "/crontab");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "#!/bin/sh\nf=\"$HOME/crontab.txt\"\ncase \"$1\" in\n"
            "-l) [ -f \"$f\" ] || { echo \"no crontab for paseo\" >&2; exit 1; }; cat \"$f\" ;;\n"
            "-) cat > \"$f\" ;;\n*) exit 2 ;;\nesac\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", (bin + ":").toLocal8Bit() + qgetenv("PATH"));
    const QString tabla = qEnvironmentVariable("HOME") + "/crontab.txt";

    p.recorre([&] {
        const int d = p.dia();
        const QString copias = p.temporal("copias");
        QDir().mkpath(copias);

        p.paso("Arranque de las copias de seguridad");
        p.arrancaCustorel();

        p.paso("La copia de la base de datos del programa");
        p.escribe("Fichero Base de Datos", p.fichero("BRENVO.FDB"));
        p.escribe("Directorio Copias", copias);
        // A backup works from the saved settings: what is typed is saved first.
        p.pulsa("Guardar Configuración");
        p.pulsa("Efectuar backup");
        p.esperaQue([&] { return EstadoCopia(p).contains("Copia de Seguridad Finalizada con Exito"); },
                    "termina la copia: " + EstadoCopia(p), 120000);
        const QStringList hechas = QDir(copias).entryList({"*.fbk", "*.FBK"}, QDir::Files, QDir::Time);
        p.igual(QString::number(hechas.size()), QString::number(d), "una copia cada día: " + hechas.join(", "));

        p.paso("La copia restaurada en otro fichero");
        const QString otra = p.temporal(QString("restaurada-%1.fdb").arg(d));
        p.escribe("Fichero Base de Datos", otra);
        // Asked before the file becomes the backups' database: declined, the
        // restore still goes into it and the backups stay on the programs' one.
        p.responde(ui::MessageKind::Confirmation,
                   "Las copias de seguridad, también las programadas, se harán a partir de ahora de " + otra +
                       " y no de la base de datos de los programas (" + p.fichero("BRENVO.FDB") +
                       ", en BrenvoFB.INI). ¿Desea guardar la configuración así?",
                   ui::Result::No);
        p.responde(ui::MessageKind::Confirmation, "¿Desea restaurar la copia de seguridad?", ui::Result::Yes);
        // The embedded engine takes any password.
        p.responde(ui::MessageKind::Password, "Password:", ui::Result::Ok, "x");
        p.responde(ui::MessageKind::Notice, "Restauraciuón Finalizada", ui::Result::Ok);
        p.pulsa("Restaurar Copia");
        p.espera("QFileDialog");
        p.teclea(copias + "/" + hechas.value(0));
        p.tecla(Qt::Key_Return);
        p.esperaQue([&] { return p.mensajes().contains("Restauraciuón Finalizada"); }, "termina la restauración",
                    120000);
        p.igual(Tablas(p, otra), Tablas(p, p.fichero("BRENVO.FDB")), "las tablas de la base restaurada");

        p.paso("La copia diaria programada");
        // The backups are of the programs' database again: its file back in the field.
        p.espera("backup::TFCustorel");
        p.escribe("Fichero Base de Datos", p.fichero("BRENVO.FDB"));
        QAbstractButton* programar = p.gui([&] {
            for (QAbstractButton* b : p.activa()->findChildren<QAbstractButton*>())
                if (b->text().trimmed() == "Activar programación") return b;
            return static_cast<QAbstractButton*>(nullptr);
        });
        p.verifica(programar, "el botón de la programación");
        // The button shows the task in the table: pressed the first day, found pressed the next.
        if (d == 1) p.clic(programar);
        p.verifica(p.gui([&] { return programar->isChecked(); }), "la programación activa");
        QFile f(tabla);
        p.verifica(f.open(QIODevice::ReadOnly), "la tabla de crontab del usuario");
        const QString lineas = QString::fromLocal8Bit(f.readAll());
        p.contiene(lineas, {"Custorel", "AUTO"}, "la tarea diaria en crontab");
        p.igual(QString::number(lineas.count("Custorel")), "1", "una sola tarea diaria");
        p.pulsa("Salir");
    });
}

}  // namespace

namespace {

// A file or folder chosen in the file dialog by typing its path.
void Elige(Paseo& p, QWidget* boton, const QString& ruta) {
    p.clic(boton);
    p.espera("QFileDialog");
    p.teclea(ruta);
    p.tecla(Qt::Key_Return);
}

TEST(Paseo, conversor) {
    Paseo p("conversor");
    p.recorre([&] {
        const int d = p.dia();
        // The old version's tables: the brands, two the first day, a third the next.
        const QString paradox = p.temporal("paradox");
        QDir().mkpath(paradox);
        std::vector<std::vector<QVariant>> marcas{{QString("AKAI")}, {QString("GRUNDIG")}};
        if (d > 1) marcas.push_back({QString("TELEFUNKEN")});
        test::writeParadoxTable(paradox + "/Marcas.db", {test::alpha("MARCA", 15)}, marcas);

        p.paso("Arranque del conversor");
        QWidget* w = p.arrancaLoravan();

        p.paso("La base de datos del programa y la carpeta Paradox");
        Elige(p, walk::BotonJunto(p, "Base de datos Firebird", "..."), p.fichero("BRENVO.FDB"));
        p.espera("converter::TMain");
        Elige(p, walk::BotonJunto(p, "Base de datos Paradox", "..."), paradox);
        p.espera("converter::TMain");

        p.paso("Las marcas pasan a la base de datos");
        p.pulsa("Importar");
        auto* importar = p.gui([&] { return w->findChild<QAbstractButton*>("Button3"); });
        p.esperaQue([&] { return importar->isEnabled(); }, "termina la importación", 120000);
        p.igual(p.filas("SELECT MARCA FROM MARCAS ORDER BY MARCA"),
                d == 1 ? QStringList{"AKAI", "GRUNDIG"} : QStringList{"AKAI", "GRUNDIG", "TELEFUNKEN"},
                "las marcas pasadas");
        p.pulsa("Salir");
    });
}

}  // namespace
