#pragma once
// Files dragged from the desktop onto a window: the window serves
// IDragDrop, and a TDropTarget, made when the window is and freed before it
// goes, asks it whether the files may be dropped and hands them over.

#include <QObject>
#include <QPointer>
#include <QStringList>

class QMimeData;
class QWidget;

class IDragDrop {
public:
    virtual ~IDragDrop() = default;
    // May these files (full paths, in the order the desktop gives them) be dropped?
    virtual bool DropAllowed(const QStringList& paths) = 0;
    // Take them.
    virtual void Drop(const QStringList& paths) = 0;
};

class TDropTarget : public QObject {
    Q_OBJECT
public:
    // The receiver is not owned; it must outlive the target.
    TDropTarget(QWidget* AHandle, IDragDrop* ADragDrop);
    ~TDropTarget() override;  // the window stops taking drops

    // The local files a drag carries, in order; empty when it carries none.
    static QStringList Rutas(const QMimeData* datos);

    bool FDropAllowed = false;  // the answer for the drag in progress

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QPointer<QWidget> FHandle;
    IDragDrop* FDragDrop;
    bool aceptabaAntes_;
};

// The name to give a file in `carpeta` so it replaces none there: `nombre`
// itself when it is free, else "base (2).ext", "base (3).ext"... A name with
// a folder in it ("../x", "/tmp/x") is refused with utils::Error.
QString NombreLibre(const QString& carpeta, const QString& nombre);

// Copies `origen` into `carpeta` under `nombre` (empty: its own name), or
// under the next free name when a file of that name is there already, so a
// stored document is never overwritten. Returns the name given (without
// folder); utils::Error when the copy fails or the name is a path.
QString CopiaSinSobrescribir(const QString& origen, const QString& carpeta, const QString& nombre = {});
