/*
 * Drives the program's windows as a user would, with captions, keys and mouse events, so that the
 * walks can share longer steps. Reads of widgets go through the Paseo's gui, which hands a value
 * back; direct mouse events on views go through actua, where a missing item throws Fallo. For a
 * document's lines the order is ClienteDocumento, Linea, DejaLineas and then Guarda, each relying
 * on the window and focus the one before leaves. For the till, AltaFamiliaTpv comes before
 * AltaArticuloTpv, which files its articles under family 01. Some steps check their result in the
 * database, while others leave the check, and closing the window, to the caller.
 */
#include "walks/steps.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QTextEdit>
#include <QTest>

#include <optional>
#include <QToolButton>

namespace walk {

// The cell is scrolled into view before its rectangle is taken, or the click could land outside
// the visible area. Events go to the viewport because visualRect is given in its coordinates and
// the view takes its mouse events there.
void DobleClic(Paseo& p, QAbstractItemView* v, int fila, int columna) {
    p.actua([v, fila, columna] {
        const QModelIndex i = v->model()->index(fila, columna);
        if (!i.isValid()) throw Fallo("no hay tal celda en la vista");
        v->scrollTo(i);
        // What a mouse sends: press and release, then the second press as a
        // double click, and its release.
        const QPoint c = v->visualRect(i).center();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, c);
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, c);
        QTest::mouseRelease(v->viewport(), Qt::LeftButton, Qt::NoModifier, c);
    });
}

// Fields left empty in the notice are skipped, so the form keeps whatever it proposes for them.
// The step ends with the fault typed and nothing saved; saving is up to the caller.
void TecleaAviso(Paseo& p, const Aviso& a) {
    p.pulsa("Nueva reparación");
    p.escribe("Nombre/Valor Búsqueda", a.cliente);
    if (!a.nif.isEmpty()) p.escribe("NIF", a.nif);
    if (!a.telefono.isEmpty()) p.escribe("Teléfono", a.telefono);
    p.escribe("Marca", "SAMSUNG");
    p.escribe("Tipo", "TELEVISOR");
    // The answer has to be ready before the model is typed, since an unknown model raises the
    // message while that field is being filled in.
    if (a.modeloNuevo) p.responde(ui::MessageKind::Information, "Este valor no está definido.", ui::Result::Ok);
    p.escribe("Modelo", a.modelo);
    if (!a.serie.isEmpty()) p.escribe("Ser/Sust.", a.serie);
    if (!a.agencia.isEmpty()) p.escribe("Agencia", a.agencia);
    // The fault's field is on this page, so the page is brought to the front before the field is
    // clicked.
    p.pestanya("Condiciones");
    p.clic(p.campo("Avería"));
    p.teclea(a.averia);
}

// Needs a name not yet on file: the check reads by name and expects exactly one row, such as
// "23456789D|CIEZA". It closes the window it opened.
void AltaCliente(Paseo& p, const QString& nombre, const QString& nif, const QString& ciudad) {
    p.menu({"Auxiliares", "Clientes"});
    p.espera("customers::TFClientes");
    p.pulsa("Insertar registro");
    p.escribe("Nombre/Valor Búsqueda", nombre);
    p.escribe("NIF", nif);
    p.escribe("Ciudad", ciudad);
    p.pulsa("Guardar cambios");
    p.igual(p.filas("SELECT NIF, CIUDAD FROM CLIENTES WHERE NOMBRE = :NOMBRE", {nombre}), {nif + "|" + ciudad},
            "la ficha de " + nombre);
    p.pulsa("Salir");
}

// The code is typed without looking for its field, because the new record leaves the focus there.
// The window stays open and nothing is checked, so the caller has to press "Salir".
void AltaRecambio(Paseo& p, const QString& codigo, const QString& descripcion, const QString& precio) {
    p.menu({"Almacén", "Artículos"});
    p.espera("articles::TFRMArticulos");
    p.pulsa("Nuevo Recambio");
    p.teclea(codigo);
    p.tab();
    p.escribe("Descripción", descripcion);
    p.escribe("P.V.P", precio);
    p.pulsa("Editar/Guardar");
}

void ClienteDocumento(Paseo& p, const QString& nombre) {
    p.escribe("Nombre/Valor Búsqueda", nombre);
    // The search may fill in the customer at once or open a window to choose from. Comparing the
    // active window with this one tells which happened; in the second case the row offered is
    // accepted as it stands.
    QWidget* documento = p.activa();
    p.pulsa("Buscar Cliente");
    if (p.activa() != documento) {
        p.espera("QDialog", "Localización");
        p.pulsa("Aceptar");
    }
}

// An empty argument means that the cell is passed over untouched, so a line can be given by code
// alone or by description alone. The line is typed and ended with Return, but leaving the grid is
// the caller's step.
void Linea(Paseo& p, const QString& codigo, const QString& descripcion, const QString& unidades,
           const QString& precio) {
    p.pulsa("Añadir línea (Insert)");
    // The cells in the order the grid shows them, by their captions, as
    // a user reads them (the delivery note starts with the units).
    const QStringList titulos = p.gui([&] {
        QStringList t;
        auto* g = qobject_cast<QTableView*>(QApplication::focusWidget());
        if (!g) return t;
        const QHeaderView* h = g->horizontalHeader();
        for (int v = 0; v < h->count(); ++v) {
            const int c = h->logicalIndex(v);
            if (!h->isSectionHidden(c) && g->columnWidth(c) > 0)
                t << g->model()->headerData(c, Qt::Horizontal).toString();
        }
        return t;
    });
    p.verifica(!titulos.isEmpty(), "el foco en la rejilla de líneas tras \"+\": " + p.arbol());
    // No value means a column this step does not fill, while an empty string means one of its four
    // columns to be left as it is; the second still counts as found.
    const auto valor = [&](const QString& t) -> std::optional<QString> {
        if (t == QStringLiteral("Código")) return codigo;
        if (t == QStringLiteral("Descripción")) return descripcion;
        // The units' caption varies between the documents' grids, so its beginning is enough.
        // "Precio" is compared whole instead, or "Precio IVA" would be taken for it.
        if (t.startsWith("Ud") || t.startsWith("Unid")) return unidades;
        if (t == "Precio") return precio;
        return std::nullopt;
    };
    // Counts the columns still to be met: code, description, units and price. Each must appear
    // once, since a second match would use up the place of another column.
    int faltan = 4;
    for (const QString& t : titulos) {
        const std::optional<QString> v = valor(t);
        if (v) {
            if (!v->isEmpty()) p.teclea(*v);
            --faltan;
        }
        // Tested before the tab, so the Return below falls in the last cell filled. With Código,
        // Descripción, Udes. and Precio, that makes three tabs and a Return in Precio.
        if (faltan == 0) break;
        p.tab();
    }
    p.verifica(faltan == 0, "las columnas de la línea: " + titulos.join(", "));
    p.tecla(Qt::Key_Return);
}

// Any field outside the grid would take the focus away; this one is used because the documents
// share its caption.
void DejaLineas(Paseo& p) { p.clic(p.campo("Nombre/Valor Búsqueda")); }

// The key is compared with the model's column 0, trimmed, and the first row that matches is taken;
// an empty key means the first row. The title is the column's caption.
void ClicCelda(Paseo& p, QAbstractItemView* v, const QString& clave, const QString& titulo) {
    p.actua([v, clave, titulo] {
        const QAbstractItemModel* m = v->model();
        // Starting at row 0 for an empty key also skips the search below, whose condition stops
        // once a row is set. With no rows it stays at -1 and the step ends in Fallo.
        int columna = -1, fila = clave.isEmpty() && m->rowCount() > 0 ? 0 : -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == titulo) columna = c;
        for (int f = 0; f < m->rowCount() && fila < 0; ++f)
            if (m->index(f, 0).data().toString().trimmed() == clave) fila = f;
        if (columna < 0 || fila < 0) throw Fallo(("no hay celda «" + clave + "» / «" + titulo + "»").toStdString());
        const QModelIndex i = m->index(fila, columna);
        v->scrollTo(i);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, v->visualRect(i).center());
    });
}

// Does nothing when no save button is both visible and enabled, so it can be called where an
// earlier step may already have saved. All the buttons of that name are tried, because a hidden
// one may come first.
void Guarda(Paseo& p) {
    const bool encendido = p.gui([&] {
        for (QToolButton* b : p.activa()->findChildren<QToolButton*>("navGuardar"))
            if (b->isVisible() && b->isEnabled()) return true;
        return false;
    });
    if (encendido) p.pulsa("Guardar cambios");
}

// Finds a button by its place, for captions that repeat in a window: it must start to the right of
// the field's left edge and lie on the same row.
QWidget* BotonJunto(Paseo& p, const QString& etiqueta, const QString& caption) {
    QWidget* campo = p.campo(etiqueta);
    QWidget* b = p.gui([&]() -> QWidget* {
        QWidget* w = p.activa();
        // Field and button may have different parents, so both rectangles are moved to the
        // window's coordinates before they are compared.
        const QRect g(campo->mapTo(w, QPoint(0, 0)), campo->size());
        for (QAbstractButton* x : w->findChildren<QAbstractButton*>()) {
            // Two centres less than 8 pixels apart in height count as the same row: 100 and 107
            // match, 100 and 108 do not. The first button that fits is returned, not the nearest.
            const QRect bg(x->mapTo(w, QPoint(0, 0)), x->size());
            if (x->isVisible() && x->text() == caption && bg.left() > g.left() &&
                qAbs(bg.center().y() - g.center().y()) < 8)
                return x;
        }
        return nullptr;
    });
    p.verifica(b, QString("el botón %1 de %2").arg(caption, etiqueta));
    return b;
}

// The search is limited to the panel of processes, so a button with the same caption elsewhere in
// the window is not pressed. The confirmation is prepared before the click that raises it.
void Proceso(Paseo& p, const QString& boton) {
    QWidget* b = p.gui([&]() -> QWidget* {
        if (QWidget* panel = p.activa()->findChild<QWidget*>("scrbProcesos"))
            for (QAbstractButton* x : panel->findChildren<QAbstractButton*>())
                if (x->isVisible() && x->text() == boton) return x;
        return nullptr;
    });
    p.verifica(b, "el botón de proceso " + boton);
    p.responde(ui::MessageKind::Confirmation, "¿Cambiar Estado?", ui::Result::Yes);
    p.clic(b);
}

// Reads line edits and both kinds of text box. Another kind of widget gives an empty string, so an
// empty result does not prove that the field is empty.
QString Texto(Paseo& p, const QString& etiqueta) {
    QWidget* c = p.campo(etiqueta);
    return p.gui([c] {
        if (auto* e = qobject_cast<QLineEdit*>(c)) return e->text();
        if (auto* e = qobject_cast<QPlainTextEdit*>(c)) return e->toPlainText();
        if (auto* e = qobject_cast<QTextEdit*>(c)) return e->toPlainText();
        return QString();
    });
}

// A file that cannot be opened reads as empty, so a check for some text in it fails without a
// separate test for the file.
QString LeeFichero(const QString& fichero) {
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// The oldest comes first: Time sorts from the newest and Reversed turns it round. Name filters
// ignore case unless told otherwise, so files ending in .PDF are listed too.
QStringList PdfsArchivados(Paseo& p) {
    return QDir(p.fichero("Documentos PDF")).entryList({"*.pdf"}, QDir::Files, QDir::Time | QDir::Reversed);
}

// The list passed in must be taken before printing. Exactly one new name is expected: a document
// written over an existing file adds none and fails here.
QString PdfNuevo(Paseo& p, const QStringList& antes) {
    QStringList nuevos = PdfsArchivados(p);
    for (const QString& f : antes) nuevos.removeAll(f);
    p.verifica(nuevos.size() == 1, "un PDF nuevo en Documentos PDF: " + nuevos.join(", "));
    const QString pdf = p.fichero("Documentos PDF/" + nuevos.value(0));
    // Kept beside the steps' screenshots, to be looked at.
    if (const QString fotos = qEnvironmentVariable("BRENVO_WALK_SHOTS"); !fotos.isEmpty())
        QFile::copy(pdf, fotos + "/" + nuevos.value(0));
    return p.pdf(pdf);
}

// Stricter than being inside the window: the caption must also fit in its section. All the columns
// that fail are gathered with their measurements before the check, and a view that is neither a
// table nor a tree fails as having no header.
void ColumnasEnteras(Paseo& p, QAbstractItemView* v, const QString& que) {
    const QStringList cortadas = p.gui([&] {
        QStringList fuera;
        QHeaderView* h = nullptr;
        if (auto* t = qobject_cast<QTableView*>(v)) h = t->horizontalHeader();
        else if (auto* t = qobject_cast<QTreeView*>(v)) h = t->header();
        if (!h) return QStringList{"sin cabecera"};
        const int ancho = v->viewport()->width();
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c)) continue;
            const QString titulo = v->model()->headerData(c, Qt::Horizontal).toString();
            const int x = h->sectionViewportPosition(c);
            // The style's header margin is taken off the width, as the caption cannot use it. With
            // a section of 80 and a margin of 4, a title 76 wide fits and one of 77 is reported.
            const int hueco = h->sectionSize(c) - h->style()->pixelMetric(QStyle::PM_HeaderMargin);
            if (x < 0 || x + h->sectionSize(c) > ancho || h->fontMetrics().horizontalAdvance(titulo) > hueco)
                fuera << QString("%1 (en %2, %3 de ancho; se ven %4)")
                             .arg(titulo)
                             .arg(x)
                             .arg(h->sectionSize(c))
                             .arg(ancho);
        }
        return fuera;
    });
    p.verifica(cortadas.isEmpty(), que + ": columnas cortadas: " + cortadas.join(", "));
}

// Clicks the first product whose text contains the one given, so the text has to be long enough to
// tell it from those listed before.
void Toca(Paseo& p, const QString& texto) {
    auto* l = p.gui([&] { return p.activa() ? p.activa()->findChild<QListWidget*>("ilbProductos") : nullptr; });
    p.verifica(l != nullptr, "la lista de productos");
    p.actua([l, texto] {
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->text().contains(texto)) {
                l->scrollToItem(l->item(i));
                QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  l->visualItemRect(l->item(i)).center());
                return;
            }
        throw Fallo(QString("no hay producto %1 en la lista").arg(texto).toStdString());
    });
}

// The final check reads the whole table and expects one row, so this step is for a database that
// has no families yet.
void AltaFamiliaTpv(Paseo& p) {
    p.menu({"Almacén", "Familias"});
    QWidget* familias = p.espera("QDialog", "Familias");
    p.pulsa("Insertar registro");
    p.teclea("01");
    p.tab();
    // The name the till shows, typed into its cell of the grid.
    auto* rejilla = p.gui([&] { return familias->findChild<QAbstractItemView*>("DBGrid1"); });
    p.verifica(rejilla != nullptr, "la rejilla de familias");
    p.actua([rejilla] {
        const QAbstractItemModel* m = rejilla->model();
        int columna = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Descripción TPV")) columna = c;
        if (columna < 0) throw Fallo("no hay columna «Descripción TPV»");
        // The new family is looked for in row 0, which holds while it is the one row in the grid.
        const QModelIndex i = m->index(0, columna);
        rejilla->scrollTo(i);
        QTest::mouseClick(rejilla->viewport(), Qt::LeftButton, Qt::NoModifier, rejilla->visualRect(i).center());
    });
    p.teclea("BEBIDAS");
    p.tecla(Qt::Key_Return);
    // The click toggles the box, and the TRUE expected below relies on a new family starting with
    // it off.
    p.clic(p.gui([&] { return familias->findChild<QCheckBox*>("DBCheckTPV"); }));
    Guarda(p);
    p.igual(p.filas("SELECT FAMILA, TPV, DESCRIPCION_TPV FROM FAMILIAS"), {"01|TRUE|BEBIDAS"}, "la familia");
    p.pulsa("Salir");
}

// Expects the articles window to be open already and leaves it open, so several articles can be
// entered in a row.
void AltaArticuloTpv(Paseo& p, const QString& codigo, const QString& descripcion, const QString& pvp) {
    p.pulsa("Nuevo");
    p.escribe("Código", codigo);
    p.escribe("Descripción", descripcion);
    p.escribe("Familia", "01");
    p.escribe("P.V.P", pvp);
    p.pulsa("Editar/Guardar");
    p.igual(p.filas("SELECT DESCRIPCION_ARTICULO, FAMILIA FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {codigo}),
            {descripcion + "|01"}, "la ficha del artículo " + codigo);
}

void ConfiguraTpv(Paseo& p) {
    p.pulsa("Configurar");
    p.espera("QDialog", "Configuración del TPV");
    // The lists are chosen from: opened with a click, the item by its first
    // letters, taken with Intro.
    const auto elige = [&](const QString& etiqueta, const QString& inicio) {
        p.clic(p.campo(etiqueta));
        p.teclea(inicio);
        p.tecla(Qt::Key_Return);
    };
    elige("Serie de Factura", "01");
    elige("Forma de Pago", "CONTADO");
    elige("Almacén", "A");
    p.escribe("Cliente Tíquet", "CLIENTE CONTADO");
    p.pulsa("Aceptar");
}

// Reads the invoice that the window shows on opening, without searching, so the till's sale must
// be the one shown there. The total is compared as displayed text and not as a number.
void FacturaTpv(Paseo& p, const QString& total) {
    p.menu({"Gestión", "Facturas de Venta"});
    p.espera("invoicing::TFFacturas");
    p.igual(Texto(p, "Nombre/Valor Búsqueda"), "CLIENTE CONTADO", "la factura que se ve");
    // The totals' captions stand above their fields.
    p.igual(p.gui([&] {
        auto* e = p.activa()->findChild<QLineEdit*>("DBEditLIQUIDO");
        return e ? e->text() : QString();
    }),
            total, "su total");
    p.pulsa("Salir");
}

QString SacaPdf(Paseo& p, const QString& plantilla, const char* vuelta) {
    // Taken before anything is pressed, because the new file is recognised by not being in this
    // list.
    const QStringList antes = walk::PdfsArchivados(p);
    p.espera("TFSelInformeFormato");
    // Returns the button if it is in the state asked for, and null otherwise. Asking for the state
    // to be changed means that an option already right is not clicked and toggled the wrong way.
    // The & that marks a shortcut is removed before comparing.
    auto boton = [&](const QString& texto, bool marcado) {
        return p.gui([&]() -> QWidget* {
            for (QAbstractButton* x : p.activa()->findChildren<QAbstractButton*>())
                if (x->isVisible() && x->text().remove('&') == texto && x->isChecked() == marcado) return x;
            return nullptr;
        });
    };
    if (QWidget* b = boton("Generar PDF", false)) p.clic(b);
    // The other outputs are switched off, so that pressing the template leaves a file and does not
    // also preview, print, mail or open it.
    for (const char* otra : {"Vista Preliminar", "Imprimir", "Enviar por E-Mail", "Exportar", "Mostrar PDF"})
        if (QWidget* b = boton(QString::fromUtf8(otra), true)) p.clic(b);
    p.pulsa(plantilla);
    // Waits for the window the caller names before looking for the file, as its return shows that
    // the printing has ended.
    p.espera(vuelta);
    return walk::PdfNuevo(p, antes);
}

}  // namespace walk
