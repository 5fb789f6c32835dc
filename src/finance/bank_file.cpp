/*
 * Turns one remittance into a file of fixed-width direct-debit records. LeeRemesa gathers and
 * checks the data, LineasCuaderno19 lays it out as lines, and EscribeFichero encodes the lines and
 * puts the finished file in place of the old one. Text is made fit for Windows-1252 before it is
 * cut or padded, so one character is one byte and the widths hold. Amounts are handled as whole
 * cents of at most ten digits. registroCuaderno checks the records both when the lines are built
 * and when they are written.
 */
#include "finance/bank_file.h"

#include "core/utils/identifiers.h"

#include "datamodule/dm.h"
#include "platform/db/query.h"
#include "platform/files/text_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace finance {

namespace {

constexpr int kAnchoRegistro = 162;
constexpr qint64 kMaximoImporte = 9999999999;  // ten digits of cents

// What a field can hold: one byte of the code page a character and no
// control character. Control characters and line breaks become a blank
// (runs of blanks one), invisible marks (a right-to-left mark) go, a letter
// the code page lacks is written as its plain letter when it has one, '?'
// otherwise. Done before a value is cut to its width.
QString textoCuaderno(const QString& v) {
    QString out;
    out.reserve(v.size());
    // Goes by code points, not UTF-16 units, so a character stored as a surrogate pair gives one
    // '?' and not two.
    for (char32_t u : v.toUcs4()) {
        const auto cat = QChar::category(u);
        if (cat == QChar::Other_Control || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph ||
            QChar::isSpace(u)) {
            out += ' ';
        } else if (cat == QChar::Other_Format) {
            continue;
        } else if (files::holdsWindows1252(u)) {
            // The cast loses nothing: the characters of Windows-1252 all fit in one UTF-16 unit.
            out += QChar(char16_t(u));
        } else {
            QString llano;
            // The decomposition splits a letter from its marks and the marks are dropped: "ő"
            // becomes "o". One character may also give several, as the ligature "ﬁ" gives "fi",
            // which is why the width is cut only afterwards. A single piece that does not fit
            // discards the whole and leaves '?'.
            for (QChar c : QString::fromUcs4(&u, 1).normalized(QString::NormalizationForm_KD)) {
                if (c.category() == QChar::Mark_NonSpacing) continue;
                if (!files::holdsWindows1252(c.unicode()) || c.category() == QChar::Other_Control) {
                    llano.clear();
                    break;
                }
                llano += c;
            }
            out += llano.isEmpty() ? QStringLiteral("?") : llano;
        }
    }
    // Also strips blanks at both ends, so padding starts from the bare value.
    return out.simplified();
}

// Both helpers keep the first characters of a value that is too long and differ only in the side
// they pad: "12" in a width of 4 is "12" and two blanks here, two blanks and "12" in aDerecha.
QString aIzquierda(const QString& v, int ancho) { return textoCuaderno(v).left(ancho).leftJustified(ancho, ' '); }
QString aDerecha(const QString& v, int ancho) { return textoCuaderno(v).left(ancho).rightJustified(ancho, ' '); }
QString enBlancos(int ancho) { return QString(ancho, ' '); }
// An invalid date, such as that of a remittance with a null F_ABONO, becomes six blanks so the
// record keeps its width.
QString fechaCuaderno(const QDate& d) { return d.isValid() ? d.toString("ddMMyy") : enBlancos(6); }
// Ten is a minimum width: a longer number is not cut and would lengthen the record, so amounts are
// limited before they get here.
QString cuenta10(qint64 n) { return QString("%1").arg(n, 10, 10, QChar('0')); }

// Rounds instead of truncating because the product may fall just short: 0.29 * 100 is
// 28.999999999999996, which must give 29 and not 28.
qint64 centimos(double importe) { return qint64(std::llround(importe * 100)); }

// A record's bytes, checked as the bank reads them: its width in bytes, no
// control byte.
QByteArray registroCuaderno(const QString& linea) {
    const QByteArray r = files::encodeWindows1252(linea);
    const bool limpio = std::none_of(r.begin(), r.end(), [](char c) {
        // Where char is signed, an accented letter is a negative value and would pass for a
        // control byte without this cast.
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
    if (r.size() != kAnchoRegistro || !limpio)
        throw base::Error(QStringLiteral("Un registro del fichero de la remesa no tiene %1 caracteres de texto: %2")
                              .arg(kAnchoRegistro)
                              .arg(linea.left(4)));
    return r;
}

// The common start of a record, 16 characters: a four-digit code, the NIF in nine and three zeros.
QString cabeceraNif(const DatosRemesa& d, const char* codigo) { return QString(codigo) + aDerecha(d.nif, 9) + "000"; }

}  // namespace

// The limits are tested on the rounded cents, so -0.004 counts as zero and is accepted, while
// -0.01 is refused.
QString ImporteCuaderno(double importe) {
    const qint64 c = centimos(importe);
    if (c < 0)
        throw RemesaNoExportable(
            QStringLiteral("Un importe negativo (%1) no se puede enviar al banco.").arg(importe, 0, 'f', 2));
    // 99999999.99 gives 9999999999 and still fits; one cent more needs eleven digits.
    if (c > kMaximoImporte)
        throw RemesaNoExportable(
            QStringLiteral("El importe %1 no cabe en el fichero del banco.").arg(importe, 0, 'f', 2));
    return cuenta10(c);
}

QStringList LineasCuaderno19(const DatosRemesa& d) {
    QStringList l;
    l << cabeceraNif(d, "5180") + fechaCuaderno(d.hoy) + enBlancos(6) + aIzquierda(d.empresa, 40) + enBlancos(20) +
             aDerecha(d.entidad, 4) + aDerecha(d.oficina, 4) + enBlancos(12) + enBlancos(40) + enBlancos(14);
    l << cabeceraNif(d, "5380") + fechaCuaderno(d.hoy) + fechaCuaderno(d.abono) + aIzquierda(d.empresa, 40) +
             aDerecha(d.entidad, 4) + aDerecha(d.oficina, 4) + aDerecha(d.dc, 2) + aDerecha(d.cuenta, 10) +
             enBlancos(8) + "02" + enBlancos(10) + enBlancos(40) + enBlancos(14);
    qint64 total = 0;
    for (const Adeudo& a : d.adeudos) {
        const QString importe = ImporteCuaderno(a.importe);
        // Adds the rounded cents and not the doubles, so the total matches the sum of the amounts
        // written.
        total += centimos(a.importe);
        // The account must already have the form EEEE-OOOO-DC-NNNNNNNNNN: offsets 0, 5, 10 and 13
        // step over the hyphens. The widths add up to the record: 16 + 12 + 40 + 20 for the
        // account + 10 + 6 + 10 + 17 + 23 + 8 = 162. Changing one field means adjusting the blanks
        // beside it.
        l << cabeceraNif(d, "5680") + aIzquierda(a.codigoContable, 12) + aIzquierda(a.titular, 40) +
                 aIzquierda(a.cuenta.mid(0, 4), 4) + aIzquierda(a.cuenta.mid(5, 4), 4) +
                 aIzquierda(a.cuenta.mid(10, 2), 2) + aIzquierda(a.cuenta.mid(13, 10), 10) + importe + enBlancos(6) +
                 enBlancos(10) + aDerecha(QString("N/F:%1/%2").arg(a.serie).arg(a.factura), 17) + enBlancos(23) +
                 enBlancos(8);
    }
    // Amounts that fit one by one may still add up to more than ten digits.
    if (total > kMaximoImporte)
        throw RemesaNoExportable(QStringLiteral("El total de la remesa (%1) no cabe en el fichero del banco.")
                                     .arg(double(total) / 100, 0, 'f', 2));
    // The two closing records carry the number of debits and a number of records. With 3 debits
    // the first writes 5, the debits plus the 5380 and 5880 records, and the second writes 7, the
    // whole list.
    const qint64 n = qint64(d.adeudos.size());
    l << cabeceraNif(d, "5880") + enBlancos(12) + enBlancos(40) + enBlancos(20) + cuenta10(total) + enBlancos(6) +
             cuenta10(n) + cuenta10(n + 2) + enBlancos(20) + enBlancos(18);
    l << cabeceraNif(d, "5980") + enBlancos(12) + enBlancos(40) + "0001" + enBlancos(16) + cuenta10(total) +
             enBlancos(6) + cuenta10(n) + cuenta10(n + 4) + enBlancos(20) + enBlancos(18);
    // Only the check matters here, the bytes are dropped: a record of the wrong width stops the
    // remittance before a file is written.
    for (const QString& linea : l) registroCuaderno(linea);
    return l;
}

DatosRemesa LeeRemesa(TDM& dm, const QString& remesa) {
    db::Connection& c = dm.DatabaseMAESTROS;
    DatosRemesa d;
    d.hoy = QDate::currentDate();
    {
        db::Query q(c, "SELECT FIRST 1 NIF, EMPRESA FROM DATOS_EMPRESA");
        q.execute();
        if (q.next()) {
            d.nif = q.value(0).asString().trimmed();
            d.empresa = q.value(1).asString().trimmed();
        }
    }
    {
        // The left join keeps a remittance whose CUENTA_BANCO matches no account, so finding no
        // row means that the remittance itself does not exist.
        db::Query q(c,
                    "SELECT R.F_ABONO, C.ENTIDAD, C.OFICINA, C.DC, C.CUENTA FROM REMESAS R "
                    "LEFT JOIN CUENTAS_REMESAS C ON C.CODIGO = R.CUENTA_BANCO WHERE R.REMESA = :R");
        q.setParam("R", remesa);
        q.execute();
        if (!q.next()) throw RemesaNoExportable(QString("No existe la remesa %1.").arg(remesa));
        if (!q.value(0).isNull()) d.abono = q.value(0).asDate();
        d.entidad = q.value(1).asString().trimmed();
        d.oficina = q.value(2).asString().trimmed();
        d.dc = q.value(3).asString().trimmed();
        d.cuenta = q.value(4).asString().trimmed();
    }
    // Problems are collected, not thrown one at a time, so the user sees them together. A single
    // entry is enough for nothing to be returned.
    QStringList fallos;
    // The presenter is the company: the bank refuses a file without its NIF or name.
    if (d.nif.isEmpty() || d.empresa.isEmpty())
        fallos << QStringLiteral(
            "Faltan los datos del presentador (el nombre y el NIF de la empresa): se indican en Configuración > "
            "Cabeceras Empresas, campos «Empresa» y «NIF».");
    // No account leaves its fields blank; one that is there must be right.
    if (!(d.entidad + d.oficina + d.dc + d.cuenta).isEmpty() &&
        !utils::DigitosControlCuenta(d.entidad, d.oficina, d.dc, d.cuenta))
        fallos << QStringLiteral("La cuenta bancaria de la remesa (%1-%2-%3-%4) tiene mal los dígitos de control.")
                      .arg(d.entidad, d.oficina, d.dc, d.cuenta);
    // The debtor is the invoice's customer, by its code: legal names repeat.
    db::Query q(c,
                "SELECT E.SERIE_FACTURA, E.FACTURA, E.NEFECTO, E.LIQUIDO, F.NOMBRE, CL.NOMBRE, CL.CODIGO_CONTABLE, "
                "CL.RAZON_SOCIAL, CL.CUENTA, CL.CODIGO_IBAN FROM EFECTOS E "
                "LEFT JOIN CABECERAS_FACTURAS F ON F.SERIE_FACTURA = E.SERIE_FACTURA AND F.FACTURA = E.FACTURA "
                "LEFT JOIN CLIENTES CL ON CL.NOMBRE = F.NOMBRE WHERE E.REMESA = :R "
                "ORDER BY E.SERIE_FACTURA, E.FACTURA, E.NEFECTO, E.ID");
    q.setParam("R", remesa);
    q.execute();
    // Each failed check ends its bill with continue, so a bill adds at most one problem and the
    // later checks can count on the earlier ones.
    while (q.next()) {
        Adeudo a;
        a.serie = q.value(0).asString().trimmed();
        a.factura = int(q.value(1).asInt());
        a.efecto = int(q.value(2).asInt());
        a.importe = q.value(3).asDouble();
        const QString efecto = QString("%1/%2-%3").arg(a.serie).arg(a.factura).arg(a.efecto);
        // The left joins give nulls instead of dropping the bill, so one without its invoice or
        // customer is reported and not silently left out of the file.
        if (q.value(4).isNull()) {
            fallos << QStringLiteral("Efecto %1: no se encuentra su factura.").arg(efecto);
            continue;
        }
        if (q.value(5).isNull()) {
            fallos << QStringLiteral("Efecto %1: no se encuentra la ficha del cliente %2.")
                          .arg(efecto, q.value(4).asString().trimmed());
            continue;
        }
        a.codigoContable = q.value(6).asString().trimmed();
        a.titular = q.value(7).asString().trimmed();
        a.cuenta = q.value(8).asString().trimmed();
        const QString cliente = q.value(5).asString().trimmed();
        // A card with only the IBAN: its Spanish account, when it checks.
        if (!utils::CuentaValida(a.cuenta)) {
            const QString deIBAN = utils::CuentaDesdeIBAN(q.value(9).asString());
            // When the IBAN gives nothing the card's own account stays, and the messages below
            // show what the card holds.
            if (!deIBAN.isEmpty()) a.cuenta = deIBAN;
        }
        // The form is tested before the check digits, which separates an absent or malformed
        // account from a mistyped one. LineasCuaderno19 cuts the account by position and depends
        // on this form.
        if (!utils::FormaCuenta(a.cuenta)) {
            fallos
                << QStringLiteral("Efecto %1: el cliente %2 no tiene una cuenta bancaria válida.").arg(efecto, cliente);
            continue;
        }
        if (!utils::CuentaValida(a.cuenta)) {
            fallos << QStringLiteral(
                          "Efecto %1: la cuenta bancaria del cliente %2 (%3) tiene mal los dígitos de "
                          "control.")
                          .arg(efecto, cliente, a.cuenta);
            continue;
        }
        // The IBAN is checked even when the account is good; a blank one is accepted.
        if (const QString iban = q.value(9).asString().trimmed(); !iban.isEmpty() && !utils::IbanValido(iban)) {
            fallos << QStringLiteral("Efecto %1: el IBAN del cliente %2 (%3) tiene mal los dígitos de control.")
                          .arg(efecto, cliente, iban);
            continue;
        }
        // The same limits as in ImporteCuaderno, tested here so that the message can name the
        // bill.
        if (centimos(a.importe) < 0 || centimos(a.importe) > kMaximoImporte) {
            fallos << QStringLiteral("Efecto %1: su importe (%2) no se puede enviar al banco.")
                          .arg(efecto)
                          .arg(a.importe, 0, 'f', 2);
            continue;
        }
        d.adeudos.push_back(a);
    }
    if (!fallos.isEmpty())
        throw RemesaNoExportable(QStringLiteral("No se ha generado el fichero de la remesa %1:\n").arg(remesa) +
                                 fallos.join("\n"));
    return d;
}

void EscribeFichero(const QString& fichero, const QStringList& lineas) {
    // The whole content is built and checked before the file is opened, so a bad record throws
    // with the destination untouched.
    QByteArray bytes;
    for (const QString& l : lineas) bytes += registroCuaderno(l) + "\r\n";
    // Written beside the destination, renamed over it once complete.
    QSaveFile f(fichero);
    // Without this, Qt could write straight over the destination when it cannot create the
    // temporary file; now open fails instead.
    f.setDirectWriteFallback(false);
    // The order matters: commit does the rename and is reached only after a full write. If an
    // earlier step fails, the temporary file is discarded.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw base::Error(QString("No se puede escribir el fichero %1: %2").arg(fichero, f.errorString()));
}

}  // namespace finance
