// Stored caption translations of windows (table TRADUCCIONES): one row per
// captioned label, generated the first time a window is translated.

#include "datamodule/dm.h"

#include "platform/db/error.h"
#include "platform/db/query.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QWidget>

namespace {

QString nombreVentana(const QWidget* form) {
    return form->objectName().isEmpty() ? QString(form->metaObject()->className()) : form->objectName();
}

// The property that holds what the user reads as the component's caption;
// null when it has none.
const char* propiedadTitulo(const QObject* o) {
    if (qobject_cast<const QLabel*>(o) || qobject_cast<const QAbstractButton*>(o) || qobject_cast<const QAction*>(o))
        return "text";
    if (qobject_cast<const QGroupBox*>(o) || qobject_cast<const QMenu*>(o)) return "title";
    return nullptr;
}

QList<QObject*> componentes(QWidget* form) { return form->findChildren<QObject*>(); }

}  // namespace

void TDM::GeneraTraduccionForm(QWidget* form) {
    const QString ventana = nombreVentana(form);
    TTRaducciones->close();
    TTRaducciones->setFilter({});
    TTRaducciones->open();
    const int ancho = TTRaducciones->fieldByName("ORIGINAL").size();
    for (QObject* o : componentes(form)) {
        auto* label = qobject_cast<QLabel*>(o);
        if (!label || o->objectName().isEmpty() || label->text().isEmpty()) continue;
        // A caption the column cannot hold whole would come back cut.
        if (ancho > 0 && label->text().size() > ancho) continue;
        TTRaducciones->append();
        TTRaducciones->fieldByName("FORM").setAsString(ventana);
        TTRaducciones->fieldByName("CONTROL").setAsString(o->objectName());
        TTRaducciones->fieldByName("ORIGINAL").setAsString(label->text());
        TTRaducciones->fieldByName("NUEVO").setAsString(label->text());
        try {
            TTRaducciones->post();
        } catch (const db::Error& e) {
            // Another workstation opening the same window for the first time
            // wrote this label's row meanwhile: its row stands.
            if (!e.isUniqueViolation()) throw;
            TTRaducciones->cancel();
        }
    }
    TTRaducciones->close();
}

void TDM::LeeTraduccionForm(QWidget* form) {
    const QString ventana = nombreVentana(form);
    const qint64 filas =
        db::Query::scalar(DatabaseMAESTROS, "SELECT COUNT(*) FROM TRADUCCIONES WHERE FORM = :FORM", {{"FORM", ventana}})
            .asInt();
    if (filas == 0) GeneraTraduccionForm(form);
    TTRaducciones->close();
    TTRaducciones->setIndexName("FORM;CONTROL");
    TTRaducciones->setFilter("FORM = :FORM", {{"FORM", ventana}});
    struct Cierre {
        db::TableDataset* t;
        ~Cierre() {
            try {
                t->close();
                t->setFilter({});
            } catch (...) {
            }
        }
    } cierre{TTRaducciones};
    TTRaducciones->open();
    for (QObject* o : componentes(form)) {
        if (o->objectName().isEmpty()) continue;
        if (!TTRaducciones->locate("FORM;CONTROL", {db::Value(ventana), db::Value(o->objectName())})) continue;
        const char* propiedad = propiedadTitulo(o);
        if (!propiedad)
            throw db::Error(
                QString("El componente %1 de %2 no tiene título que traducir").arg(o->objectName(), ventana));
        o->setProperty(propiedad, TTRaducciones->fieldByName("NUEVO").asString());
    }
}
