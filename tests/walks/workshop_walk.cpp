// Walk: a day of the workshop. A spare part and the labour made in the
// article card (a line without an article is never priced); a device taken
// in with "Aviso", the advanced filter's page looked at (its carriers, the
// webcam's view) and its receipt printed; a quote with a labour line and
// the spare part, accepted; the repair loaded from it; the invoice in
// series 01 with its due date and its printout; the device delivered. The
// next day another customer's device goes the same road: the order, the
// invoice and the printouts take the next numbers.

#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QWheelEvent>

#include <tuple>

namespace {

using walk::Paseo;

// Prints the current order's document of the page shown to PDF, through
// the template chooser: PDF on (which puts the preview off), any other
// output off, "Mostrar PDF" off, the shipped template; returns the text
// of the new file.
QString ImprimePdf(Paseo& p) {
    const QStringList antes = walk::PdfsArchivados(p);
    p.pulsa("Imprimir Formato Gráfico");
    try {
        p.espera("QDialog", "Seleccione el Formato");
    } catch (const walk::Fallo& e) {
        throw walk::Fallo(std::string(e.what()) + " mensajes: " + p.mensajes().join(" | ").toStdString());
    }
    for (const char* salida : {"Generar PDF", "Vista Preliminar", "Imprimir", "Enviar por E-Mail", "Exportar"}) {
        const bool quiero = QLatin1String(salida) == QLatin1String("Generar PDF");
        QWidget* b = p.gui([&]() -> QWidget* {
            for (QAbstractButton* x : p.activa()->findChildren<QAbstractButton*>())
                if (x->isVisible() && x->text().remove('&') == QString::fromUtf8(salida) && x->isChecked() != quiero)
                    return x;
            return nullptr;
        });
        if (b) p.clic(b);
    }
    QWidget* mostrar = p.gui([&]() -> QWidget* {
        for (QAbstractButton* x : p.activa()->findChildren<QAbstractButton*>())
            if (x->isVisible() && x->text() == "Mostrar PDF" && x->isChecked()) return x;
        return nullptr;
    });
    if (mostrar) p.clic(mostrar);
    p.pulsa("Standard");
    p.espera("TSAT");
    return walk::PdfNuevo(p, antes);
}

// How a line is begun: the "+" beside the grid, or Ctrl+Insert in it.
enum class NuevaFila { Boton, Teclas };

// A line typed into a lines grid of the order: a new row, then its cells
// from the code on, each left with Tab, and Enter. A code the articles
// lack opens the article lookup: that fails.
void LineaOrden(Paseo& p, const char* grid, NuevaFila como, const QStringList& celdas) {
    QWidget* g = p.gui([&] { return p.activa()->findChild<QWidget*>(grid); });
    p.verifica(g, QString("la rejilla %1").arg(grid));
    QWidget* sat = p.activa();
    // The page scrolls under the mouse wheel until the grid's top rows show.
    for (int i = 0; i < 20; ++i) {
        auto* vista = p.gui([g]() -> QWidget* {
            auto* area = qobject_cast<QScrollArea*>(g->parentWidget() ? g->parentWidget()->parentWidget() : nullptr);
            for (QWidget* w = g; w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
            if (!area) return nullptr;
            const QRect enVista(g->mapTo(area->viewport(), QPoint(0, 0)), QSize(g->width(), 80));
            return area->viewport()->rect().contains(enVista) ? nullptr : area->viewport();
        });
        if (!vista) break;
        p.actua([vista] {
            const QPointF centro = QRectF(vista->rect()).center();
            QWheelEvent e(centro, vista->mapToGlobal(centro), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(vista, &e);
        });
    }
    if (como == NuevaFila::Boton) {
        p.pulsa(QStringLiteral("Añadir línea (Insert)"));
        p.verifica(p.gui([g] { return QApplication::focusWidget() == g; }),
                   "el \"+\" deja el foco en la rejilla: " + p.arbol());
    } else {
        p.clic(g);
        p.tecla(Qt::Key_Insert, Qt::ControlModifier);
    }
    for (int i = 0; i < celdas.size(); ++i) {
        if (!celdas[i].isEmpty()) p.teclea(celdas[i]);
        if (i + 1 == celdas.size()) break;
        p.tab();
        p.verifica(p.activa() == sat, "la línea sigue en la ventana principal: " + p.arbol());
    }
    p.tecla(Qt::Key_Return);
}

// The "<<" beside a date field of the order: today.
void Hoy(Paseo& p, const QString& etiqueta) { p.clic(walk::BotonJunto(p, etiqueta, "<<")); }

TEST(Paseo, taller) {
    Paseo p("taller");
    p.recorre([&] {
        const QDate hoy = p.hoy();
        const int d = p.dia();
        const QString n = QString::number(d);
        const QString cliente = d == 1 ? "MARTA GIL" : "PEDRO GIL";
        const QString nif = d == 1 ? "12345678Z" : "12345679S";
        p.paso("Arranque del programa principal");
        p.arrancaBrenvoFB();

        // The articles are given once.
        if (d == 1) {
            p.paso("El recambio y la mano de obra en la ficha de artículos");
            p.menu({"Almacén", "Artículos"});
            p.espera("QDialog", "Ficha de Artículo");
            for (const auto& [codigo, descripcion, precio] :
                 {std::tuple{"PANT55", "PANTALLA LED 55", "80"}, std::tuple{"MO", "MANO DE OBRA", "30"}}) {
                p.pulsa("Nuevo");
                p.escribe("Código", codigo);
                p.escribe("Descripción", descripcion);
                p.escribe("P.V.P", precio);
                p.pulsa("Editar/Guardar");
            }
            p.igual(p.filas("SELECT CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CAST(PRECIO AS NUMERIC(9,2)), TIPO_IVA, "
                            "CAST(PRECIO_CON_IVA AS NUMERIC(9,2)) FROM ARTICULOS ORDER BY CODIGO_ARTICULO"),
                    {"MO|MANO DE OBRA|30.00|1|36.30", "PANT55|PANTALLA LED 55|80.00|1|96.80"}, "los artículos");
            p.pulsa("Salir");
        }

        p.paso("Aviso: cliente, aparato y avería");
        p.espera("TSAT");
        // A model nothing on file knows: said, and kept; the next day
        // yesterday's order knows it.
        walk::TecleaAviso(p, {.cliente = cliente,
                              .nif = nif,
                              .telefono = "600111222",
                              .modelo = "UE55",
                              .serie = "SN-4471",
                              .averia = "NO DA IMAGEN",
                              .modeloNuevo = d == 1});
        p.responde(ui::MessageKind::Confirmation, "¿Desea crear una ficha para este cliente?", ui::Result::Ok);
        p.pulsa("Grabar");
        p.igual(p.filas("SELECT NOMBRE, NIF, MARCA, TIPO_APARATO, MODELO, SERIE, AVERIA, PROCESO FROM REPARACIONES "
                        "WHERE F_ENTRADA = CURRENT_DATE"),
                {cliente + "|" + nif + "|SAMSUNG|TELEVISOR|UE55|SN-4471|NO DA IMAGEN|1"}, "el aviso");
        const QString numero = p.valor("SELECT NUMERO FROM REPARACIONES WHERE NOMBRE = :C", {cliente});
        p.igual(numero, n, "el número del aviso, el siguiente al de ayer");
        p.igual(p.filas("SELECT NOMBRE, NIF, TELEFONO1 FROM CLIENTES WHERE NOMBRE = :C", {cliente}),
                {cliente + "|" + nif + "|600111222"}, "la ficha del cliente");

        p.paso("El filtro avanzado: sus listas y la cámara");
        p.pestanya("Filtro Avanzado");
        // The lists a user unfolds: the carriers with "LO RECOGERA" first, as the order's own,
        // read as the box is entered.
        QWidget* agencia = p.campo("Agencia");
        p.clic(agencia);
        p.igual(p.gui([&] {
            QStringList r;
            if (auto* c = qobject_cast<QComboBox*>(agencia))
                for (int i = 0; i < c->count(); ++i) r << c->itemText(i);
            return r;
        }),
                QStringList{"LO RECOGERA"} + p.filas("SELECT AGENCIA FROM AGENCIAS ORDER BY AGENCIA"),
                "las agencias del filtro");
        QWidget* ventana = p.activa();
        p.verifica(p.gui([&] {
            const QList<QWidget*> vistas = ventana->findChildren<QWidget*>();
            return std::any_of(vistas.begin(), vistas.end(), [](QWidget* w) {
                return QByteArray(w->metaObject()->className()).endsWith("CameraView") && w->isVisible();
            });
        }),
                   "la vista de la cámara en su página");

        p.paso("El resguardo en PDF");
        p.pestanya("Resguardo");
        const QString resguardo = ImprimePdf(p);
        p.contiene(
            resguardo,
            {"RESGUARDO DE DEPÓSITO", "Nº " + numero, "Entrada: " + hoy.toString("dd/MM/yyyy"), cliente, "NIF: " + nif,
             "Teléfonos: 600111222", "TELEVISOR", "SAMSUNG", "UE55", "Nº serie: SN-4471", "NO DA IMAGEN"},
            "el resguardo");

        p.paso("El presupuesto: mano de obra y el recambio");
        walk::Proceso(p, "Presupuestar");
        p.pestanya("Presupuesto");
        p.pulsa("Editar");
        Hoy(p, "Fecha Presupuesto");
        // The labour's price is the one agreed, typed over the card's.
        LineaOrden(p, "DBGridRepuestosPresupuesto", NuevaFila::Boton, {"MO", "", "1", "45"});
        // The spare part at the card's price, with a 10 % discount.
        LineaOrden(p, "DBGridRepuestosPresupuesto", NuevaFila::Teclas, {"PANT55", "", "1", "", "", "10"});
        p.pulsa("Grabar");
        p.igual(
            p.filas(
                "SELECT CODIGO_RECAMBIO, DESCRIPCION, CAST(UNIDADES AS NUMERIC(9,2)), "
                "CAST(PRECIO AS NUMERIC(9,2)), CAST(IMPORTE AS NUMERIC(9,2)) FROM LINEAS_PRES_REP WHERE NUMERO = :N "
                "ORDER BY ID",
                {numero}),
            {"MO|MANO DE OBRA|1.00|45.00|45.00", "PANT55|PANTALLA LED 55|1.00|80.00|72.00"},
            "las líneas del presupuesto");
        p.igual(p.filas("SELECT CAST(P_BASE_IMPONIBLE AS NUMERIC(9,2)), CAST(P_CUOTA_IVA AS NUMERIC(9,2)), "
                        "CAST(P_LIQUIDO AS NUMERIC(9,2)), PROCESO FROM REPARACIONES WHERE NUMERO = :N",
                        {numero}),
                {"117.00|24.57|141.57|2"}, "el presupuesto");

        p.paso("El cliente acepta el presupuesto");
        walk::Proceso(p, "Aceptación");
        p.igual(p.valor("SELECT PROCESO FROM REPARACIONES WHERE NUMERO = :N", {numero}), "3",
                "el proceso de aceptación");
        p.pulsa("Editar");
        Hoy(p, "Fecha Respuesta");
        p.pulsa("Grabar");
        p.igual(
            p.filas("SELECT F_RESPUESTA_PPTO, COALESCE(RECHAZADO, 'N') FROM REPARACIONES WHERE NUMERO = :N", {numero}),
            {hoy.toString(Qt::ISODate) + "|N"}, "la respuesta del cliente");
        walk::Proceso(p, "Reparación");
        p.igual(p.valor("SELECT PROCESO FROM REPARACIONES WHERE NUMERO = :N", {numero}), "4", "el proceso de reparar");

        p.paso("La reparación: el presupuesto pasa a la reparación");
        p.pestanya("Reparación");
        p.responde(ui::MessageKind::Confirmation, "¿Borrar recambios actuales?", ui::Result::No);
        p.pulsa("Cargar datos del presupuesto");
        p.igual(p.filas("SELECT CODIGO_RECAMBIO, DESCRIPCION, CAST(UNIDADES AS NUMERIC(9,2)), "
                        "CAST(PRECIO AS NUMERIC(9,2)), CAST(DESCUENTO AS NUMERIC(9,2)), CAST(IMPORTE AS NUMERIC(9,2)) "
                        "FROM LINEAS_REPARACION WHERE NUMERO = :N ORDER BY ID",
                        {numero}),
                {"MO|MANO DE OBRA|1.00|45.00||45.00", "PANT55|PANTALLA LED 55|1.00|80.00|10.00|72.00"},
                "las líneas de la reparación");
        p.igual(p.filas("SELECT F_REPARACION, CAST(F_BASE_IMPONIBLE AS NUMERIC(9,2)), "
                        "CAST(F_LIQUIDO AS NUMERIC(9,2)) FROM REPARACIONES WHERE NUMERO = :N",
                        {numero}),
                {hoy.toString(Qt::ISODate) + "|117.00|141.57"}, "la reparación");
        walk::Proceso(p, "Facturar");
        p.igual(p.valor("SELECT PROCESO FROM REPARACIONES WHERE NUMERO = :N", {numero}), "6", "el proceso de facturar");

        p.paso("La factura en la serie 01");
        p.pestanya("Facturas");
        p.pulsa("Generar Documento Cliente");
        p.pulsa("Grabar");
        p.igual(p.filas("SELECT SERIE_FACTURA, FACTURA, F_FACTURA FROM REPARACIONES WHERE NUMERO = :N", {numero}),
                {"01|" + n + "|" + hoy.toString(Qt::ISODate)}, "el documento de la reparación");
        p.igual(p.filas("SELECT SERIE_FACTURA, FACTURA, NOMBRE, NIF, CAST(BASE_IMPONIBLE AS NUMERIC(9,2)), IVA, "
                        "CAST(CUOTA_IVA AS NUMERIC(9,2)), CAST(LIQUIDO AS NUMERIC(9,2)), VENCIMIENTO1 "
                        "FROM CABECERAS_FACTURAS WHERE FACTURA = :F",
                        {d}),
                {"01|" + n + "|" + cliente + "|" + nif + "|117.00|21.00|24.57|141.57|" + hoy.toString(Qt::ISODate)},
                "la factura");
        p.igual(
            p.filas(
                "SELECT DESCRIPCION, CAST(IMPORTE AS NUMERIC(9,2)), REPARACION FROM LINEAS_FACTURAS WHERE FACTURA = :F",
                {d}),
            {"Reparación Nº " + numero + "|117.00|" + numero}, "la línea de la factura");
        p.igual(p.filas("SELECT NEFECTO, CAST(IMPORTE AS NUMERIC(9,2)), VENCIMIENTO FROM "
                        "FACTURAS_CLIENTES_VENCIMIENTOS WHERE NUMERO = :F",
                        {d}),
                {"1|141.57|" + hoy.toString(Qt::ISODate)}, "el vencimiento de la factura");

        p.paso("La factura en PDF");
        const QString factura = ImprimePdf(p);
        p.contiene(factura,
                   {"FACTURA", "01/" + n, "Fecha: " + hoy.toString("dd/MM/yyyy"), cliente, "NIF: " + nif,
                    "MO MANO DE OBRA 1 45,00 45,00", "PANT55 PANTALLA LED 55 1 80,00 10 72,00", "Base imponible 117,00",
                    "IVA (21 %) 24,57", "TOTAL FACTURA 141,57 €", hoy.toString("dd/MM/yyyy") + " 141,57"},
                   "la factura impresa");
        // One due date: no amounts of instalments it does not have.
        p.verifica(!factura.contains(QRegularExpression("^\\s*0,00\\s*$", QRegularExpression::MultilineOption)),
                   "vencimientos vacíos impresos con importe:\n" + factura);

        p.paso("La entrega del aparato");
        walk::Proceso(p, "Entregadas");
        p.igual(p.filas("SELECT PROCESO, F_ENTREGA FROM REPARACIONES WHERE NUMERO = :N", {numero}),
                {"8|" + hoy.toString(Qt::ISODate)}, "la entrega");
        // Each change of process once on "Cambios Estados", from the intake on.
        p.igual(p.filas("SELECT PROCESO_INICIAL, PROCESO_FINAL FROM REPARACIONES_EST WHERE NUMERO = :N ORDER BY ID",
                        {numero}),
                {"-1|1", "1|2", "2|3", "3|4", "4|6", "6|8"}, "los cambios de proceso");
    });
}

// The visible top-level windows whose title holds `titulo`.
int Ventanas(Paseo& p, const QString& titulo) {
    return p.gui([&] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle().contains(titulo)) ++n;
        return n;
    });
}

// Under BRENVO_WALK_SHOTS, a dialog as the user sees it before it closes.
void Foto(Paseo& p, const QString& nombre) {
    if (const QString fotos = qEnvironmentVariable("BRENVO_WALK_SHOTS"); !fotos.isEmpty())
        p.gui([&] { p.activa()->grab().save(fotos + "/" + nombre + ".png"); });
}

QString Estado(Paseo& p) {
    return p.gui([&] { return p.activa()->findChild<QStatusBar*>()->currentMessage(); });
}

// The text a combo of the active window shows beside that label.
QString Combo(Paseo& p, const QString& etiqueta) {
    QWidget* c = p.campo(etiqueta);
    return p.gui([c] {
        auto* cb = qobject_cast<QComboBox*>(c);
        return cb ? cb->currentText() : QString();
    });
}

// Walk: the reception of a customer already on file. Her second device is
// chosen from her devices once, her card opens once, a help window opened
// from a field runs no rule of the field, the quote's labour comes from the
// time at the condition's hourly price and is printed, the invoice's PDF is
// named after the invoice; the side pages, the search by field, the IRIS
// help and the quick intake of several devices.
TEST(Paseo, recepcion) {
    Paseo p("recepcion");
    p.recorre([&] {
        p.paso("Arranque del programa principal");
        p.arrancaBrenvoFB();

        // Each day another customer with her own devices; the orders of
        // the day come after yesterday's six, the invoice is the day's one.
        const int d = p.dia();
        const int o = 6 * (d - 1);
        const QString n = QString::number(d);
        const QString cliente = d == 1 ? "MARTA GIL" : "MARTA GALAN";
        const QString serie = "SN-447" + n, serieLg = "LG-778" + n;
        const auto orden = [o](int i) { return QString::number(o + i); };

        p.paso("El primer aparato de la clienta");
        p.pulsa("Nueva reparación");
        p.escribe("Nombre/Valor Búsqueda", cliente);
        p.escribe("Teléfono", "600111222");
        p.escribe("Marca", "SAMSUNG");
        p.escribe("Tipo", "TELEVISOR");
        // A model nothing on file knows: said, and kept; the next day
        // yesterday's orders know it.
        if (d == 1) p.responde(ui::MessageKind::Information, "Este valor no está definido.", ui::Result::Ok);
        p.escribe("Modelo", "UE55");
        p.escribe("Ser/Sust.", serie);
        p.responde(ui::MessageKind::Confirmation, "¿Desea crear una ficha para este cliente?", ui::Result::Ok);
        p.pulsa("Grabar");
        p.igual(p.filas("SELECT SERIE, MARCA, MODELO, CLIENTE FROM CLIENTES_APARATOS WHERE CLIENTE = :C", {cliente}),
                {serie + "|SAMSUNG|UE55|" + cliente}, "el aparato de la clienta");

        p.paso("Su segundo aviso: el aparato se elige de los suyos, una vez");
        p.pulsa("Nueva reparación");
        p.escribe("Nombre/Valor Búsqueda", cliente);
        p.clic(p.campo("Ser/Sust."));
        p.tab();
        p.espera("QDialog", "Selección Aparatos Clientes");
        p.igual(QString::number(Ventanas(p, "Selección Aparatos Clientes")), "1", "las ventanas de elección abiertas");
        p.pulsa("Aceptar");
        p.espera("TSAT");
        p.igual(QString::number(Ventanas(p, "Selección Aparatos Clientes")), "0",
                "ventanas de elección tras aceptar la primera");
        p.igual(walk::Texto(p, "Ser/Sust."), serie, "el número de serie elegido");
        p.igual(Combo(p, "Modelo"), "UE55", "el modelo del aparato elegido");
        p.pestanya("Condiciones");
        p.clic(p.campo("Avería"));
        p.teclea("NO ENCIENDE");
        p.pulsa("Grabar");
        p.igual(
            p.filas("SELECT NUMERO, NOMBRE, MARCA, MODELO, SERIE FROM REPARACIONES WHERE NUMERO > :O ORDER BY NUMERO",
                    {o}),
            {orden(1) + "|" + cliente + "|SAMSUNG|UE55|" + serie, orden(2) + "|" + cliente + "|SAMSUNG|UE55|" + serie},
            "los dos avisos");

        p.paso("Ctrl+L abre la ficha de la clienta una vez");
        p.pestanya("Resguardo");
        for (const QString& desde : {QStringLiteral("Nombre/Valor Búsqueda"), QStringLiteral("Marca")}) {
            p.clic(p.campo(desde));
            p.tecla(Qt::Key_L, Qt::ControlModifier);
            p.espera("customers::TFClientes");
            p.igual(QString::number(Ventanas(p, "Ficha de Cliente")), "1", "fichas abiertas con Ctrl+L desde " + desde);
            p.igual(walk::Texto(p, "Nombre/Valor Búsqueda"), cliente, "la ficha de la clienta");
            p.pulsa("Salir");
            p.espera("TSAT");
            p.igual(QString::number(Ventanas(p, "Ficha de Cliente")), "0", "fichas tras salir desde " + desde);
        }

        p.paso("Un tercer aparato tecleado: la ayuda abierta desde un campo no ejecuta su salida");
        p.pulsa("Nueva reparación");
        p.escribe("Nombre/Valor Búsqueda", cliente);
        p.escribe("Marca", "LG");
        p.escribe("Tipo", "TELEVISOR");
        // A model the catalogue lacks is told (the next day yesterday's order
        // knows it); the focus goes on to the serial number.
        if (d == 1) p.responde(ui::MessageKind::Information, "Este valor no está definido.", ui::Result::Ok);
        p.escribe("Modelo", "OLED77");
        p.verifica(p.gui([&] { return QApplication::focusWidget() == p.campo("Ser/Sust."); }),
                   "el foco en el número de serie: " + p.arbol());
        // F1 there opens the help: the serial's exit rule (the customer's
        // devices) must wait until the user leaves the field.
        p.tecla(Qt::Key_F1);
        p.espera("TFHelp");
        p.tecla(Qt::Key_Escape);
        p.espera("TSAT");
        p.igual(QString::number(Ventanas(p, "Selección Aparatos Clientes")), "0",
                "elección de aparato abierta por la ayuda");
        p.teclea(serieLg);
        p.tab();
        p.igual(Combo(p, "Modelo"), "OLED77", "el modelo tecleado");
        p.pestanya("Condiciones");
        p.clic(p.campo("Avería"));
        p.teclea("SIN SONIDO");
        p.pulsa("Grabar");
        p.igual(p.filas("SELECT MARCA, TIPO_APARATO, MODELO, SERIE FROM REPARACIONES WHERE NUMERO = :N", {o + 3}),
                {"LG|TELEVISOR|OLED77|" + serieLg}, "el tercer aparato, como se tecleó");

        p.paso("El presupuesto: la mano de obra sale del tiempo al precio hora de la condición");
        walk::Proceso(p, "Presupuestar");
        p.pestanya("Presupuesto");
        p.pulsa("Editar");
        Hoy(p, "Fecha Presupuesto");
        // The labour typed over is worked out from the time again, and the status bar says so.
        p.escribe("Mano de Obra", "45");
        p.pulsa("Recalcular importes presupuesto");
        p.contiene(Estado(p), {"La mano de obra sale del tiempo"}, "el aviso de la mano de obra");
        p.escribe("Tiempo", "1");
        p.teclea("30");
        p.tab();
        p.igual(walk::Texto(p, "Mano de Obra"), "45,00", "la mano de obra de hora y media");
        p.contiene(Estado(p), {"1 h 30 min a 30,00 la hora = 45,00"}, "el aviso del tiempo");
        LineaOrden(p, "DBGridRepuestosPresupuesto", NuevaFila::Boton, {"", "CABLE ANTENA", "2", "5"});
        p.pulsa("Grabar");
        p.igual(p.filas("SELECT CAST(C_PRECIO_MANO_OBRA AS NUMERIC(9,2)), P_HORAS, P_MINUTOS, "
                        "CAST(P_MANO_OBRA AS NUMERIC(9,2)), CAST(P_BRUTO AS NUMERIC(9,2)), "
                        "CAST(P_LIQUIDO AS NUMERIC(9,2)) FROM REPARACIONES WHERE NUMERO = :N",
                        {o + 3}),
                {"30.00|1|30|45.00|55.00|66.55"}, "el presupuesto con su mano de obra");
        const QString presupuesto = ImprimePdf(p);
        p.contiene(presupuesto,
                   {"PRESUPUESTO", "CABLE ANTENA 2 5,00 10,00", "Mano de obra (1 h 30 min) 45,00", "Bruto 55,00",
                    "TOTAL PRESUPUESTO 66,55 €"},
                   "el presupuesto impreso, sus líneas suman el bruto");

        p.paso("Aceptado y reparado, la factura lleva la mano de obra y su número en el PDF");
        walk::Proceso(p, "Aceptación");
        walk::Proceso(p, "Reparación");
        p.pestanya("Reparación");
        p.responde(ui::MessageKind::Confirmation, "¿Borrar recambios actuales?", ui::Result::No);
        p.pulsa("Cargar datos del presupuesto");
        walk::Proceso(p, "Facturar");
        p.pestanya("Facturas");
        p.pulsa("Generar Documento Cliente");
        p.pulsa("Grabar");
        p.igual(p.filas("SELECT SERIE_FACTURA, FACTURA, CAST(F_MANO_OBRA AS NUMERIC(9,2)), "
                        "CAST(F_BRUTO AS NUMERIC(9,2)) FROM REPARACIONES WHERE NUMERO = :N",
                        {o + 3}),
                {"01|" + n + "|45.00|55.00"}, "la factura de la reparación");
        const QString factura = ImprimePdf(p);
        p.contiene(factura, {"CABLE ANTENA 2 5,00 10,00", "Mano de obra (1 h 30 min) 45,00", "Base imponible 55,00"},
                   "la factura impresa, sus líneas suman el bruto");
        p.verifica(walk::PdfsArchivados(p).contains("OT_FAC_01_" + n + ".PDF", Qt::CaseInsensitive),
                   "el PDF de la factura con su serie y número: " + walk::PdfsArchivados(p).join(", "));

        p.paso("Incidencias, movimientos y cambios de estado: la rejilla arriba de su página");
        // Each page by its tab (the coverage list reads the presses), then its grid's place.
        const auto rejillaArriba = [&](const QString& pagina, const char* rejilla) {
            const int arriba = p.gui([&] {
                auto* g = p.activa()->findChild<QWidget*>(rejilla);
                auto* paginas = p.activa()->findChild<QTabWidget*>();
                return g && paginas && g->isVisible() ? g->mapTo(paginas->currentWidget(), QPoint(0, 0)).y() : -1;
            });
            p.verifica(arriba >= 0 && arriba < 40,
                       QString("la rejilla de \"%1\" a %2 píxeles del borde de su página").arg(pagina).arg(arriba));
        };
        p.pestanya("Incid.");
        rejillaArriba("Incid.", "dbgIncidenciasReparaciones");
        p.pestanya("Movimientos");
        rejillaArriba("Movimientos", "grReparacionesMovimientos");
        p.pestanya("Cambios Estados");
        rejillaArriba("Cambios Estados", "DBGrid6");

        p.paso("Buscar Reparación por campo: los campos por sus títulos");
        p.pestanya("Resguardo");
        p.clic(p.campo("Nombre/Valor Búsqueda"));
        p.tecla(Qt::Key_F7);
        p.espera("QDialog", "Ventana de Localización");
        p.igual(p.gui([&] { return p.activa()->findChild<QComboBox*>("cbCampos")->currentText(); }), "Nombre",
                "el campo elegido en \"Campos Disponibles\"");
        p.teclea(cliente + "*");
        p.pulsa("Filtrar");
        Foto(p, "recepcion-localizacion");
        p.igual(QString::number(
                    p.gui([&] { return p.activa()->findChild<QAbstractItemView*>("Grid")->model()->rowCount(); })),
                "3", "las reparaciones de la clienta");
        p.pulsa("Cancelar");
        p.espera("TSAT");

        p.paso("La ayuda IRIS sin su libro dice dónde va");
        p.pestanya("Reparación");
        p.pulsa("Mostrar ayuda IRIS Philips TV");
        p.espera("QDialog", "Ayuda IRIS TV");
        const QString aviso = p.gui([&] {
            QStringList t;
            for (QLabel* l : p.activa()->findChildren<QLabel*>())
                if (l->isVisible()) t << l->text();
            return t.join('\n');
        });
        Foto(p, "recepcion-ayuda-iris");
        p.contiene(aviso, {"PhilipsTVIRIS.xls", QDir::toNativeSeparators(p.carpeta())}, "el aviso del libro que falta");
        p.tecla(Qt::Key_Escape);
        p.espera("TSAT");

        p.paso("Entrada rápida: tres aparatos de una vez, contados al final");
        p.menu({"Gestión", "Entrada Rápida de Aparatos"});
        p.espera("QDialog", "Entrada Rápida de Aparatos");
        for (const auto& [etiqueta, texto] :
             std::initializer_list<std::pair<QString, QString>>{{"Empresa", cliente},
                                                                {"Marca", "SAMSUNG"},
                                                                {"Tipo", "TELEVISOR"},
                                                                {"Modelo", "UE55"},
                                                                {"Udes.", "3"},
                                                                {"Su Referencia", "LOTE-" + n}})
            p.escribe(etiqueta, texto);
        p.responde(ui::MessageKind::Information, "Creadas 3 reparaciones.", ui::Result::Ok);
        p.pulsa("Generar Reparaciones");
        p.igual(QString::number(p.gui([&] { return p.activa()->findChild<QProgressBar*>()->value(); })), "3",
                "la barra de progreso al final");
        Foto(p, "recepcion-entrada-rapida");
        p.igual(p.filas("SELECT NUMERO, NOMBRE, MARCA, MODELO, PROCESO FROM REPARACIONES WHERE SU_REFERENCIA = :R "
                        "ORDER BY NUMERO",
                        {"LOTE-" + n}),
                {orden(4) + "|" + cliente + "|SAMSUNG|UE55|4", orden(5) + "|" + cliente + "|SAMSUNG|UE55|4",
                 orden(6) + "|" + cliente + "|SAMSUNG|UE55|4"},
                "las reparaciones de la entrada rápida");
        p.pulsa("Salir");
        p.espera("TSAT");
    });
}

}  // namespace
