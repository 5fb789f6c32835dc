#include "platform/ui/styles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

namespace ui::styles {

namespace {

const QString plainName = QStringLiteral("Windows");
QString current = plainName;

// Each sheet names its style on its first line: /* Lavender Classico */
QMap<QString, QString> carried() {
    static QMap<QString, QString> sheets = [] {
        QMap<QString, QString> map;
        for (const QFileInfo& fi : QDir(":/styles").entryInfoList({"*.qss"}, QDir::Files)) {
            QFile f(fi.absoluteFilePath());
            if (!f.open(QIODevice::ReadOnly)) continue;
            QString text = QString::fromUtf8(f.readAll());
            QString first = text.section('\n', 0, 0).trimmed();
            if (!first.startsWith("/*") || !first.endsWith("*/")) continue;
            map.insert(first.mid(2, first.size() - 4).trimmed(), text);
        }
        return map;
    }();
    return sheets;
}

QString canonical(const QString& name) {
    if (name.compare(plainName, Qt::CaseInsensitive) == 0) return plainName;
    for (const QString& n : carried().keys())
        if (n.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return n;
    return {};
}

}  // namespace

QStringList names() {
    QStringList list{plainName};
    QStringList others = carried().keys();
    others.sort(Qt::CaseInsensitive);
    list += others;
    return list;
}

QString active() { return current; }

QString sheet(const QString& name) {
    QString n = canonical(name);
    return n == plainName ? QString() : carried().value(n);
}

void apply(const QString& name) {
    const QString n = canonical(name);
    if (n.isEmpty()) throw StyleError(QStringLiteral("No existe el estilo \"%1\".").arg(name));
    // One base style under every sheet, so the sheets look alike everywhere.
    // Once a sheet is set the application's style is the sheet's own, whose
    // name is not the base's: the base is known by the object instead, and
    // every style or sheet set again re-styles every window.
    static QPointer<QStyle> base;
    if (!base) {
        if (QApplication::style()->name().compare("fusion", Qt::CaseInsensitive) == 0 && qApp->styleSheet().isEmpty())
            base = QApplication::style();
        else base = QApplication::setStyle("Fusion");
    }
    const QString text = sheet(n);
    if (qApp->styleSheet() != text) qApp->setStyleSheet(text);
    current = n;
}

}  // namespace ui::styles
