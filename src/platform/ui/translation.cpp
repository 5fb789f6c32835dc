/*
 * Loads Qt's Spanish catalogue and installs it on the application; the static pointer set on
 * success makes later calls return true at once.
 */
#include "platform/ui/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

bool installSpanishTranslation() {
    static QTranslator* qt = nullptr;
    if (qt) return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    // "qt_es" gathers qtbase_es and the modules' catalogues (multimedia).
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The full catalogue is tried first, then qtbase alone; a failure leaves qt null, so a later
    // call tries again.
    if (!t->load(QLocale(QLocale::Spanish, QLocale::Spain), "qt", "_", folder) &&
        !t->load(QLocale(QLocale::Spanish, QLocale::Spain), "qtbase", "_", folder)) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    qt = t;
    return true;
}

}  // namespace ui
