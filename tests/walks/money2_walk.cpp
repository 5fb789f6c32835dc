// Walk: the cash box on its own. An opening balance typed into a box of its
// own through "Movimientos Cajas" (F8), its balance on the window's grid;
// an economic movement of that box typed into "Movimientos Económicos" and
// the day's balance under it; then "Informes de Caja" for that box, its PDF
// holding the opening balance.

#include "walks/steps.h"
#include "walks/support/walk.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QRegularExpression>

namespace {

using walk::Paseo;

TEST(Paseo, caja) {
    Paseo p("caja");
    p.recorre([&] {
        p.paso("Arranque del programa principal");
        p.arrancaBrenvoFB();
        const int d = p.dia();
        const QString saldo = QString::number(250 * d) + ".00";

        p.paso("Movimientos Cajas: un saldo inicial y el saldo de la caja");
        p.menu({"Gestión", "Movimientos Cajas"});
        p.espera("QDialog", "Consulta Movimientos Cajas");
        p.tecla(Qt::Key_F8);
        p.espera("QDialog", "Caja");
        p.escribe("Caja", "07");
        p.escribe("Importe", "250");
        p.tecla(Qt::Key_Return);
        p.espera("QDialog", "Consulta Movimientos Cajas");
        p.igual(p.filas("SELECT CAST(IMPORTE AS NUMERIC(9,2)), CONCEPTO, DOCUMENTO FROM MOVIMIENTOS_CAJAS "
                        "WHERE CAJA = '07' ORDER BY ID"),
                QStringList(d, "250.00|Saldo inicial|0"), "los saldos iniciales de la caja");
        // The balances' grid: the box and what it holds now.
        const QStringList saldos = p.gui([&] {
            QStringList r;
            auto* g = p.activa()->findChild<QAbstractItemView*>("DBGrid1");
            if (!g) return r;
            const QAbstractItemModel* m = g->model();
            for (int f = 0; f < m->rowCount(); ++f)
                r << m->index(f, 0).data().toString().trimmed() + "|" + m->index(f, 1).data().toString();
            return r;
        });
        p.verifica(saldos.filter(QRegularExpression("^07\\|")).size() == 1, "la caja en los saldos: " + saldos.join("; "));
        const QString enRejilla = saldos.filter(QRegularExpression("^07\\|")).value(0).section('|', 1);
        p.verifica(QString(enRejilla).remove('.').remove(',').startsWith(QString::number(250 * d)),
                   "el saldo de la caja en la rejilla: " + enRejilla + ", esperado " + saldo);
        p.pulsa("Salir");
        p.espera("TSAT");

        p.paso("Movimientos Económicos: un apunte de la caja y su saldo");
        p.menu({"Gestión", "Movimientos Económicos"});
        p.espera("QDialog", "Mantenimiento Movimientos Económicos");
        const auto hijo = [&](const char* clase, const QString& nombre, const QString& texto) {
            return p.gui([&]() -> QWidget* {
                for (QWidget* w : p.activa()->findChildren<QWidget*>(nombre))
                    if (w->isVisible() && w->inherits(clase) &&
                        (texto.isEmpty() || w->property("text").toString() == texto))
                        return w;
                return nullptr;
            });
        };
        p.clic(hijo("QRadioButton", {}, "Caja"));
        p.clic(hijo("QLineEdit", "DBEditCAJA", {}));
        p.reescribe("07");
        p.tab();
        p.pulsa("Insertar registro");
        // The new row's cells as the grid orders them: date and box given, then the rest.
        p.tab(4);
        p.teclea("PAPEL DE LA CAJA");
        p.tab();
        p.teclea("-30");
        p.tecla(Qt::Key_Return);
        // Leaving the grid stores the row.
        p.clic(hijo("QLineEdit", "DBEditTIPO", {}));
        p.igual(p.filas("SELECT CAJA, DESCRIPCION, CAST(IMPORTE AS NUMERIC(9,2)) FROM MOVIMIENTOS "
                        "WHERE DESCRIPCION = 'PAPEL DE LA CAJA' ORDER BY ID"),
                QStringList(d, "07|PAPEL DE LA CAJA|-30.00"), "los apuntes de la caja");
        p.igual(p.valor("SELECT MAX(FECHA) FROM MOVIMIENTOS WHERE CAJA = '07'"), p.hoy().toString(Qt::ISODate),
                "la fecha del apunte");
        // The box's view is the day's: its one movement, added up under the grid.
        p.igual(p.gui([&] { return hijo("QLabel", "lSaldo", {})->property("text").toString(); }), "Saldo: -30,00",
                "el saldo de la caja del día");
        p.pulsa("Salir");
        p.espera("TSAT");

        p.paso("Informes de Caja: la caja del paseo, en PDF");
        p.menu({"Informes", "Informes de Caja"});
        p.espera("seleccion::TFSelCajas", "Selección de Cajas");
        p.clic(p.campo("Cajas"));
        p.reescribe("07");
        p.tab();
        p.reescribe("07");
        p.pulsa("Imprimir");
        const QString texto = walk::SacaPdf(p, "Standard", "seleccion::TFSelCajas");
        p.contiene(texto, {"07", "Saldo inicial", "250"}, "el PDF de la caja");
        p.pulsa("Cancelar");
        p.espera("TSAT");
    });
}

}  // namespace
