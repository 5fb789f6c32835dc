#include "datamodule/rules/support.h"

namespace dm {

void mascara(db::Dataset& ds, const QStringList& campos, const QString& mascara) {
    for (const QString& c : campos)
        if (db::Field* f = ds.findField(c)) f->setEditMask(mascara);
}

}  // namespace dm
