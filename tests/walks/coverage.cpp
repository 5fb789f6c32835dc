/*
 * Finds what the walks cover by matching patterns in their source text, without running them. One
 * pass gathers the menu paths, another the clicked captions, and the README gives the items under
 * a heading. Captions go through the same cleaning, so they compare as plain strings, and the
 * comparison turns the disagreements into one message.
 */
#include "walks/coverage.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace walk {

namespace {

QString Carpeta() { return qEnvironmentVariable("BRENVO_SOURCE_DIR") + "/tests/walks"; }

// A file that can't be opened reads as empty text, so callers see no matches instead of an error.
QString Lee(const QString& fichero) {
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// Captures a literal's contents with escapes left as written; an escaped quote doesn't end it.
const QRegularExpression& Cadena() {
    static const QRegularExpression c(R"re("((?:[^"\\]|\\.)*)")re");
    return c;
}

}  // namespace

// Drops each "&" not followed by another: "&Ver" gives "Ver", and "A && B" keeps one, "A & B".
QString Limpia(QString s) {
    s.remove(QRegularExpression("&(?!&)"));
    return s.simplified();
}

QMap<QString, QString> FuentesDePaseos() {
    QMap<QString, QString> r;
    for (const QString& nombre : QDir(Carpeta()).entryList({"*.cpp"}, QDir::Files))
        if (nombre != "coverage.cpp" && nombre != "coverage_test.cpp" && nombre != "harness_test.cpp")
            r.insert(nombre, Lee(Carpeta() + "/" + nombre));
    return r;
}

QMap<QString, QString> MenusRecorridos() {
    QMap<QString, QString> r;
    const QRegularExpression llamada(R"(\bmenu(?:Apagado)?\(\s*\{([^}]*)\}\s*\))");
    const QMap<QString, QString> fuentes = FuentesDePaseos();
    for (auto f = fuentes.cbegin(); f != fuentes.cend(); ++f)
        for (auto m = llamada.globalMatch(f.value()); m.hasNext();) {
            QStringList partes;
            for (auto c = Cadena().globalMatch(m.next().captured(1)); c.hasNext();)
                partes << Limpia(c.next().captured(1));
            // Fewer than two literals make no menu path. When several walks open the same item,
            // the last file in name order is kept.
            if (partes.size() >= 2) r.insert(partes.join(" > "), f.key());
        }
    return r;
}

QStringList BotonesPulsados() {
    QStringList r;
    const QRegularExpression llamada(
        R"re(\b(?:pulsa|pestanya|walk::boton)\(\s*(?:QStringLiteral\()?"((?:[^"\\]|\\.)*)"|\bProceso\(\s*p\s*,\s*"((?:[^"\\]|\\.)*)")re");
    for (const QString& texto : FuentesDePaseos())
        for (auto m = llamada.globalMatch(texto); m.hasNext();) {
            const auto x = m.next();
            // Group 2 is filled only by the Proceso form, so an empty group 1 selects it.
            r << Limpia(x.captured(1).isEmpty() ? x.captured(2) : x.captured(1));
        }
    r.removeDuplicates();
    return r;
}

QStringList ListaDelReadme(const QString& titulo) {
    QStringList r;
    bool dentro = false;
    const QRegularExpression item(R"(^\s*[-*]\s*`([^`]+)`)");
    for (const QString& linea : Lee(Carpeta() + "/README.md").split('\n')) {
        // A "### " line doesn't match, so subheadings stay inside their section; the next "## "
        // ends it.
        if (linea.startsWith("## ")) dentro = linea.mid(3).trimmed() == titulo;
        else if (dentro)
            if (const auto m = item.match(linea); m.hasMatch()) r << Limpia(m.captured(1));
    }
    return r;
}

// A walked item absent from `items` isn't reported here; the menu test checks that itself.
QString ComparaCobertura(const QStringList& items, const QStringList& recorridos, const QStringList& pendientes,
                         const QString& listaPendientes) {
    QStringList enNinguno, pendienteRecorrido, noEsta;
    for (const QString& i : items) {
        if (!recorridos.contains(i) && !pendientes.contains(i)) enNinguno << i;
        if (recorridos.contains(i) && pendientes.contains(i)) pendienteRecorrido << i;
    }
    for (const QString& i : pendientes)
        if (!items.contains(i)) noEsta << i;
    QStringList r;
    if (!enNinguno.isEmpty())
        r << QString("ningún paseo los recorre ni están en «%1»:\n  %2").arg(listaPendientes, enNinguno.join("\n  "));
    if (!pendienteRecorrido.isEmpty())
        r << QString("están en «%1» y un paseo ya los recorre (quítelos de esa lista):\n  %2")
                 .arg(listaPendientes, pendienteRecorrido.join("\n  "));
    if (!noEsta.isEmpty())
        r << QString("están en «%1» y el programa no los tiene:\n  %2").arg(listaPendientes, noEsta.join("\n  "));
    return r.join("\n");
}

}  // namespace walk
