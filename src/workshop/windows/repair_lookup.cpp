/*
 * Narrows the data module's TReparaciones table in place by a condition on one column. Busca sets
 * the column and shows the window; Aplica has CondicionLocaliza turn the typed value into a
 * condition with a named parameter and joins it to the filter the table already has. The window
 * remembers the filter and parameters it set last, so that successive searches add up.
 */
#include "workshop/windows/repair_lookup.h"

#include "core/windows/help_viewer.h"
#include "datamodule/areas/repairs.h"
#include "platform/db/field.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/messages.h"
#include "workshop/windows/repair_filter.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace workshop {

// Value "12" on integer column NUMERO, approximate, with parameter LOC1, gives "NUMERO >= :LOC1"
// and 12; "sony" on text column MARCA gives "UPPER(MARCA) LIKE :LOC1" and "%SONY%". The column
// name goes into the text as it is, so the caller must have checked it, as Aplica does with
// findField.
CondicionLocalizador CondicionLocaliza(const QString& columna, int categoria, const QString& valor, bool aproximado,
                                       const QString& parametro) {
    CondicionLocalizador c;
    if (categoria == 0 || categoria == 1) {
        const QString t = valor.trimmed();
        bool ok = false;
        if (categoria == 0) {
            const qint64 n = t.toLongLong(&ok);
            c.valor = db::Value(n);
        } else {
            // A decimal comma is accepted: "12,5" is read as 12.5. "1.234,5" turns into "1.234.5"
            // and is refused, as is an empty value.
            const double d = QString(t).replace(',', '.').toDouble(&ok);
            c.valor = db::Value(d);
        }
        if (!ok) {
            c.error = QStringLiteral("\"%1\" no es un número válido para %2.").arg(valor, columna);
            return c;
        }
        c.texto = columna + (aproximado ? " >= :" : " = :") + parametro;
        return c;
    }
    const QString v = valor.toUpper();
    c.valor = db::Value(aproximado ? "%" + v + "%" : v);
    c.texto = "UPPER(" + columna + (aproximado ? ") LIKE :" : ") = :") + parametro;
    return c;
}

TVlocRep::TVlocRep(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("VlocRep");
    setWindowTitle(QStringLiteral("Buscar Reparación"));
    auto* capa = new QVBoxLayout(this);
    lCampo_ = new QLabel(this);
    lCampo_->setObjectName("lCampo");
    eValor_ = new QLineEdit(this);
    eValor_->setObjectName("eValor");
    eValor_->setMinimumWidth(280);
    capa->addWidget(lCampo_);
    capa->addWidget(eValor_);
    auto* botones = new QHBoxLayout;
    auto* aprox = new QPushButton("&Aproximado", this);
    auto* exacto = new QPushButton("&Exacto", this);
    auto* ok = new QPushButton("OK", this);
    auto* ayuda = new QPushButton("A&yuda", this);
    for (QPushButton* b : {aprox, exacto, ok, ayuda}) botones->addWidget(b);
    capa->addLayout(botones);
    aprox->setDefault(true);
    connect(aprox, &QPushButton::clicked, this, [this] { Aplica(true); });
    connect(exacto, &QPushButton::clicked, this, [this] { Aplica(false); });
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(ayuda, &QPushButton::clicked, this, [] { TFHelp::MuestraTema("reparaciones.html"); });
}

TVlocRep& TVlocRep::instancia(TDM& dm) {
    static QPointer<TVlocRep> v;
    // dm_ is a reference and cannot be pointed at another data module, so a different one needs a
    // new window. The QPointer turns null if the window is destroyed elsewhere.
    if (!v || &v->dm_ != &dm) {
        delete v.data();
        v = new TVlocRep(dm);
    }
    return *v;
}

int TVlocRep::Busca(const QString& ACampo) {
    campo_ = ACampo.trimmed().toUpper();
    lCampo_->setText(campo_);
    // The value of the last search stays and is selected, so that typing replaces it.
    eValor_->selectAll();
    return exec();
}

void TVlocRep::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    eValor_->setFocus();
}

bool TVlocRep::Aplica(bool aproximado) {
    bool hecho = false;
    ui::guard([&] {
        db::TableDataset& t = *dm_.TReparaciones;
        db::Field* f = t.findField(campo_);
        if (!f) {
            ui::Messages::error(QStringLiteral("El campo \"%1\" no existe en las reparaciones.").arg(campo_));
            return;
        }
        // A filter already set is kept and narrowed; only this window's own
        // carries parameters, the ones set by code elsewhere are plain conditions.
        const QString previo = t.filter();
        // The remembered parameters belong to the remembered filter text. If the table's filter
        // has been changed since, they no longer fit and the list starts empty.
        db::Params params = previo == filtroPropio_ ? paramsPropios_ : db::Params{};
        const QString nombre = "LOC" + QString::number(params.size() + 1);
        const CondicionLocalizador c =
            CondicionLocaliza(campo_, CategoriaCampo(*f), eValor_->text(), aproximado, nombre);
        if (!c.error.isEmpty()) {
            ui::Messages::error(c.error);
            return;
        }
        params.push_back({nombre, c.valor});
        // A second search makes "(UPPER(MARCA) LIKE :LOC1) AND NUMERO = :LOC2"; the number comes
        // from the count of parameters, which keeps the names apart.
        const QString filtro = previo.isEmpty() ? c.texto : "(" + previo + ") AND " + c.texto;
        t.setIndexName(campo_);
        t.setFilter(filtro, params);
        filtroPropio_ = filtro;
        paramsPropios_ = params;
        if (t.isActive()) t.refresh();
        else t.open();
        hecho = true;
        // Without matching rows the window stays open, though the filter has been set and the
        // method returns true.
        if (!t.isEmpty()) done(1);
    });
    return hecho;
}

}  // namespace workshop
