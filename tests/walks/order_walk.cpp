// Walk: the order's own buttons. An order taken in with "Aviso" is copied
// into a new one for the customer's second device; the customer signs the
// new one on the pad, which becomes a document of the order; "Foto" shows
// the webcam's page, which with no camera says so and stores nothing;
// "Mensajes" tells nothing until the technicians' app flags the order, then
// shows it until the order is saved; "Orsina" says what is missing until
// the maker's program is installed, and then starts it with the order's
// brand, type and model. The next day the same road takes the next
// numbers, and the order is copied before it was saved: the copy saves it.

#include "platform/db/connection.h"
#include "platform/ui/alert_window.h"
#include "walks/steps.h"
#include "walks/support/walk.h"
#include "workshop/tsat.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QtEndian>

namespace {

using walk::Paseo;

// A bitmap read by its own headers (BITMAPFILEHEADER, BITMAPINFOHEADER),
// not through the image library that wrote it: uncompressed 24 or 32 bits
// a pixel, rows of whole 4-byte words, bottom row first unless the height
// is negative.
struct Bmp {
    int ancho = 0, alto = 0, bits = 0;
    QByteArray datos;

    static Bmp Lee(const QString& fichero) {
        Bmp b;
        QFile f(fichero);
        if (!f.open(QIODevice::ReadOnly)) return b;
        b.datos = f.readAll();
        if (b.datos.size() < 54 || !b.datos.startsWith("BM")) return b;
        const auto u32 = [&](int i) { return qFromLittleEndian<qint32>(b.datos.constData() + i); };
        const auto u16 = [&](int i) { return qFromLittleEndian<quint16>(b.datos.constData() + i); };
        const int compresion = u32(30);
        if (compresion != 0 && !(compresion == 3 && u16(28) == 32)) return b;
        b.ancho = u32(18);
        b.alto = u32(22);
        b.bits = u16(28);
        b.inicio_ = u32(10);
        return b;
    }
    bool valido() const { return ancho > 0 && alto != 0 && (bits == 24 || bits == 32); }
    // The pixel at (x, y) from the top left corner: black ink, not paper.
    bool tinta(int x, int y) const {
        const int filas = std::abs(alto);
        const int paso = ((bits * ancho + 31) / 32) * 4;
        const int fila = alto > 0 ? filas - 1 - y : y;
        const qsizetype i = inicio_ + qsizetype(fila) * paso + qsizetype(x) * (bits / 8);
        if (x < 0 || y < 0 || x >= ancho || y >= filas || i + 3 > datos.size()) return false;
        const auto c = [&](int k) { return quint8(datos.at(i + k)); };
        return c(0) < 100 && c(1) < 100 && c(2) < 100;
    }

private:
    int inicio_ = 0;
};

// What the technicians' phone app does when it receives an order: it
// flags the row in the shared database, on a connection of its own.
void AvisoDeLaApp(Paseo& p, const QString& numero) {
    p.gui([&] {
        db::ConnectionParams c;
        c.database = p.fichero("BRENVO.FDB");
        db::Connection app(c);
        app.open();
        app.execute("UPDATE REPARACIONES SET ALERTA_APP = 1 WHERE NUMERO = :N",
                    {{"N", db::Value(numero.toLongLong())}});
    });
}

// The maker's fault-finding program as its installer leaves it: its folder
// (with the program, here a script that writes down how it was started)
// in the settings store of this user.
QString InstalaOrsina(Paseo& p) {
    const QString carpeta = p.temporal("Orsina") + "/";
    QDir().mkpath(carpeta);
    QFile programa(carpeta + "Orsina.EXE");
    if (!programa.open(QIODevice::WriteOnly)) throw walk::Fallo("no se puede instalar Orsina");
    programa.write(
        "#!/bin/sh\n"
        "printf '%s|%s|%s|%s\\n' \"$1\" \"$2\" \"$3\" \"$(pwd)\" > arranque.tmp\n"
        "mv arranque.tmp arranque.txt\n");
    programa.close();
    programa.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSettings s(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Dravik Software/BRENVO2011.ini", QSettings::IniFormat);
    s.setValue("Dravik Software/Orsina/DirectorioInstalacion", carpeta);
    s.sync();
    return carpeta;
}

TEST(Paseo, orden) {
    Paseo p("orden");
    p.recorre([&] {
        const int d = p.dia();
        const QString cliente = d == 1 ? "ELENA RUIZ" : "JAIME RUIZ";
        p.paso("Arranque del programa principal");
        TSAT* sat = p.arrancaBrenvoFB();

        p.paso("Aviso de la orden que se copia");
        p.espera("TSAT");
        walk::TecleaAviso(p, {.cliente = cliente,
                              .telefono = "600555666",
                              .modelo = "QE50",
                              .serie = "SN-8101",
                              .averia = "SIN SONIDO",
                              .modeloNuevo = d == 1});
        const QString datos =
            "SELECT NOMBRE, TELEFONO1, MARCA, TIPO_APARATO, MODELO, SERIE, AVERIA, PROCESO "
            "FROM REPARACIONES WHERE NUMERO = :N";
        const QString original = QString::number(2 * d - 1);
        const QString aviso = cliente + "|600555666|SAMSUNG|TELEVISOR|QE50|SN-8101|SIN SONIDO|1";
        // The first day the order is saved before it is copied; the next
        // day the copy saves it.
        if (d == 1) {
            p.responde(ui::MessageKind::Confirmation, "¿Desea crear una ficha para este cliente?", ui::Result::Ok);
            p.pulsa("Grabar");
            p.igual(p.filas(datos, {original}), {aviso}, "el aviso");
        }

        // The customer brings a second device of the same model: the copy
        // carries the customer and the device, the user types its serial
        // number and its fault.
        p.paso("«Copiar Reparación»: una orden nueva con el cliente y el aparato de la actual");
        if (d == 2)
            p.responde(ui::MessageKind::Confirmation, "¿Desea crear una ficha para este cliente?", ui::Result::Ok);
        p.pulsa("Copiar Reparación");
        p.igual(p.filas(datos, {original}), {aviso}, "el aviso, grabado antes de copiarlo");
        auto* paginas = p.gui([&] { return sat->findChild<QTabWidget*>("PageControl1"); });
        p.igual(p.gui([&] { return paginas->tabText(paginas->currentIndex()).remove('&'); }), "Resguardo",
                "la página de la orden copiada");
        p.igual(walk::Texto(p, "Nombre/Valor Búsqueda"), cliente, "el cliente de la copia");
        p.escribe("Ser/Sust.", "SN-8102");
        p.pestanya("Condiciones");
        p.clic(p.campo("Avería"));
        p.teclea("NO ENCIENDE");
        p.pulsa("Grabar");
        const QString numero = QString::number(2 * d);
        p.igual(p.filas(datos, {numero}), {cliente + "|600555666|SAMSUNG|TELEVISOR|QE50|SN-8102|NO ENCIENDE|1"},
                "la orden copiada");
        p.igual(p.filas(datos, {original}), {aviso}, "la orden de la que se copió, como estaba");
        // Whatever else the order held of its customer, device and conditions goes with the copy.
        const QString copiados =
            "SELECT F_PREVISTA, SU_REFERENCIA, NOMBRE, RAZON_SOCIAL, CALLE, DISTRITO, CIUDAD, PROVINCIA, AGENCIA, "
            "NIF, CONTACTO, TELEFONO1, TELEFONO2, FAX, CODIGO_CONTABLE, TIPO_FACTURACION, TIPO_IVA, IVA, TIPO_RE, RE, "
            "FORMA_PAGO, DESCUENTO, DPP, BANCO, CUENTA, CODIGO_IBAN, CONDICION, MARCA, TIPO_APARATO, MODELO, "
            "DEPOSITARIO, EMAIL FROM REPARACIONES WHERE NUMERO = :N";
        p.igual(p.filas(copiados, {numero}), p.filas(copiados, {original}), "lo que la copia lleva de la orden");
        p.igual(p.valor("SELECT F_ENTRADA FROM REPARACIONES WHERE NUMERO = :N", {numero}),
                p.hoy().toString(Qt::ISODate), "la entrada de la copia, hoy");
        p.igual(p.valor("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = :C", {cliente}), "1",
                "la ficha del cliente, una sola");

        const QString firma = p.fichero("DOCS/" + numero + "_Firma.bmp");
        const QString docs = "SELECT DOCUMENTO, DESCRIPCION FROM REPARACIONES_DOC WHERE NUMERO = :N";
        p.paso("«Firma» dejada con Esc no guarda nada");
        p.pulsa("Firma");
        p.espera("workshop::TFFirma", "Firma del cliente");
        p.tecla(Qt::Key_Escape);
        p.espera("TSAT");
        p.verifica(!QFileInfo::exists(firma), "sin fichero de la firma");
        p.igual(p.filas(docs, {numero}), QStringList{}, "los documentos de la orden");

        p.paso("«Firma»: el trazo del cliente en el recuadro queda en los documentos de la orden");
        p.pulsa("Firma");
        QWidget* pad = p.espera("workshop::TFFirma", "Firma del cliente");
        QWidget* lienzo = p.gui([&] { return pad->findChild<QWidget*>("PaintBox1"); });
        p.verifica(lienzo, "el recuadro de la firma");
        // A stroke across the pad with the button held, from left to right.
        const QList<QPoint> trazo = {{40, 60}, {120, 100}, {200, 70}, {280, 120}};
        p.actua([lienzo, trazo] {
            QTest::mousePress(lienzo, Qt::LeftButton, Qt::NoModifier, trazo.first());
            for (const QPoint& punto : trazo.mid(1)) QTest::mouseMove(lienzo, punto);
            QTest::mouseRelease(lienzo, Qt::LeftButton, Qt::NoModifier, trazo.last());
        });
        p.tecla(Qt::Key_Return);
        p.espera("TSAT");
        p.igual(p.filas(docs, {numero}), {numero + "_Firma.bmp|Firma del cliente"}, "la firma entre los documentos");
        const Bmp b = Bmp::Lee(firma);
        p.verifica(b.valido(), "la firma, un mapa de bits: " + firma);
        for (const QPoint& punto : trazo)
            p.verifica(b.tinta(punto.x(), punto.y()), QString("la firma pasa por %1,%2").arg(punto.x()).arg(punto.y()));
        p.verifica(!b.tinta(40, 160) && !b.tinta(b.ancho - 10, 20), "la firma, en blanco fuera del trazo");
        p.pestanya("Docs.");
        auto* rejilla = p.gui([&] { return sat->findChild<QAbstractItemView*>("dbgDocumentosReparaciones"); });
        p.igual(p.gui([&] {
            QStringList r;
            for (int c = 1; c < rejilla->model()->columnCount(); ++c)
                r << rejilla->model()->index(0, c).data().toString();
            r << QString::number(rejilla->model()->rowCount());
            return r;
        }),
                {"Firma del cliente", numero + "_Firma.bmp", "1"}, "la firma en la página de documentos de la orden");

        // The machine has no camera: "Conectar" and "Tomar Foto" say so.
        p.paso("«Foto» sin cámara lo dice y no guarda ninguna foto");
        p.pestanya("Resguardo");
        p.pulsa("Foto");
        p.igual(p.gui([&] { return paginas->tabText(paginas->currentIndex()).remove('&'); }), "Filtro Avanzado",
                "la página de la cámara");
        p.responde(ui::MessageKind::Warning, "No hay ninguna cámara conectada a este equipo.", ui::Result::Ok);
        p.pulsa("Conectar");
        p.responde(ui::MessageKind::Warning, "No hay ninguna cámara conectada a este equipo.", ui::Result::Ok);
        p.pulsa("Tomar Foto");
        p.verifica(!QFileInfo::exists(p.fichero("DOCS/" + numero + "_Foto Webcam.jpg")), "sin fichero de la foto");
        p.igual(p.valor("SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = :N AND FOTO_ENTRADA IS NOT NULL", {numero}),
                "0", "la foto de entrada de la orden");
        p.igual(p.filas(docs, {numero}), {numero + "_Firma.bmp|Firma del cliente"}, "los documentos de la orden");

        p.paso("«Mensajes» sin avisos de las aplicaciones no muestra nada");
        p.pestanya("Resguardo");
        auto* alerta = p.gui([]() -> ui::AlertWindow* {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* a = qobject_cast<ui::AlertWindow*>(w)) return a;
            return nullptr;
        });
        p.verifica(alerta, "la ventana de avisos");
        p.pulsa("Mensajes");
        p.verifica(!p.gui([&] { return alerta->isVisible(); }), "la ventana de avisos, sin mostrar");

        p.paso("«Mensajes»: la orden que recibió la aplicación de los técnicos");
        AvisoDeLaApp(p, original);
        p.pulsa("Mensajes");
        p.espera("ui::AlertWindow");
        const QString operario =
            p.valor("SELECT COALESCE(OPERARIO, '') FROM REPARACIONES WHERE NUMERO = :N", {original});
        const QString texto = p.gui([&] { return alerta->text(); });
        p.contiene(texto,
                   {"Reparaciones recibidas de las APP",
                    QString("Recibida OT: %1 del Operario: %2</FONT>").arg(original, operario)},
                   "el aviso");
        p.verifica(!texto.contains("OT: " + numero + " "), "solo la orden avisada: " + texto);
        // It goes by itself.
        p.esperaQue([&] { return !alerta->isVisible(); }, "la ventana de avisos se cierra sola", 30000);

        // The user finds the order the app received and saves it: seen.
        p.paso("La orden avisada, grabada, ya no sale en «Mensajes»");
        p.responde(ui::MessageKind::Input, "Número de Reparación:", ui::Result::Ok, original);
        p.pulsa("Buscar Nº");
        p.igual(walk::Texto(p, "Ser/Sust."), "SN-8101", "la orden avisada");
        p.pulsa("Editar");
        p.pulsa("Grabar");
        p.igual(p.valor("SELECT ALERTA_APP FROM REPARACIONES WHERE NUMERO = :N", {original}), "2", "el aviso, visto");
        p.pulsa("Mensajes");
        p.verifica(!p.gui([&] { return alerta->isVisible(); }), "la ventana de avisos, sin mostrar");

        // Orsina's installer leaves its folder in the settings store; the
        // first day it is not there yet.
        const QString orsina = p.temporal("Orsina") + "/";
        if (d == 1) {
            p.paso("«Orsina» sin instalar dice qué falta");
            p.responde(ui::MessageKind::Information,
                       "Orsina no está instalado en este equipo: falta su carpeta de instalación "
                       "(Dravik Software/Orsina/DirectorioInstalacion).",
                       ui::Result::Ok);
            p.pulsa("Orsina");
            p.verifica(!QFileInfo::exists(orsina), "Orsina, sin instalar");
            InstalaOrsina(p);
        }

        p.paso("«Orsina» arranca con la marca, el tipo y el modelo de la orden");
        QFile::remove(orsina + "arranque.txt");
        p.pulsa("Orsina");
        p.esperaQue([&] { return QFileInfo::exists(orsina + "arranque.txt"); }, "Orsina arranca", 30000);
        QFile arranque(orsina + "arranque.txt");
        p.verifica(arranque.open(QIODevice::ReadOnly), "lo que Orsina recibió");
        p.igual(QString::fromUtf8(arranque.readAll()).trimmed(),
                "SAMSUNG|TELEVISOR|QE50|" + QDir(orsina).canonicalPath(),
                "la marca, el tipo y el modelo de la orden, en la carpeta de Orsina");
    });
}

}  // namespace
