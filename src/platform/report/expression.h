#pragma once
// The expressions inside a text item: "Factura [qMain.FACTURA] de [FORMAT(qMain.FECHA, 'dd/mm/yyyy')]".
// Fields are DATASET.FIELD (a bare FIELD is one of the detail's data);
// variables PAGE, PAGES, LINE, DATE, TIME, NOW; functions FORMAT, SUM,
// COUNT, AVG, MIN, MAX, UPPER, LOWER, TRIM, SUFFIX (text, suffix: the text
// followed by the suffix, nothing when the text is blank); operators
// + - * / and parentheses; 'text' in single quotes. "[[" is a literal "[".

#include "platform/db/value.h"

#include <QString>

#include <memory>
#include <vector>

namespace report {

struct Expr;
using ExprPtr = std::shared_ptr<const Expr>;

enum class Aggregate { Sum, Count, Avg, Min, Max };

class EvalContext {
public:
    virtual ~EvalContext() = default;
    // dataset empty: the detail's data. Unknown names throw report::Error.
    virtual db::Value field(const QString& dataset, const QString& name) const = 0;
    virtual db::Value variable(const QString& name) const = 0;
    // Over the rows the band stands for (its group, the whole report, the page).
    virtual db::Value aggregate(Aggregate kind, const Expr* arg) const = 0;
};

struct Expr {
    enum Kind { Literal, Field, Variable, Call, Binary, Negate } kind;
    db::Value value;  // Literal
    QString dataset;  // Field
    QString name;     // Field, Variable, Call (upper case)
    QChar op;         // Binary
    std::vector<ExprPtr> args;

    db::Value eval(const EvalContext& ctx) const;
};

// A text item's content split into literal text and expressions.
struct TextPart {
    QString literal;
    ExprPtr expr;  // null for literal text
};

class TextTemplate {
public:
    // Throws report::Error with the reason (the caller adds the file).
    static TextTemplate parse(const QString& text);
    static ExprPtr parseExpression(const QString& text);

    const std::vector<TextPart>& parts() const { return parts_; }
    bool isLiteral() const;
    bool usesVariable(const QString& name) const;
    // A lone expression (no literal text around it): its raw value can be
    // exported as a number or date.
    const Expr* single() const;

    QString evaluate(const EvalContext& ctx, const QString& format) const;

private:
    std::vector<TextPart> parts_;
};

// A value as the report shows it: money with two decimals and thousands
// points, dates dd/mm/yyyy, Spanish separators. `format` is a FormatFloat
// or FormatDateTime picture ("#,##0.00", "dd/mm/yyyy hh:nn").
QString displayText(const db::Value& v, const QString& format = {});
QString formatNumber(const db::Value& v, const QString& picture);
QString formatDateTime(const QDateTime& dt, const QString& picture);

}  // namespace report
