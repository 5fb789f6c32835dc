// Walk: the main window's buttons a user meets on an order beyond the day's
// road. An order taken in with "Aviso" goes through the processes the
// workshop walk leaves out (waiting for parts, for pick-up, repaired at
// home); the archive button changes nothing; the documents' and the
// device's history pages show their grids; the order is found again by its
// number and its bar code; the pages hide and show again, the listing and the help open,
// the web help without its page says so, the bar code toggle holds;
// and, the next day, when the list holds two orders, it filters by the
// name and the new order is deleted.

#include "core/windows/help_viewer.h"
#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QWidget>

namespace {

using walk::Paseo;

TEST(Paseo, botones) {
    Paseo p("botones");
    p.recorre([&] {
        const int d = p.dia();
        const QString cliente = d == 1 ? "LUIS PONS" : "ROSA PONS";
        p.paso("Arranque del programa principal");
        p.arrancaBrenvoFB();

        p.paso("Aviso de la orden cuyos botones se pulsan");
        p.espera("TSAT");
        walk::TecleaAviso(p, {.cliente = cliente,
                              .telefono = "600333444",
                              .modelo = "QE65",
                              .serie = "SN-7002",
                              .averia = "NO ENCIENDE",
                              .modeloNuevo = d == 1});
        p.responde(ui::MessageKind::Confirmation, "¿Desea crear una ficha para este cliente?", ui::Result::Ok);
        p.pulsa("Grabar");
        const QString numero = p.valor("SELECT NUMERO FROM REPARACIONES WHERE NOMBRE = :C", {cliente});
        p.igual(numero, QString::number(d), "el número del aviso");
        const QString proceso = "SELECT PROCESO FROM REPARACIONES WHERE NUMERO = " + numero;
        p.igual(p.valor(proceso), "1", "el aviso, en resguardo");

        // Each process button asks first and moves the order to its process.
        p.paso("El proceso «Material»");
        walk::Proceso(p, "Material");
        p.igual(p.valor(proceso), "5", "la orden pendiente de material");
        p.paso("El proceso «Recoger»");
        walk::Proceso(p, "Recoger");
        p.igual(p.valor(proceso), "7", "la orden pendiente de recoger");
        p.paso("El proceso «Domicilio»");
        walk::Proceso(p, "Domicilio");
        p.igual(p.valor(proceso), "9", "la orden a domicilio");

        p.paso("Archivar no cambia el proceso de la orden");
        p.pulsa("Archivar");
        p.igual(p.valor(proceso), "9", "la orden tras «Archivar»");

        p.paso("La página de documentos de la orden, vacía");
        p.pestanya("Docs.");
        QWidget* docs = p.gui([&] { return p.activa()->findChild<QWidget*>("dbgDocumentosReparaciones"); });
        p.verifica(docs && p.gui([&] { return docs->isVisible(); }), "la rejilla de documentos: " + p.arbol());
        p.igual(p.valor("SELECT COUNT(*) FROM REPARACIONES_DOC WHERE NUMERO = " + numero), "0",
                "los documentos de la orden");

        p.paso("El historial del aparato");
        p.pestanya("Historial Aparato");
        QWidget* historial = p.gui([&] { return p.activa()->findChild<QWidget*>("DBGrid2"); });
        p.verifica(historial && p.gui([&] { return historial->isVisible(); }),
                   "la rejilla del historial: " + p.arbol());

        p.paso("La orden, buscada por su número");
        p.pestanya("Resguardo");
        p.responde(ui::MessageKind::Input, "Número de Reparación:", ui::Result::Ok, numero);
        p.pulsa("Buscar Nº");
        p.igual(walk::Texto(p, "Nombre/Valor Búsqueda"), cliente, "la orden encontrada");

        p.paso("La orden, buscada por su código de barras");
        // The first day's order, then back to today's.
        for (const auto& [codigo, nombre] : {std::pair{QString("1"), QString("LUIS PONS")}, {numero, cliente}}) {
            p.responde(ui::MessageKind::Input, "Código de Barras:", ui::Result::Ok, codigo);
            p.pulsa("Buscar Cód. Barras");
            // The order follows the list's row a moment later.
            auto* campo = qobject_cast<QLineEdit*>(p.campo("Nombre/Valor Búsqueda"));
            p.esperaQue([&] { return campo && campo->text() == nombre; },
                        "la orden del código de barras " + codigo + ": " + nombre);
        }

        // The pages hide under the list and come back with the same button.
        p.paso("«Hojas» oculta las páginas de la orden y las vuelve a mostrar");
        QWidget* paginas = p.gui([&] { return p.activa()->findChild<QWidget*>("PageControl1"); });
        auto alto = [&] {
            return p.gui([&] { return paginas->isVisible() ? paginas->visibleRegion().boundingRect().height() : 0; });
        };
        p.verifica(alto() > 100, "las páginas a la vista");
        p.pulsa("Hojas");
        p.igual(QString::number(alto()), "0", "el alto de las páginas ocultas");
        p.pulsa("Hojas");
        p.verifica(alto() > 100, "las páginas otra vez a la vista: " + p.arbol());

        p.paso("«Informes» abre la selección de reparaciones");
        p.pulsa("Informes");
        p.espera("seleccion::TFSelReparaciones", "Selección de Reparaciones");
        p.pulsa("Cancelar");
        p.espera("TSAT");

        p.paso("«Ayuda» abre el índice de la ayuda");
        p.pulsa("Ayuda");
        auto* ayuda = qobject_cast<TFHelp*>(p.espera("TFHelp"));
        p.verifica(p.gui([&] { return ayuda && !ayuda->Navegador()->toPlainText().trimmed().isEmpty(); }),
                   "la ayuda muestra una página");
        p.tecla(Qt::Key_Escape);
        p.espera("TSAT");

        p.paso("«Compatibles»: los aparatos de esa marca y modelo");
        p.pulsa("Compatibles");
        QWidget* compatibles = p.espera("articles::TFAparatosCompatibles", "Aparatos Compatibles");
        p.igual(p.gui([&] { return compatibles->findChild<QLabel*>("lblModelo")->text(); }), "SAMSUNG-QE65",
                "la marca y el modelo de la orden");
        // Each grid's rows as it shows them, a row's cells joined by "|".
        const auto rejilla = [&](const char* nombre) {
            return p.gui([&] {
                QStringList lineas;
                auto* v = compatibles->findChild<QAbstractItemView*>(nombre);
                if (!v) return QStringList{QString("sin rejilla ") + nombre};
                const QAbstractItemModel* m = v->model();
                for (int i = 0; i < m->rowCount(); ++i) {
                    QStringList celdas;
                    for (int c = 0; c < m->columnCount(); ++c) celdas << m->index(i, c).data().toString().trimmed();
                    lineas << celdas.join('|');
                }
                return lineas;
            });
        };
        // The open orders of that make and model (one a day so far), and the
        // stock of the article of that model, which nobody made.
        const QStringList ordenes = p.filas(
            "SELECT NUMERO, MARCA, MODELO, TRIM(COALESCE(SITUACION_ALMACEN, '')) FROM REPARACIONES "
            "WHERE MARCA = 'SAMSUNG' AND MODELO = 'QE65' AND PROCESO <> 8 ORDER BY NUMERO");
        p.igual(QString::number(ordenes.size()), QString::number(d), "las órdenes abiertas de ese aparato");
        p.igual(rejilla("DBGridReparaciones"), ordenes, "las órdenes de ese aparato en la ventana");
        p.igual(p.valor("SELECT COUNT(*) FROM ALMACENES WHERE CODIGO_ARTICULO = 'SAMSUNG-QE65'"), "0",
                "el stock del artículo de ese modelo");
        p.igual(rejilla("DBGridAlmacen"), {}, "el stock de ese aparato en la ventana");
        p.pulsa("Cerrar");
        p.espera("TSAT");

        p.paso("«Web» sin página de soporte lo dice");
        p.responde(ui::MessageKind::Error, "No hay ninguna página de soporte configurada.", ui::Result::Ok);
        p.pulsa("Web");

        p.paso("«Usar cód. barras» queda pulsado y se levanta");
        QWidget* barras = p.gui([&] { return p.activa()->findChild<QWidget*>("sbCodigoBarras"); });
        auto pulsado = [&] { return p.gui([&] { return qobject_cast<QAbstractButton*>(barras)->isChecked(); }); };
        p.pulsa("Usar cód. barras");
        p.verifica(pulsado(), "el código de barras en uso");
        p.pulsa("Usar cód. barras");
        p.verifica(!pulsado(), "el código de barras sin usar");

        p.paso("«Filtrar por campo»: la lista, solo la orden de ese nombre");
        p.pestanya("Resguardo");
        QAbstractItemView* lista = p.gui([&] { return p.activa()->findChild<QAbstractItemView*>("DBGrid1"); });
        auto filas = [&] { return p.gui([&] { return lista->model()->rowCount(); }); };
        p.clic(p.campo("Nombre/Valor Búsqueda"));
        p.pulsa("Filtrar por campo");
        p.igual(QString::number(filas()), "1", "las órdenes de la lista filtrada por el nombre");
        p.pulsa("Filtrar por campo");
        p.igual(QString::number(filas()), p.valor("SELECT COUNT(*) FROM REPARACIONES"),
                "las órdenes de la lista sin el filtro");

        // The first day's order stays for the second day's list.
        if (d == 1) return;
        p.paso("«Eliminar» borra la orden, preguntado antes");
        p.pestanya("Resguardo");
        p.responde(ui::MessageKind::Confirmation, "Desea eliminar este dato?", ui::Result::Yes);
        p.pulsa("Eliminar");
        p.igual(p.valor("SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = " + numero), "0", "la orden borrada");
    });
}

}  // namespace
