/*
 * Stores a grid's columns as a JSON object and reads them back in the same order. A file that does
 * not exist is a normal, empty result, while one that cannot be opened, parsed or recognised
 * throws GridLayoutError. The whole document is checked before its columns are read one by one.
 */
#include "platform/ui/grid_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace ui {

namespace {
const QString formatName = QStringLiteral("brenvo-grid");
constexpr int formatVersion = 1;
}  // namespace

void GridLayout::save(const QString& path) const {
    QJsonArray list;
    for (const GridColumnLayout& c : columns)
        list.append(QJsonObject{{"field", c.field}, {"title", c.title}, {"width", c.width}, {"readOnly", c.readOnly}});
    const QJsonObject root{{"format", formatName}, {"version", formatVersion}, {"columns", list}};
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // open or write leaves the earlier layout in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0 ||
        !f.commit())
        throw GridLayoutError(QStringLiteral("No se puede guardar la disposición de columnas en \"%1\": %2")
                                  .arg(QDir::toNativeSeparators(path), f.errorString()));
}

std::optional<GridLayout> GridLayout::load(const QString& path) {
    QFile f(path);
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly))
        throw GridLayoutError(QStringLiteral("No se puede leer la disposición de columnas de \"%1\": %2")
                                  .arg(QDir::toNativeSeparators(path), f.errorString()));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    // A document that is not an object gives an empty one here, which then fails the format check
    // below.
    const QJsonObject root = doc.object();
    if (err.error != QJsonParseError::NoError || root.value("format").toString() != formatName ||
        !root.value("columns").isArray())
        throw GridLayoutError(QStringLiteral("El fichero \"%1\" no es una disposición de columnas válida.")
                                  .arg(QDir::toNativeSeparators(path)));
    GridLayout layout;
    for (const QJsonValue& v : root.value("columns").toArray()) {
        const QJsonObject o = v.toObject();
        const QString field = o.value("field").toString();
        // A column without a field name is skipped and the rest still load.
        if (field.isEmpty()) continue;
        // Missing or mistyped values fall back to an empty title, width 0 and not read-only; a
        // negative width such as -5 also becomes 0.
        layout.columns.append(
            {field, o.value("title").toString(), qMax(0, o.value("width").toInt()), o.value("readOnly").toBool()});
    }
    return layout;
}

}  // namespace ui
