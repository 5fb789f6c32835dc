// Walk: the main window's top bar beyond the day's road. Two orders of one
// customer taken in with "Aviso" the same day, sent with a carrier; their
// grouped receipt and the range of receipts printed to PDF; the order's
// carrier note made from the bar and shown again from "Opciones"; an SMS
// to the number the user clicked into, first without a template and
// without a gateway (each said), then through a loopback gateway; the
// process filters of the bar, each raised and pressed again with an order
// in its process, and the all-or-none toggle. The next day the same
// customer brings two more: yesterday's orders stay out of the grouped
// receipt, and the carrier's open note takes a second parcel.

#include "notify/sms_gateway.h"
#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>

namespace {

using walk::Paseo;

// The item of the pop-up menu a button just opened, clicked with the mouse
// (its caption without the shortcut shown beside it).
void Emergente(Paseo& p, const QString& item) {
    QMenu* m = nullptr;
    p.esperaQue(
        [&] {
            m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return m != nullptr;
        },
        "se despliega el menú del botón");
    p.actua([m, item] {
        QStringList hay;
        for (QAction* a : m->actions()) {
            const QString t = a->text().remove('&').section('\t', 0, 0).trimmed();
            if (t == item && a->isVisible() && a->isEnabled()) {
                QTest::mouseMove(m, m->actionGeometry(a).center());
                QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, m->actionGeometry(a).center());
                return;
            }
            hay << t;
        }
        throw walk::Fallo(QString("el menú no tiene «%1»; tiene: %2").arg(item, hay.join(", ")).toStdString());
    });
}

// The order numbers the list shows, in its order.
QStringList Lista(Paseo& p) {
    return p.gui([&] {
        QStringList r;
        auto* g = p.activa()->findChild<QAbstractItemView*>("DBGrid1");
        if (!g) return r;
        const QAbstractItemModel* m = g->model();
        int columna = -1;
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString t = m->headerData(c, Qt::Horizontal).toString();
            if (t.compare("NUMERO", Qt::CaseInsensitive) == 0 || t.compare(QStringLiteral("Número")) == 0) columna = c;
        }
        if (columna < 0) return r;
        for (int f = 0; f < m->rowCount(); ++f) r << m->index(f, columna).data().toString().trimmed();
        std::sort(r.begin(), r.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        return r;
    });
}

// Clicks the order's row in the list; the order's pages follow it.
void EligeOrden(Paseo& p, const QString& numero) {
    auto* g = p.gui([&] { return p.activa()->findChild<QAbstractItemView*>("DBGrid1"); });
    p.verifica(g != nullptr, "la lista de órdenes");
    p.actua([g, numero] {
        const QAbstractItemModel* m = g->model();
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString t = m->headerData(c, Qt::Horizontal).toString();
            if (t.compare("NUMERO", Qt::CaseInsensitive) != 0 && t.compare(QStringLiteral("Número")) != 0) continue;
            for (int f = 0; f < m->rowCount(); ++f)
                if (m->index(f, c).data().toString().trimmed() == numero) {
                    g->scrollTo(m->index(f, c));
                    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier,
                                      g->visualRect(m->index(f, c)).center());
                    return;
                }
        }
        throw walk::Fallo(("la lista no tiene la orden " + numero).toStdString());
    });
    auto* campo = qobject_cast<QLineEdit*>(p.campo("Nº de Reparación"));
    p.esperaQue([&] { return campo && campo->text().trimmed() == numero; }, "la orden " + numero + " en sus páginas");
}

// The orders of the processes given, as the list must show them.
QStringList EnProcesos(Paseo& p, const QList<int>& procesos) {
    if (procesos.isEmpty()) return {};
    QStringList t;
    for (int x : procesos) t << QString::number(x);
    return p.filas("SELECT NUMERO FROM REPARACIONES WHERE PROCESO IN (" + t.join(",") + ") ORDER BY NUMERO");
}

// An order taken in with "Aviso": the customer, the phone, the device, the
// carrier on the shipping page, the fault; its number.
QString Aviso(Paseo& p, const QString& cliente, const QString& telefono, const QString& serie, bool preguntaModelo,
              bool preguntaFicha) {
    walk::TecleaAviso(p, {.cliente = cliente,
                          .telefono = telefono,
                          .modelo = "QE50",
                          .serie = serie,
                          .agencia = "AGBAR",
                          .averia = "SIN SONIDO",
                          .modeloNuevo = preguntaModelo});
    if (preguntaFicha)
        p.responde(ui::MessageKind::Confirmation, "¿Desea crear una ficha para este cliente?", ui::Result::Ok);
    p.pulsa("Grabar");
    const QString numero = p.valor("SELECT NUMERO FROM REPARACIONES WHERE SERIE = :S", {serie});
    p.igual(p.filas("SELECT NOMBRE, TELEFONO1, AGENCIA, PROCESO FROM REPARACIONES WHERE NUMERO = :N AND "
                    "F_ENTRADA = CURRENT_DATE",
                    {numero}),
            {cliente + "|" + telefono + "|AGBAR|1"}, "el aviso " + serie + " de hoy");
    return numero;
}

// A process filter of the bar: the process button that puts the order in
// it, the tag, the filter's hint.
struct CasoFiltro {
    const char* proceso;
    int tag;
    QString filtro;
};

TEST(Paseo, barra) {
    Paseo p("barra");
    p.recorre([&] {
        const int d = p.dia();
        const QString n = QString::number(d);
        const QString cliente = "ANA BARRA";
        const QString telefono = "60055566" + n;
        p.paso("Arranque del programa principal");
        p.arrancaBrenvoFB();

        if (d == 1) {
            p.paso("La agencia de los envíos");
            p.menu({"Auxiliares", "Agencias"});
            p.espera("QDialog", "Agencias");
            p.pulsa("Insertar registro");
            p.teclea("AGBAR");
            p.tab();
            p.teclea("TRANSPORTES BARRA");
            p.tecla(Qt::Key_Return);
            walk::Guarda(p);
            p.igual(p.filas("SELECT AGENCIA, NOMBRE FROM AGENCIAS"), {"AGBAR|TRANSPORTES BARRA"}, "la agencia");
            p.pulsa("Salir");
        }

        p.paso("Dos avisos del mismo cliente el mismo día");
        p.espera("TSAT");
        const QString serieA = "SN-B" + n + "A", serieB = "SN-B" + n + "B";
        const QString primera = Aviso(p, cliente, telefono, serieA, d == 1, d == 1);
        const QString segunda = Aviso(p, cliente, telefono, serieB, false, false);

        p.paso("«Agrupado»: el resguardo de las órdenes del cliente de hoy");
        p.pestanya("Resguardo");
        p.pulsa("Agrupado");
        {
            const QString texto = walk::SacaPdf(p, "Standard", "TSAT");
            p.contiene(texto, {cliente, serieA, serieB}, "el resguardo agrupado");
            // Yesterday's orders of the same customer are not today's.
            if (d == 2)
                for (const QString& ayer : {QString("SN-B1A"), QString("SN-B1B")})
                    p.verifica(!texto.contains(ayer),
                               "el resguardo agrupado sin la orden de ayer " + ayer + ": " + texto);
        }

        p.paso("«Varios»: los resguardos de un rango de órdenes");
        p.pulsa("Varios");
        p.espera("seleccion::TFSelReparaciones", "Selección de Reparaciones");
        p.clic(p.campo("Número Reparación"));
        p.reescribe(primera);
        p.tab();
        p.reescribe(segunda);
        p.pulsa("Imprimir");
        p.contiene(walk::SacaPdf(p, "Standard", "seleccion::TFSelReparaciones"), {serieA, serieB},
                   "los resguardos del rango");
        p.pulsa("Cancelar");
        p.espera("TSAT");

        p.paso("«Agencia»: el paquete de la orden en el albarán de la agencia");
        // The second day the carrier's note is still open and holds the
        // customer's parcel of yesterday: one more parcel on that line.
        if (d == 2) p.responde(ui::MessageKind::Information, "Ya hay un paquete para este cliente.", ui::Result::Ok);
        p.pulsa("Agencia");
        p.igual(p.filas("SELECT A.AGENCIA, A.CERRADO, L.NOMBRE, L.BULTOS, L.DOCUMENTO FROM ALBARANES_SALIDA A "
                        "JOIN LINEAS_ALBARANES_SAL L ON L.NUMERO = A.NUMERO"),
                {"AGBAR|N|" + cliente + "|" + n + "|R/2"}, "el albarán de la agencia");
        const QString albaran = p.valor("SELECT NUMERO FROM ALBARANES_SALIDA WHERE AGENCIA = 'AGBAR'");

        p.paso("«Opciones»: el albarán de agencia de la orden");
        p.pulsa("Opciones");
        // The parcel's line names the first day's second order (2): the
        // next day's order is not on any line, and the window says so.
        if (d == 2) p.responde(ui::MessageKind::Information, "No se encuentra el Albarán de Agencia.", ui::Result::Ok);
        Emergente(p, "Mostar Albarán de Agencia");
        p.espera("sales::TFAlbaranesAgencia");
        if (d == 1) p.igual(walk::Texto(p, "Número"), albaran, "el albarán que se muestra");
        p.pulsa("Salir");
        p.espera("TSAT");

        const QString incidencias =
            "SELECT TIPO, INCIDENCIA, USUARIO FROM REPARACIONES_INC WHERE TIPO = '98' AND NUMERO = " + segunda;
        if (d == 1) {
            p.paso("«SMS» sin ningún mensaje SMS lo dice");
            p.responde(ui::MessageKind::Information, "No hay ningún mensaje SMS configurado.", ui::Result::Ok);
            p.pulsa("SMS");

            p.paso("Un mensaje SMS para el cliente");
            p.menu({"Configuración", "Mensajes SMS"});
            p.espera("QDialog", "Mantenimietno SMS");
            p.pulsa("Insertar");
            p.escribe("Título", "RECOGIDA");
            p.teclea("Su #MARCA# #MODELO# esta listo.");
            p.pulsa("Grabar");
            p.igual(p.filas("SELECT TITULO, TEXTO FROM SMS"), {"RECOGIDA|Su #MARCA# #MODELO# esta listo."},
                    "la plantilla");
            p.pulsa("Salir");
            p.espera("TSAT");

            p.paso("«SMS» sin servidor de envío lo dice");
            p.pestanya("Resguardo");
            p.clic(p.campo("Teléfono"));
            p.pulsa("SMS");
            Emergente(p, "RECOGIDA");
            p.espera("notify::TFEvioSMS", "Envío SMS");
            p.responde(ui::MessageKind::Error, "No se ha configurado el servidor de envío de SMS.", ui::Result::Ok);
            p.pulsa("Enviar");
            p.pulsa("Cancelar");
            p.espera("TSAT");
            p.igual(p.filas(incidencias), {}, "sin incidencia de un SMS no enviado");
        }

        // The gateway listens on a port of its own each day.
        test::SmsGateway pasarela;
        p.paso("La pasarela de envío en «Servidor SMS»");
        p.menu({"Configuración", "Servidor SMS"});
        p.espera("QDialog", "Configuración Envíos SMS");
        p.escribe("Servidor", pasarela.url());
        p.escribe("Acción", "/envio");
        if (d == 1) {
            p.clic(p.gui([&] {
                for (QCheckBox* c : p.activa()->findChildren<QCheckBox*>())
                    if (c->text() == "Get") return c;
                return static_cast<QCheckBox*>(nullptr);
            }));
            for (const auto& [nombre, valor] : {std::pair{"telefono", "%TELEFONO%"}, std::pair{"texto", "%MENSAJE%"}}) {
                p.pulsa("Insertar fila");
                p.teclea(nombre);
                p.tab();
                p.teclea(valor);
                p.tecla(Qt::Key_Return);
            }
        }
        p.pulsa("Guardar");
        p.pulsa("Cancelar");
        p.espera("TSAT");
        p.contiene(walk::LeeFichero(p.fichero("ConfigSMS.INI")), {"SERVER=" + pasarela.url(), "ACTION=/envio", "GET=1"},
                   "ConfigSMS.INI");
        p.contiene(walk::LeeFichero(p.fichero("ConfigSMS.csv")), {"telefono=%TELEFONO%", "texto=%MENSAJE%"},
                   "ConfigSMS.csv");

        p.paso("«SMS»: el mensaje al teléfono pulsado y su incidencia");
        p.pestanya("Resguardo");
        p.clic(p.campo("Teléfono"));
        p.pulsa("SMS");
        Emergente(p, "RECOGIDA");
        QWidget* envio = p.espera("notify::TFEvioSMS", "Envío SMS");
        p.igual(p.gui([&] { return envio->findChild<QPlainTextEdit*>("mTexto")->toPlainText(); }),
                "Su SAMSUNG QE50 esta listo.", "el texto del SMS");
        p.igual(walk::Texto(p, "Teléfono"), telefono, "el teléfono del SMS");
        p.pulsa("Enviar");
        p.espera("TSAT");
        {
            const QList<test::GatewayRequest> recibidos = pasarela.received();
            p.igual(QString::number(recibidos.size()), "1", "los envíos que recibe la pasarela");
            p.igual(recibidos.value(0).path, "/envio?telefono=" + telefono + "&texto=Su+SAMSUNG+QE50+esta+listo.%0D%0A",
                    "el envío");
        }
        p.igual(p.filas(incidencias), {"98|Envío SMS RECOGIDA|" + p.usuario()}, "la incidencia del SMS");

        // Each filter of the bar, raised with an order in its process: the
        // list drops it; pressed again, it is back. Delivered orders stay
        // out, as the bar starts.
        QList<int> pulsados{1, 2, 3, 4, 5, 6, 7, 9};
        const CasoFiltro filtros[] = {{"Aceptación", 3, walk::boton("Pendiente de Aceptación")},
                                      {"Reparación", 4, walk::boton("Reparar")},
                                      {"Material", 5, walk::boton("Pendiente de Material")},
                                      {"Domicilio", 9, walk::boton("Reparación a Domicilio")},
                                      {"Recoger", 7, walk::boton("Pendiente de Recoger")}};
        for (const CasoFiltro& f : filtros) {
            p.paso(QString("El filtro «%1» de la barra").arg(f.filtro));
            // The list's current row may have moved when a filter hid it.
            const QString& orden = segunda;
            p.pestanya("Resguardo");
            EligeOrden(p, orden);
            walk::Proceso(p, f.proceso);
            p.igual(p.valor("SELECT PROCESO FROM REPARACIONES WHERE NUMERO = " + orden), QString::number(f.tag),
                    "el proceso de la orden");
            p.igual(Lista(p), EnProcesos(p, pulsados), "la lista con todos los filtros");
            p.verifica(Lista(p).contains(orden), "la orden " + orden + " en la lista");
            pulsados.removeAll(f.tag);
            p.pulsa(f.filtro);
            p.igual(Lista(p), EnProcesos(p, pulsados), QString("la lista sin el proceso %1").arg(f.tag));
            p.verifica(!Lista(p).contains(orden), "la orden " + orden + " fuera de la lista");
            pulsados << f.tag;
            p.pulsa(f.filtro);
            p.igual(Lista(p), EnProcesos(p, pulsados), QString("la lista otra vez con el proceso %1").arg(f.tag));
        }

        p.paso("«±» levanta todos los filtros de procesos y los vuelve a pulsar");
        p.pulsa("±");
        p.igual(Lista(p), {}, "la lista sin ningún proceso");
        p.pulsa("±");
        p.igual(Lista(p), p.filas("SELECT NUMERO FROM REPARACIONES ORDER BY NUMERO"),
                "la lista con todos los procesos, las entregadas también");
    });
}

}  // namespace
