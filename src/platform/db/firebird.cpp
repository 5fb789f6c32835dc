/*
 * Gives access to Firebird's shared entry points and turns its failures into db::Error. The
 * interface pointers are fetched on first use and kept in function statics. A caught FbException
 * hands its status to toError, which reads the formatted text and the raw code vector, builds an
 * Error from both, and for a few known conditions swaps in a Spanish message for the user.
 */
#include "platform/db/firebird.h"

#include <ibase.h>

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace db::fb {

using namespace Firebird;

IMaster* master() {
    static IMaster* m = fb_get_master_interface();
    return m;
}

IUtil* util() {
    static IUtil* u = master()->getUtilInterface();
    return u;
}

IProvider* provider() {
    static IProvider* p = master()->getDispatcher();
    return p;
}

// raw_ must stay declared before wrapper_ in the class: members are initialised in that order, and
// the wrapper takes the raw pointer.
Status::Status() : raw_(master()->getStatus()), wrapper_(raw_) {}

// The status belongs to Firebird's allocator, so it is released with dispose and not with delete.
Status::~Status() { raw_->dispose(); }

namespace {

// "violation of PRIMARY or UNIQUE KEY constraint "PK_X" on table "X"
// -Problematic key value is ("A" = 1)": the table and the key, in Spanish.
QString duplicateKey(const QString& text) {
    static const QRegularExpression table("on table \"([^\"]+)\"");
    // The greedy match runs to the last closing parenthesis on the line, so a value that holds
    // parentheses stays whole.
    static const QRegularExpression key("Problematic key value is \\((.*)\\)");
    const QRegularExpressionMatch t = table.match(text), k = key.match(text);
    QString s = QStringLiteral("Ya hay otro registro con la misma clave");
    if (t.hasMatch()) s += " en " + t.captured(1);
    if (k.hasMatch()) s += " (" + k.captured(1).trimmed() + ")";
    return s + QStringLiteral(": no se ha guardado.");
}

}  // namespace

Error toError(IStatus* status, const QString& context) {
    char buf[4096];
    util()->formatStatus(buf, sizeof buf, status);
    QString text = QString::fromUtf8(buf).trimmed();
    // A flat vector of clusters, each a kind followed by its data, closed by isc_arg_end.
    const ISC_STATUS* v = status->getErrors();
    int sqlcode = isc_sqlcode(v);
    std::vector<long> codes;
    QString exceptionName;
    for (int i = 0; v[i] != isc_arg_end;) {
        ISC_STATUS kind = v[i];
        if (kind == isc_arg_gds) {
            codes.push_back(long(v[i + 1]));
            i += 2;
        } else if (kind == isc_arg_cstring) {
            // A counted string takes three slots (kind, length, pointer) where other kinds take
            // two. A wrong step would read data as a kind: gds, code, cstring, length, pointer,
            // end is visited at 0, 2 and 5.
            i += 3;
        } else {
            i += 2;
        }
    }
    long first = codes.empty() ? 0 : codes.front();
    if (std::find(codes.begin(), codes.end(), long(isc_except)) != codes.end()) {
        // Firebird 3 formats a user exception as "exception N\n-NAME\n-text".
        const QStringList lines = text.split('\n');
        for (int i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i].trimmed().startsWith("exception ")) {
                exceptionName = lines[i + 1].trimmed();
                if (exceptionName.startsWith('-')) exceptionName.remove(0, 1);
                break;
            }
        }
    }
    Error err(text, sqlcode, first, std::move(codes), exceptionName);
    err.setStatement(context);
    // What users meet on a busy LAN is said in their words; Firebird's
    // text stays with the error for the log.
    QString said;
    // The first condition that matches wins; with no match, said stays empty and the error goes
    // out with Firebird's own text.
    if (err.isLockConflict())
        said = QStringLiteral(
            "Otro usuario estaba guardando el mismo registro a la vez: no se ha guardado nada. "
            "Vuelva a intentarlo.");
    else if (err.hasCode(isc_bad_segstr_id) || err.hasCode(isc_bad_segstr_handle) ||
             text.startsWith(QLatin1String("BLOB not found")))
        said =
            QStringLiteral("Otro usuario ha cambiado lo que se estaba leyendo mientras se leía: vuelva a intentarlo.");
    else if (err.isUniqueViolation()) said = duplicateKey(text);
    else if (err.isConnectionLost())
        said = QStringLiteral(
            "Se ha perdido la conexión con la base de datos: el servidor se ha parado o la red no responde.");
    if (!said.isEmpty()) {
        // codes was moved into err above, so the list is taken back from there.
        Error spoken(said, sqlcode, first, err.gdsCodes(), exceptionName);
        spoken.setStatement(context);
        spoken.setEngineMessage(text);
        return spoken;
    }
    return err;
}

Error toError(const FbException& e, const QString& context) { return toError(e.getStatus(), context); }

}  // namespace db::fb
