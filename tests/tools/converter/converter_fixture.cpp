/*
 * Sets up a Paradox folder in a temporary path and a Conversor that reads it and writes to the
 * test connection, and gathers its log lines. Sources go in through tabla, which also refills the
 * list; after a conversion filas and entero read the target back, while huella and triggersActivos
 * show whether sources and triggers are as before. The helpers count on SetUp having run to its
 * end.
 */
#include "tools/converter/converter_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

using namespace converter;

namespace test {

void ConverterTest::SetUp() {
    DatabaseTest::SetUp();
    // A skipped or failed base leaves conv_ null, which reset() in TearDown accepts.
    if (IsSkipped() || HasFatalFailure()) return;
    carpeta_ = tempPath("paradox");
    QDir().mkpath(carpeta_);
    conv_ = std::make_unique<Conversor>(conn());
    QObject::connect(conv_.get(), &Conversor::linea, [this](const QString& l) { log_ << l; });
    conv_->AbreParadox(carpeta_);
    conv_->RellenaLista();
}

void ConverterTest::TearDown() {
    // The Conversor works on the base's connection, so it has to go first.
    conv_.reset();
    DatabaseTest::TearDown();
}

void ConverterTest::tabla(const QString& nombre, const std::vector<ParadoxColumn>& columnas,
                          const std::vector<std::vector<QVariant>>& filas, const QString& carpeta) {
    const QString destino = carpeta.isEmpty() ? carpeta_ : carpeta;
    QDir().mkpath(destino);
    writeParadoxTable(destino + "/" + nombre + ".db", columnas, filas);
    conv_->RellenaLista();
}

std::string ConverterTest::lineas(std::initializer_list<QString> l) { return QStringList(l).join("\n").toStdString(); }

std::string ConverterTest::filas(const QString& sql) {
    QStringList out;
    db::Query q(conn(), sql);
    q.execute();
    while (q.next()) {
        QStringList v;
        // A null shows as <null> and an empty text as nothing, so tests can tell them apart.
        for (const db::Value& x : q.row()) v << (x.isNull() ? QString("<null>") : x.asString());
        out << v.join("|");
    }
    return out.join("\n").toStdString();
}

qint64 ConverterTest::entero(const QString& sql) { return db::Query::scalar(conn(), sql).asInt(); }

QByteArray ConverterTest::huella() const {
    QCryptographicHash h(QCryptographicHash::Sha256);
    QDirIterator it(carpeta_, QDir::Files, QDirIterator::Subdirectories);
    QStringList ficheros;
    while (it.hasNext()) ficheros << it.next();
    // QDirIterator promises no order; sorting makes equal folders hash alike.
    ficheros.sort();
    for (const QString& f : ficheros) {
        QFile file(f);
        file.open(QIODevice::ReadOnly);
        h.addData(f.toUtf8());
        h.addData(file.readAll());
    }
    return h.result();
}

bool ConverterTest::triggersActivos() {
    // A trigger that is missing counts like an inactive one: the total falls below 6.
    return entero(
               "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_INACTIVE = 0 AND RDB$TRIGGER_NAME IN "
               "('ALMACENES_BD', 'ALMACENES_BIU', 'ARTICULOS_BIU', 'CLIENTES_AIU', 'CLIENTES_BI0', "
               "'REPARACIONES_BIU')") == 6;
}

QStringList ConverterTest::lineasCon(const QString& texto) const {
    QStringList l;
    for (const QString& x : log_)
        if (x.contains(texto)) l << x;
    return l;
}

int ConverterTest::fila(const QString& tabla) const {
    const auto& l = conv_->lista();
    for (size_t i = 0; i < l.size(); ++i)
        if (l[i].tabla == tabla) return int(i);
    return -1;
}

}  // namespace test
