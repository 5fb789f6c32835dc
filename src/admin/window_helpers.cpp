/*
 * Shared helpers that save and close datasets, and that turn the ticks of a list into stored text
 * and back. Each list item carries its tag in Qt::UserRole, which both directions of the
 * conversion rely on.
 */
#include "admin/window_helpers.h"

#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <QListWidget>
#include <QStringList>

namespace admin {

bool GuardaYCierra(std::initializer_list<db::Dataset*> datasets) {
    return ui::guard([&] {
        // All rows are posted before any dataset closes, so a refused post leaves every one of
        // them open.
        for (db::Dataset* d : datasets)
            if (d->isActive() && d->isEditing()) d->post();
        for (db::Dataset* d : datasets) d->close();
    });
}

void LlenaListaMarcada(QListWidget* lista, db::Connection& c, const QString& sql) {
    db::Query q(c, sql);
    q.execute();
    while (q.next()) {
        auto* i = new QListWidgetItem(q.value(0).asString(), lista);
        i->setData(Qt::UserRole, int(q.value(1).asInt()));
        i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
        i->setCheckState(Qt::Unchecked);
    }
}

QString TextoMarcados(const QListWidget* lista) {
    QStringList n;
    for (int i = 0; i < lista->count(); ++i)
        if (lista->item(i)->checkState() == Qt::Checked)
            n << QString::asprintf("%2.2d", lista->item(i)->data(Qt::UserRole).toInt());
    // Ticked tags 3 and 12 give "[03,12]"; no ticks give an empty string, not "[]".
    return n.isEmpty() ? QString() : "[" + n.join(',') + "]";
}

void MarcaDeTexto(QListWidget* lista, const QString& texto) {
    QList<int> marcados;
    QString v = texto.trimmed();
    v.remove('[').remove(']');
    for (const QString& s : v.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = s.trimmed().toInt(&ok);
        // Parts that are not numbers are passed over: "[03, 7,x]" ticks 3 and 7.
        if (ok) marcados << n;
    }
    for (int i = 0; i < lista->count(); ++i)
        lista->item(i)->setCheckState(marcados.contains(lista->item(i)->data(Qt::UserRole).toInt()) ? Qt::Checked
                                                                                                    : Qt::Unchecked);
}

}  // namespace admin
