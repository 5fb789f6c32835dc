#pragma once
// Reads a dBase file back with an independent reader (Debian's python3-dbf),
// never with the suite's own code, for the tests of what the suite writes.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace test {

struct DbfContents {
    int languageDriver = -1;
    QString codepage;            // python-dbf's name: "cp1252", "cp850"...
    QJsonArray fields;           // [name, type letter, width, decimals]
    QList<QJsonObject> records;  // field name (upper case) -> value; blank fields are null
    int deleted = 0;             // records marked deleted
    QString error;               // what the reader said when it failed

    QJsonValue value(int record, const QString& field) const { return records.at(record).value(field); }
    // [name, type, width, decimals] of a field, empty when missing.
    QJsonArray field(const QString& name) const {
        for (const auto& f : fields)
            if (f.toArray().at(0).toString() == name) return f.toArray();
        return {};
    }
};

inline DbfContents readDbf(const QString& path) {
    static const char* script = R"PY(
import dbf, json, sys
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
out = {"ldid": open(sys.argv[1], "rb").read(30)[29], "codepage": t.codepage.name,
       "fields": [], "records": [], "deleted": 0}
for n in t.field_names:
    info = t.field_info(n)
    out["fields"].append([n.upper(), chr(info[0]), info[1], info[2]])
for r in t:
    if dbf.is_deleted(r):
        out["deleted"] += 1
        continue
    row = {}
    for n in t.field_names:
        v = r[n]
        if v is not None and hasattr(v, "isoformat"):
            v = v.isoformat()
        elif isinstance(v, str):
            v = v.rstrip()
        row[n.upper()] = v
    out["records"].append(row)
t.close()
print(json.dumps(out))
)PY";
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, path});
    p.waitForFinished(30000);
    DbfContents c;
    if (p.exitCode() != 0) {
        c.error = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return c;
    }
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    c.languageDriver = o.value("ldid").toInt();
    c.codepage = o.value("codepage").toString();
    c.fields = o.value("fields").toArray();
    for (const auto& r : o.value("records").toArray()) c.records << r.toObject();
    c.deleted = o.value("deleted").toInt();
    return c;
}

// Makes a dBase file with python3-dbf: `spec` in its notation
// ("NAME C(12); AMOUNT N(16,2)"), some rows as a Python literal list of tuples.
inline void makeDbfWithPython(const QString& path, const QString& spec, const QString& codepage,
                              const QString& rows = "[]") {
    const QString script = QString(R"PY(
import dbf, datetime, sys
t = dbf.Table(sys.argv[1], sys.argv[2], codepage=sys.argv[3])
t.open(dbf.READ_WRITE)
for r in %1:
    t.append(r)
t.close()
)PY")
                               .arg(rows);
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, path, spec, codepage});
    p.waitForFinished(30000);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

}  // namespace test
