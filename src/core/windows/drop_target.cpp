/*
 * Lets a widget take files dragged from the desktop, and copies files into a folder without
 * replacing what is there. TDropTarget filters the widget's events: the receiver is asked when a
 * drag enters, FDropAllowed keeps the answer for the moves that follow, and the drop hands over
 * the paths. Copying works apart from that: CopiaSinSobrescribir gets a free name from NombreLibre
 * and tries again when the name is taken meanwhile.
 */
#include "core/windows/drop_target.h"

#include "core/utils/error.h"
#include "platform/ui/messages.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

// The widget's own acceptDrops setting is read before the body turns it on, so the destructor can
// put it back.
TDropTarget::TDropTarget(QWidget* AHandle, IDragDrop* ADragDrop)
    : FHandle(AHandle), FDragDrop(ADragDrop), aceptabaAntes_(AHandle && AHandle->acceptDrops()) {
    if (!FHandle) return;
    FHandle->setAcceptDrops(true);
    FHandle->installEventFilter(this);
}

TDropTarget::~TDropTarget() {
    // FHandle is a QPointer, so it reads null when the widget was destroyed first; nothing is left
    // to restore then.
    if (!FHandle) return;
    FHandle->removeEventFilter(this);
    FHandle->setAcceptDrops(aceptabaAntes_);
}

QStringList TDropTarget::Rutas(const QMimeData* datos) {
    QStringList rutas;
    if (!datos || !datos->hasUrls()) return rutas;
    for (const QUrl& u : datos->urls())
        if (u.isLocalFile() && !u.toLocalFile().isEmpty()) rutas << QDir::cleanPath(u.toLocalFile());
    return rutas;
}

bool TDropTarget::eventFilter(QObject* o, QEvent* e) {
    if (o != FHandle || !FDragDrop) return false;
    // QDragEnterEvent derives from QDragMoveEvent, so one answer serves both. Returning true keeps
    // the event from the widget's own handlers.
    auto responde = [this](QDragMoveEvent* d) {
        if (FDropAllowed) {
            d->setDropAction(Qt::CopyAction);
            d->accept();
        } else {
            d->ignore();
        }
        return true;
    };
    switch (e->type()) {
    case QEvent::DragEnter: {
        auto* d = static_cast<QDragEnterEvent*>(e);
        FDropAllowed = false;
        try {
            const QStringList rutas = Rutas(d->mimeData());
            FDropAllowed = !rutas.isEmpty() && FDragDrop->DropAllowed(rutas);
        } catch (...) {
            // Any failure refuses the drag, without a word.
            FDropAllowed = false;
        }
        return responde(d);
    }
    case QEvent::DragMove: return responde(static_cast<QDragMoveEvent*>(e));
    case QEvent::DragLeave: return true;
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        const QStringList rutas = Rutas(d->mimeData());
        if (!rutas.isEmpty()) ui::guard([&] { FDragDrop->Drop(rutas); });
        // Declared as a copy, not a move, so the program the files come from keeps its originals.
        d->setDropAction(Qt::CopyAction);
        d->accept();
        FDropAllowed = false;
        return true;
    }
    default: return false;
    }
}

namespace {

// A name, not a path: the copies stay inside their folder.
void compruebaNombre(const QString& nombre) {
    if (nombre.isEmpty() || nombre == "." || nombre == ".." || nombre.contains('/') || nombre.contains('\\') ||
        nombre.contains(QChar(0)))
        throw utils::Error(QString("«%1» no es un nombre de fichero válido: no puede llevar carpetas.").arg(nombre));
}

}  // namespace

// Only the last extension stays behind the number: when "a.tar.gz" is taken, the next name tried
// is "a.tar (2).gz".
QString NombreLibre(const QString& carpeta, const QString& nombre) {
    compruebaNombre(nombre);
    const QDir dir(carpeta);
    if (!dir.exists(nombre)) return nombre;
    const QFileInfo fi(nombre);
    const QString base = fi.completeBaseName();
    const QString ext = fi.suffix().isEmpty() ? QString() : '.' + fi.suffix();
    for (int n = 2;; ++n) {
        const QString otro = QString("%1 (%2)%3").arg(base).arg(n).arg(ext);
        if (!dir.exists(otro)) return otro;
    }
}

QString CopiaSinSobrescribir(const QString& origen, const QString& carpeta, const QString& nombre) {
    const QFileInfo fuente(origen);
    if (!fuente.isFile()) throw utils::Error(QString("No se encuentra el fichero «%1».").arg(origen));
    if (!QDir().mkpath(carpeta)) throw utils::Error(QString("No se puede crear la carpeta «%1».").arg(carpeta));
    const QString deseado = nombre.isEmpty() ? fuente.fileName() : nombre;
    compruebaNombre(deseado);
    // QFile::copy never replaces a file; another workstation may take the
    // name between the look and the copy, so look again.
    for (int intento = 0; intento < 100; ++intento) {
        const QString libre = NombreLibre(carpeta, deseado);
        QFile f(origen);
        if (f.copy(QDir(carpeta).filePath(libre))) return libre;
        // If the name is still free after a failed copy, the cause was not a clash, and another
        // try would not help. If it now exists, the loop looks for the next free name.
        if (!QDir(carpeta).exists(libre))
            throw utils::Error(QString("No se puede copiar «%1» en «%2»: %3").arg(origen, carpeta, f.errorString()));
    }
    throw utils::Error(QString("No se puede copiar «%1» en «%2».").arg(origen, carpeta));
}
