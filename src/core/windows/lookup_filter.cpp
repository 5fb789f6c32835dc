#include "core/windows/lookup_filter.h"

#include "core/utils/error.h"
#include "core/utils/identifiers.h"
#include "core/utils/regional.h"
#include "platform/db/query.h"

#include <algorithm>
#include <vector>

namespace ventanas {

namespace {

enum class Tk { Fin, Nombre, Texto, Numero, Op, Abre, Cierra };

struct Token {
    Tk tipo = Tk::Fin;
    QString texto;
};

class Falla {
public:
    explicit Falla(QString m) : motivo(std::move(m)) {}
    QString motivo;
};

std::vector<Token> Trocea(const QString& s)
{
    std::vector<Token> out;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '\'') {
            QString v;
            ++i;
            for (;;) {
                if (i >= n) throw Falla("falta cerrar una comilla");
                if (s[i] == '\'') {
                    if (i + 1 < n && s[i + 1] == '\'') {
                        v += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            out.push_back({Tk::Texto, v});
        } else if (c == '"' || c == '[') {
            const QChar fin = c == '"' ? QChar('"') : QChar(']');
            const int j = int(s.indexOf(fin, i + 1));
            if (j < 0) throw Falla("falta cerrar el nombre de una columna");
            out.push_back({Tk::Nombre, s.mid(i + 1, j - i - 1)});
            i = j + 1;
        } else if (c.isDigit() || ((c == '-' || c == '.') && i + 1 < n && s[i + 1].isDigit())) {
            int j = i + 1;
            while (j < n && (s[j].isDigit() || s[j] == '.')) ++j;
            out.push_back({Tk::Numero, s.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == '_') {
            int j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == '_' || s[j] == '$')) ++j;
            out.push_back({Tk::Nombre, s.mid(i, j - i)});
            i = j;
        } else if (c == '(') {
            out.push_back({Tk::Abre, "("});
            ++i;
        } else if (c == ')') {
            out.push_back({Tk::Cierra, ")"});
            ++i;
        } else if (c == '<' || c == '>' || c == '!' || c == '=') {
            const QString dos = s.mid(i, 2);
            if (dos == "<=" || dos == ">=" || dos == "<>" || dos == "!=") {
                out.push_back({Tk::Op, dos == "!=" ? QString("<>") : dos});
                i += 2;
            } else if (c == '!') {
                throw Falla("«!» no es un operador");
            } else {
                out.push_back({Tk::Op, QString(c)});
                ++i;
            }
        } else {
            throw Falla(QString("no se esperaba «%1»").arg(c));
        }
    }
    out.push_back({Tk::Fin, {}});
    return out;
}

class Traductor {
public:
    Traductor(const InfoTabla& t, std::vector<Token> tk, QString prefijo)
        : tabla_(t), tk_(std::move(tk)), prefijo_(std::move(prefijo))
    {
    }

    Condicion traduce()
    {
        Condicion c;
        c.sql = expresion();
        if (actual().tipo != Tk::Fin) throw Falla(QString("sobra «%1»").arg(actual().texto));
        c.params = std::move(params_);
        return c;
    }

private:
    const Token& actual() const { return tk_[pos_]; }
    bool palabra(const char* p) const
    {
        return actual().tipo == Tk::Nombre && actual().texto.compare(QLatin1String(p), Qt::CaseInsensitive) == 0;
    }
    Token toma() { return tk_[pos_ < tk_.size() - 1 ? pos_++ : pos_]; }

    QString expresion()
    {
        QString s = termino();
        while (palabra("OR")) {
            toma();
            s += " OR " + termino();
        }
        return s;
    }
    QString termino()
    {
        QString s = factor();
        while (palabra("AND")) {
            toma();
            s += " AND " + factor();
        }
        return s;
    }
    QString factor()
    {
        if (palabra("NOT")) {
            toma();
            return "NOT " + factor();
        }
        if (actual().tipo == Tk::Abre) {
            toma();
            const QString s = expresion();
            if (actual().tipo != Tk::Cierra) throw Falla("falta cerrar un paréntesis");
            toma();
            return '(' + s + ')';
        }
        return comparacion();
    }

    bool esConstante() const
    {
        return actual().tipo == Tk::Texto || actual().tipo == Tk::Numero || palabra("NULL");
    }
    bool esColumna() const
    {
        return actual().tipo == Tk::Nombre && !palabra("NULL") && !palabra("AND") && !palabra("OR") &&
               !palabra("NOT");
    }

    QString columna()
    {
        if (!esColumna()) throw Falla("se esperaba el nombre de una columna");
        const QString nombre = toma().texto;
        if (tabla_.indice(nombre) < 0) throw Falla(QString("la tabla no tiene ninguna columna «%1»").arg(nombre));
        return Identificador(tabla_.compruebaColumna(nombre));
    }

    QString constante()
    {
        if (palabra("NULL")) throw Falla("compare con NULL mediante IS NULL");
        const Token t = toma();
        db::Value v;
        if (t.tipo == Tk::Texto) {
            v = t.texto;
        } else if (t.tipo == Tk::Numero) {
            bool ok = false;
            if (!t.texto.contains('.')) {
                v = t.texto.toLongLong(&ok);
            } else {
                const db::Decimal d = db::Decimal::fromString(t.texto, &ok);
                v = d;
            }
            if (!ok) throw Falla(QString("«%1» no es un número").arg(t.texto));
        } else {
            throw Falla("se esperaba un valor");
        }
        const QString nombre = QString("%1%2").arg(prefijo_).arg(params_.size() + 1);
        params_.push_back({nombre, v});
        return Parametro(nombre, v);
    }

    QString comparacion()
    {
        if (esConstante()) {  // constant op column
            const QString izq = constante();
            if (actual().tipo != Tk::Op) throw Falla("se esperaba un operador de comparación");
            const QString op = toma().texto;
            return izq + ' ' + op + ' ' + columna();
        }
        const QString col = columna();
        if (palabra("IS")) {
            toma();
            bool no = false;
            if (palabra("NOT")) {
                toma();
                no = true;
            }
            if (!palabra("NULL")) throw Falla("se esperaba NULL tras IS");
            toma();
            return col + (no ? " IS NOT NULL" : " IS NULL");
        }
        bool no = false;
        if (palabra("NOT")) {
            toma();
            no = true;
            if (!palabra("LIKE")) throw Falla("se esperaba LIKE tras NOT");
        }
        if (palabra("LIKE")) {
            toma();
            if (actual().tipo != Tk::Texto) throw Falla("LIKE necesita un texto entre comillas");
            return col + (no ? " NOT LIKE " : " LIKE ") + constante();
        }
        if (actual().tipo != Tk::Op) throw Falla("se esperaba un operador de comparación");
        const QString op = toma().texto;
        return col + ' ' + op + ' ' + constante();
    }

    const InfoTabla& tabla_;
    std::vector<Token> tk_;
    size_t pos_ = 0;
    QString prefijo_;
    db::Params params_;
};

}  // namespace

Condicion TraduceFiltro(const InfoTabla& tabla, const QString& filtro, const QString& prefijo)
{
    if (filtro.trimmed().isEmpty()) return {};
    try {
        return Traductor(tabla, Trocea(filtro), prefijo).traduce();
    } catch (const Falla& f) {
        throw utils::Error(QString("El filtro «%1» no es válido: %2.").arg(filtro.trimmed(), f.motivo));
    }
}

QString Parametro(const QString& nombre, const db::Value& valor)
{
    if (valor.type() != db::Type::Text) return ':' + nombre;
    const qsizetype n = std::clamp<qsizetype>(valor.asString().size(), 1, kTextoMaximo);
    return QString("CAST(:%1 AS VARCHAR(%2))").arg(nombre).arg(n);
}

Condicion CondicionBusqueda(const db::Column& c, const QString& texto, bool exacta)
{
    const QString col = Identificador(c.name);
    const QString t = texto.trimmed();
    const ClaseColumna clase = ClaseDe(c);
    if (clase == ClaseColumna::Binaria)
        throw utils::Error(QString("No se puede buscar en la columna «%1».").arg(c.name));
    if (clase == ClaseColumna::Fecha) {
        if (c.type == db::Type::Time) {
            QTime h = QTime::fromString(t, "H:mm:ss");
            if (!h.isValid()) h = QTime::fromString(t, "H:mm");
            if (!h.isValid()) throw utils::Error(QString("«%1» no es una hora válida.").arg(t));
            return {col + " = :V", {{"V", h}}};
        }
        const QDate d = utils::LeeFechaCorta(t);
        // A moment matches the whole day it falls on.
        if (c.type == db::Type::Timestamp) return {"CAST(" + col + " AS DATE) = :V", {{"V", d}}};
        return {col + " = :V", {{"V", d}}};
    }
    const bool numero = c.type == db::Type::Integer || c.type == db::Type::Decimal || c.type == db::Type::Float;
    // No column holds a text this long, and the engine refuses a parameter
    // that long: it matches nothing.
    if (t.size() > kTextoMaximo - 2 && !(exacta && numero)) return {"1 = 0", {}};
    if (exacta) {
        if (!numero) return {col + " = " + Parametro("V", t), {{"V", t}}};
        bool ok = false;
        db::Value v;
        if (c.type == db::Type::Integer)
            v = t.toLongLong(&ok);
        else
            v = db::Decimal::fromString(t, &ok);
        if (!ok) throw utils::Error(QString("«%1» no es un número.").arg(t));
        return {col + " = :V", {{"V", v}}};
    }
    if (clase == ClaseColumna::TextoSimple) return {"UPPER(" + col + ") = UPPER(" + Parametro("V", t) + ")", {{"V", t}}};
    QString patron = t;
    if (numero) patron.replace(utils::formatoRegional().separadorDecimal, '.');
    const QString expr = c.type == db::Type::Text ? col : "CAST(" + col + " AS VARCHAR(64))";
    patron = '%' + patron + '%';
    return {"UPPER(" + expr + ") LIKE UPPER(" + Parametro("V", patron) + ")", {{"V", patron}}};
}

Condicion Y(const Condicion& a, const Condicion& b)
{
    if (a.vacia()) return b;
    if (b.vacia()) return a;
    Condicion c{'(' + a.sql + ") AND (" + b.sql + ')', a.params};
    c.params.insert(c.params.end(), b.params.begin(), b.params.end());
    return c;
}

}  // namespace ventanas
