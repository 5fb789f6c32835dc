/*
 * Builds the SQL of the repairs list from filter settings and from conditions given as text. Text
 * filters are rewritten, not pasted in: trocea splits them into tokens, and Analizador checks
 * these against a small grammar and the known columns while writing new SQL, with text and number
 * literals turned into named parameters. ParseaCondicion joins the two steps, and the two query
 * builders combine the resulting fragments with the other filters, keeping text and parameters
 * together. A filter outside the grammar throws FiltroInvalido, so no partial query comes back.
 */
#include "workshop/lista_reparaciones.h"

#include "core/windows/lookup_filter.h"

#include <QRegularExpression>
#include <QSet>

#include <vector>

namespace workshop {

namespace {

// Identificador is a name in double quotes, Cadena a text in single quotes. Fin is what a default
// Token carries; trocea never puts one in its list.
enum class Tok { Palabra, Identificador, Cadena, Numero, Simbolo, Fin };

struct Token {
    Tok tipo = Tok::Fin;
    QString texto;  // words upper-cased; strings without their quotes
};

// Each branch takes one token and continues, so a character that reaches the end of the loop is
// one the filter does not admit.
std::vector<Token> trocea(const QString& s) {
    std::vector<Token> r;
    int i = 0;
    const int n = s.size();
    auto error = [](const QString& que) {
        throw FiltroInvalido(QStringLiteral("El filtro de reparaciones no es válido: %1.").arg(que));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) { ++i; continue; }
        if (c == '\'' || c == '"') {
            QString v;
            ++i;
            bool cerrada = false;
            while (i < n) {
                if (s[i] == c) {
                    // A doubled quote stands for one quote inside the text: 'a''b' gives a'b.
                    if (i + 1 < n && s[i + 1] == c) { v += c; i += 2; continue; }
                    ++i;
                    cerrada = true;
                    break;
                }
                v += s[i++];
            }
            if (!cerrada) error(QStringLiteral("falta cerrar un texto entre comillas"));
            r.push_back({c == '\'' ? Tok::Cadena : Tok::Identificador, v});
            continue;
        }
        if (c.isDigit()) {
            int j = i;
            while (j < n && s[j].isDigit()) ++j;
            // The dot joins the number only when a digit follows: 12.50 is one token, while 12.
            // leaves a dot that is then refused.
            if (j < n && s[j] == '.' && j + 1 < n && s[j + 1].isDigit()) {
                ++j;
                while (j < n && s[j].isDigit()) ++j;
            }
            r.push_back({Tok::Numero, s.mid(i, j - i)});
            i = j;
            continue;
        }
        if (c.isLetter() || c == '_') {
            int j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == '_' || s[j] == '$')) ++j;
            r.push_back({Tok::Palabra, s.mid(i, j - i).toUpper()});
            i = j;
            continue;
        }
        static const QStringList dobles = {"<>", "!=", "<=", ">=", "^="};
        // Pairs are tried before single symbols; otherwise <= would be split into < and =.
        const QString dos = s.mid(i, 2);
        if (dobles.contains(dos)) {
            // The three spellings of "not equal" become one, so the parser has to know only <>.
            r.push_back({Tok::Simbolo, dos == "!=" || dos == "^=" ? QStringLiteral("<>") : dos});
            i += 2;
            continue;
        }
        // Two minus signs together start a comment in SQL, so they fall through to the error.
        if (QStringLiteral("=<>(),-").contains(c) && dos != "--") {
            r.push_back({Tok::Simbolo, QString(c)});
            ++i;
            continue;
        }
        // Reached, for example, by a semicolon, a colon or the dot in A.B.
        error(QStringLiteral("el carácter «%1» no se admite").arg(c));
    }
    return r;
}

bool esNombreLlano(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    return re.match(s).hasMatch();
}

// Other names go in double quotes with inner ones doubled: A"B becomes "A""B".
QString nombreColumna(const QString& c) {
    return esNombreLlano(c) ? c : QLatin1Char('"') + QString(c).replace('"', "\"\"") + QLatin1Char('"');
}

// Recursive descent with one method per precedence level: expresion handles OR, conjuncion AND,
// negacion NOT and parentheses, and predicado a single comparison. p_ is the next token to read,
// and out_ grows as the tokens are recognised. Neither is reset, so an object serves for one
// analysis.
class Analizador {
public:
    Analizador(std::vector<Token> t, const QStringList& columnas, const QString& prefijo)
        : t_(std::move(t)), prefijo_(prefijo) {
        // Upper case, because the words arrive folded that way.
        for (const QString& c : columnas) columnas_.insert(c.toUpper());
    }

    SqlFragmento analiza() {
        if (t_.empty()) return {};
        expresion();
        // The whole text must be used up: in NUMERO = 1 MARCA the last word would otherwise be
        // dropped unnoticed.
        if (!fin()) falla(QStringLiteral("sobra «%1»").arg(actual().texto));
        return {out_.trimmed(), params_};
    }

private:
    enum class Operando { Columna, Valor };

    // Past the end it gives an empty Fin token, so callers can read type and text without a range
    // check.
    const Token& actual() const {
        static const Token fin;
        return p_ < t_.size() ? t_[p_] : fin;
    }
    bool fin() const { return p_ >= t_.size(); }
    bool es(const QString& palabra) const {
        return !fin() && t_[p_].tipo == Tok::Palabra && t_[p_].texto == palabra;
    }
    bool esSimbolo(const QString& s) const {
        return !fin() && t_[p_].tipo == Tok::Simbolo && t_[p_].texto == s;
    }
    [[noreturn]] void falla(const QString& que) const {
        throw FiltroInvalido(QStringLiteral("El filtro de reparaciones no es válido: %1.").arg(que));
    }
    // Accepts a symbol or a keyword and steps over it without writing it; the caller emits what
    // belongs in the SQL.
    void espera(const QString& s) {
        if (!esSimbolo(s) && !es(s))
            falla(fin() ? QStringLiteral("falta «%1» al final").arg(s)
                        : QStringLiteral("se esperaba «%1» en lugar de «%2»").arg(s, actual().texto));
        ++p_;
    }
    // Puts a space between pieces except after "(" and before ")" or ",", which gives UPPER(MARCA)
    // IS NULL.
    void emite(const QString& s) {
        if (!out_.isEmpty() && !out_.endsWith('(') && s != ")" && s != ",") out_ += ' ';
        out_ += s;
    }

    void expresion() {
        conjuncion();
        while (es("OR")) { ++p_; emite("OR"); conjuncion(); }
    }
    void conjuncion() {
        negacion();
        while (es("AND")) { ++p_; emite("AND"); negacion(); }
    }
    void negacion() {
        if (es("NOT")) { ++p_; emite("NOT"); negacion(); return; }
        // A parenthesis opens a nested condition unless it is a value list's.
        if (esSimbolo("(")) {
            // Operands in parentheses are not accepted here: (MARCA) = 'X' fails inside, where an
            // operator must follow MARCA.
            ++p_;
            emite("(");
            expresion();
            espera(")");
            emite(")");
            return;
        }
        predicado();
    }

    // Reads and emits one operand and reports whether it was a column or a value, which predicado
    // needs for its check.
    Operando operando() {
        const Token& k = actual();
        if (fin()) falla(QStringLiteral("la condición está incompleta"));
        if (k.tipo == Tok::Palabra && (k.texto == "UPPER" || k.texto == "LOWER" || k.texto == "TRIM")) {
            const QString f = k.texto;
            ++p_;
            espera("(");
            emite(f + "(");
            // A function counts as what it wraps: UPPER(MARCA) is a column, UPPER('x') a value.
            const Operando o = operando();
            espera(")");
            out_ += ')';
            return o;
        }
        if (k.tipo == Tok::Palabra && (k.texto == "CURRENT_DATE" || k.texto == "CURRENT_TIMESTAMP"
                                       || k.texto == "TRUE" || k.texto == "FALSE")) {
            emite(k.texto);
            ++p_;
            return Operando::Valor;
        }
        if (k.tipo == Tok::Palabra || k.tipo == Tok::Identificador) {
            // Words are folded to upper case; a quoted name is taken as written.
            const QString c = k.texto;
            const QString& clave = c;
            if (k.tipo == Tok::Palabra && palabrasReservadas().contains(c))
                falla(QStringLiteral("se esperaba una columna en lugar de «%1»").arg(c));
            // Names outside the given list are refused, so with an empty list a condition cannot
            // name a column at all.
            if (!columnas_.contains(clave))
                falla(QStringLiteral("la columna «%1» no existe en las reparaciones").arg(c));
            ++p_;
            emite(nombreColumna(clave));
            return Operando::Columna;
        }
        bool negativo = false;
        // The minus is taken only before a number and goes into the bound value: -5 binds as -5,
        // and no sign is written in the SQL.
        if (esSimbolo("-")) {
            negativo = true;
            ++p_;
            if (actual().tipo != Tok::Numero) falla(QStringLiteral("se esperaba un número tras «-»"));
        }
        const Token& v = actual();
        if (v.tipo == Tok::Cadena) {
            parametro(db::Value(v.texto));
        } else if (v.tipo == Tok::Numero) {
            const QString num = (negativo ? "-" : "") + v.texto;
            // A dot makes the value a decimal. Otherwise it must fit 64 bits: 9223372036854775807
            // passes, one more is refused.
            if (num.contains('.')) parametro(db::Value(db::Decimal::fromString(num)));
            else {
                bool ok = false;
                const qint64 x = num.toLongLong(&ok);
                if (!ok) falla(QStringLiteral("el número «%1» es demasiado grande").arg(num));
                parametro(db::Value(x));
            }
        } else {
            falla(QStringLiteral("se esperaba una columna o un valor en lugar de «%1»").arg(v.texto));
        }
        ++p_;
        return Operando::Valor;
    }

    void parametro(const db::Value& v) {
        // Numbered from 1 after the prefix, as FX1, FX2. Conditions that end up in the same query
        // need different prefixes.
        const QString nombre = prefijo_ + QString::number(params_.size() + 1);
        params_.emplace_back(nombre, v);
        // A text goes as a text of its own length: longer than the column it
        // meets, it matches nothing instead of failing.
        emite(ventanas::Parametro(nombre, v));
    }

    void predicado() {
        // Kept for the error message, since p_ has moved on by then.
        const int inicio = int(p_);
        const Operando izq = operando();
        bool conColumna = izq == Operando::Columna;
        // A column on the right counts too, so 5 = NUMERO is accepted.
        auto derecho = [&] { if (operando() == Operando::Columna) conColumna = true; };

        if (!fin() && actual().tipo == Tok::Simbolo
            && QStringList({"=", "<>", "<", ">", "<=", ">="}).contains(actual().texto)) {
            emite(actual().texto);
            ++p_;
            derecho();
        } else if (es("IS")) {
            ++p_;
            emite("IS");
            if (es("NOT")) { ++p_; emite("NOT"); }
            espera("NULL");
            emite("NULL");
        } else {
            if (es("NOT")) { ++p_; emite("NOT"); }
            if (es("IN")) {
                ++p_;
                emite("IN");
                espera("(");
                emite("(");
                // Needs at least one operand: IN () and a trailing comma both fail in operando.
                for (;;) {
                    derecho();
                    if (esSimbolo(",")) { ++p_; out_ += ','; continue; }
                    break;
                }
                espera(")");
                emite(")");
            } else if (es("LIKE") || es("CONTAINING")) {
                emite(actual().texto);
                ++p_;
                derecho();
            } else if (es("STARTING")) {
                ++p_;
                emite("STARTING WITH");
                // WITH may be left out of the filter but is written to the SQL either way.
                if (es("WITH")) ++p_;
                derecho();
            } else if (es("BETWEEN")) {
                ++p_;
                emite("BETWEEN");
                derecho();
                // This AND belongs to BETWEEN and must be taken here. In NUMERO BETWEEN 1 AND 5
                // AND MARCA = 'X', only the second one is left for conjuncion.
                espera("AND");
                emite("AND");
                derecho();
            } else {
                falla(fin() ? QStringLiteral("la condición está incompleta")
                            : QStringLiteral("no se entiende «%1»").arg(actual().texto));
            }
        }
        // Stops conditions made of constants alone, such as 1 = 1.
        if (!conColumna)
            falla(QStringLiteral("la condición que empieza en «%1» no usa ninguna columna")
                      .arg(t_[inicio].texto));
    }

    static const QSet<QString>& palabrasReservadas() {
        static const QSet<QString> r = {"AND", "OR", "NOT", "IS", "NULL", "IN", "LIKE", "BETWEEN",
                                        "STARTING", "WITH", "CONTAINING", "SELECT", "FROM",
                                        "WHERE", "ORDER", "BY", "UNION", "EXISTS"};
        return r;
    }

    std::vector<Token> t_;
    size_t p_ = 0;
    QSet<QString> columnas_;
    QString prefijo_;
    QString out_;
    db::Params params_;
};

void anade(QString& sql, db::Params& params, const SqlFragmento& f) {
    // The parentheses keep an OR inside the fragment from escaping the AND that joins it to the
    // rest.
    sql += QStringLiteral(" AND (%1)").arg(f.texto);
    params.insert(params.end(), f.params.begin(), f.params.end());
}

// Column and parameter name go into the text as they are and must come from code; only the value
// is bound.
void anadeIgual(QString& sql, db::Params& params, const QString& columna, const QString& nombre,
                const QString& valor) {
    sql += QStringLiteral(" AND (%1 = :%2)").arg(columna, nombre);
    params.emplace_back(nombre, db::Value(valor));
}

// The column becomes part of the text, so it must be a plain name and, when a list is given,
// appear in it: " marca " sorts by MARCA, while "MARCA, 1" falls back to NUMERO. Unlike in the
// conditions, an empty list lets any plain name through.
QString orden(const QString& columna, bool descendente, const QStringList& columnas) {
    const QString c = columna.trimmed().toUpper();
    const bool valida = esNombreLlano(c) && (columnas.isEmpty() || columnas.contains(c, Qt::CaseInsensitive));
    return QStringLiteral(" ORDER BY %1%2").arg(valida ? c : QStringLiteral("NUMERO"),
                                                descendente ? " DESC" : " ASC");
}

}  // namespace

SqlFragmento ParseaCondicion(const QString& condicion, const QStringList& columnas,
                             const QString& prefijo) {
    std::vector<Token> t = trocea(condicion);
    // Search windows hand over "WHERE ... ORDER BY ..."; the keywords go, the
    // values stay as they are.
    std::vector<Token> limpio;
    for (size_t i = 0; i < t.size(); ++i) {
        // Only the bare word is skipped; a quoted 'WHERE' is a Cadena and stays.
        if (t[i].tipo == Tok::Palabra && t[i].texto == "WHERE") continue;
        // Drops everything from ORDER BY on; the query builders add their own order through
        // orden().
        if (t[i].tipo == Tok::Palabra && t[i].texto == "ORDER" && i + 1 < t.size()
            && t[i + 1].tipo == Tok::Palabra && t[i + 1].texto == "BY")
            break;
        limpio.push_back(t[i]);
    }
    return Analizador(std::move(limpio), columnas, prefijo).analiza();
}

QString ListaTags(const QList<int>& tags) {
    // IN () is not valid SQL, so an empty list becomes (0), which matches rows with tag 0 only.
    // {1, 3} gives (1,3).
    if (tags.isEmpty()) return QStringLiteral("(0)");
    QStringList s;
    for (int t : tags) s << QString::number(t);
    return "(" + s.join(',') + ")";
}

// PROCESO comes first and is written in all cases, so each later filter can simply start with AND.
// With procesos {1, 2} and dias 7 alone, the condition is (PROCESO IN (1,2)) AND (F_ENTRADA >=
// :DESDE). Parameter names must stay distinct across the query, hence the prefixes FX, FU and A_.
ConsultaLista ConstruyeConsultaLista(const FiltrosLista& f, const QStringList& columnas) {
    ConsultaLista r;
    QString& w = r.sql;
    w = QStringLiteral("(PROCESO IN %1)").arg(ListaTags(f.procesos));
    // An empty list of states means no restriction, whereas an empty list of processes still
    // filters, through (0).
    if (!f.estados.isEmpty()) w += QStringLiteral(" AND (ESTADO IN %1)").arg(ListaTags(f.estados));
    if (f.operario == Seleccion::Ninguno) w += QStringLiteral(" AND (OPERARIO IS NULL)");
    else if (f.operario == Seleccion::Valor)
        anadeIgual(w, r.params, "OPERARIO", "OPERARIO", f.nombreOperario);
    const SqlFragmento extra = ParseaCondicion(f.filtroExtra, columnas, "FX");
    if (!extra.vacio()) anade(w, r.params, extra);
    if (f.origen == Seleccion::Ninguno) w += QStringLiteral(" AND ((ORIGEN IS NULL) OR (ORIGEN = ''))");
    else if (f.origen == Seleccion::Valor) anadeIgual(w, r.params, "ORIGEN", "ORIGEN", f.nombreOrigen);
    // 7 keeps entries from seven days before `hoy`, that day included; zero or less sets no limit.
    // Without a valid `hoy` the current date is used.
    if (f.dias > 0) {
        w += QStringLiteral(" AND (F_ENTRADA >= :DESDE)");
        r.params.emplace_back("DESDE", db::Value((f.hoy.isValid() ? f.hoy : QDate::currentDate()).addDays(-f.dias)));
    }
    if (f.avanzado) {
        const std::pair<QString, const QString*> combos[] = {
            {"NOMBRE", &f.cliente}, {"EMPRESA_GARANTIA", &f.empresaGarantia}, {"MARCA", &f.marca},
            {"TIPO_APARATO", &f.tipoAparato}, {"MODELO", &f.modelo}, {"AGENCIA", &f.agencia}};
        // An empty field adds no condition.
        for (const auto& [columna, valor] : combos)
            if (!valor->isEmpty()) anadeIgual(w, r.params, columna, "A_" + columna, *valor);
        // The column is text: the tags go as texts, so a stray value in a row
        // cannot make the comparison fail.
        if (f.tiposReparacion.size() == 1) {
            anadeIgual(w, r.params, "TIPO_REPARACION", "TIPO_REPARACION",
                       QString::number(f.tiposReparacion.front()));
        } else if (f.tiposReparacion.size() > 1) {
            QStringList nombres;
            // Two types give IN (:TIPO_REPARACION1,:TIPO_REPARACION2), with one parameter for
            // each.
            for (int i = 0; i < f.tiposReparacion.size(); ++i) {
                const QString n = QStringLiteral("TIPO_REPARACION%1").arg(i + 1);
                nombres << ":" + n;
                r.params.emplace_back(n, db::Value(QString::number(f.tiposReparacion[i])));
            }
            w += QStringLiteral(" AND (TIPO_REPARACION IN (%1))").arg(nombres.join(','));
        }
    }
    const SqlFragmento usuario = ParseaCondicion(f.filtroUsuario, columnas, "FU");
    if (!usuario.vacio()) anade(w, r.params, usuario);
    // Until here r.sql, through `w`, held only the conditions. The right side is built in full
    // before the assignment overwrites them.
    r.sql = f.selectListado + " WHERE " + w + orden(f.columnaOrden, f.descendente, columnas);
    return r;
}

// There is no fixed condition here, so WHERE is written only when a part exists. `condicion`
// arrives already parsed, and its parameter names must not clash with the FU ones added below.
ConsultaLista ConsultaBusqueda(const QString& selectListado, const SqlFragmento& condicion,
                               const QString& filtroUsuario, const QStringList& columnas,
                               const QString& columnaOrden, bool descendente) {
    ConsultaLista r;
    QStringList partes;
    if (!condicion.vacio()) {
        partes << "(" + condicion.texto + ")";
        r.params = condicion.params;
    }
    const SqlFragmento usuario = ParseaCondicion(filtroUsuario, columnas, "FU");
    if (!usuario.vacio()) {
        partes << "(" + usuario.texto + ")";
        r.params.insert(r.params.end(), usuario.params.begin(), usuario.params.end());
    }
    r.sql = selectListado + " ";
    if (!partes.isEmpty()) r.sql += "WHERE " + partes.join(" AND ");
    r.sql += orden(columnaOrden, descendente, columnas);
    return r;
}

// Doubling the quotes is what trocea undoes: the value a'b is written 'a''b' and read back as a'b.
// `campo` goes in unchanged.
QString CondicionValorCampo(const QString& campo, const QString& valor) {
    return QStringLiteral("(%1 = '%2')").arg(campo, QString(valor).replace('\'', "''"));
}

// Only processes 1 to 5 and 9 can be overdue. There a missing date counts as overdue, and so does
// a date equal to `hoy`.
bool FilaVencida(const QDate& prevista, int proceso, const QDate& hoy) {
    const bool enTaller = (proceso >= 1 && proceso <= 5) || proceso == 9;
    return enTaller && (!prevista.isValid() || prevista <= hoy);
}

}  // namespace workshop
