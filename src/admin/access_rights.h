#pragma once
// The access rights TFAccesos ("Definición de Accesos"): the users of the
// main program (USUARIOS: password, process buttons, order pages,
// management rights, till right, fixed filter of the repair list) and the
// options of the main menu each one is denied (ACCESOS, one row per denied
// option; "Borrar" denies deleting). Rights count from the user's next
// start. Passwords are stored as the hash the login checks; a save that
// would leave no administrator with this window is refused.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/db/dataset.h"

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TDM;

namespace db {
class Connection;
class Transaction;
}  // namespace db

namespace admin {

// An option of the access tree: "Borrar", then the main menu's items by
// their component names, submenus with their items.
struct OpcionAcceso {
    QString nombre;
    QString caption;  // without "&"
    QList<OpcionAcceso> hijos;
};
QList<OpcionAcceso> OpcionesAcceso();

// The component names that reach this window: its menu item and the menus above it.
QStringList OpcionesDeAccesos();

// Replaces the denied options of `usuario` in one transaction. base::Error
// when no administrator would keep this window afterwards (while one had it).
void GuardaPermisos(db::Connection& c, const QString& usuario, const QStringList& denegadas);

// The administrators (role RDB$ADMIN) that can open this window; `sinUsuario` left out.
qint64 AdministradoresConAccesos(db::Connection& c, const QString& sinUsuario = {}, db::Transaction* t = nullptr);

class TFAccesos : public QDialog {
    Q_OBJECT
public:
    explicit TFAccesos(TDM& dm, QWidget* parent = nullptr);
    ~TFAccesos() override;

    // "&Cargar Permisos", "&Guardar Permisos", "&Nuevo Usuario", "&Eliminar Usuario".
    void CargaPermisos();
    void GuardaPermisos();
    void NuevoUsuario();
    void EliminaUsuario();

    QTreeWidget* arbol() const { return arbol_; }
    QLineEdit* clave() const { return clave_; }
    // The node of an option, or null.
    QTreeWidgetItem* nodo(const QString& opcion) const;

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // base::Error when deleting the current user leaves no administrator with this window.
    void compruebaBorrado();

    TDM& dm_;
    db::Dataset* usuarios_;
    db::Dataset* accesos_;
    QLineEdit* usuario_;
    QLineEdit* clave_;
    QTreeWidget* arbol_;
    std::vector<db::ScopedHandler> manejadores_;
};

}  // namespace admin
