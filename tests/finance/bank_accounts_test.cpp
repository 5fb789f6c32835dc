// The remittances' bank accounts ("Cuentas Remesas") through the card's own
// widgets, opened from the portfolio: an account typed in with the postal
// code and the town filling each other in, the lookup on F7, the delete
// question on the button and on Ctrl+Delete, and the cancel question.

#include "finance_fixture.h"

#include "core/windows/lookup_window.h"
#include "finance/bank_accounts_window.h"
#include "finance/portfolio_window.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/db_navigator.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

using finance::TFCuentasRemesas;
using test::FinanceTest;
using ui::MessageKind;
using ui::Result;

class CuentasRemesas : public FinanceTest {
protected:
    void SetUp() override {
        FinanceTest::SetUp();
        exec("INSERT INTO PROVINCIAS (CODIGO, PROVINCIA) VALUES (28, 'MADRID')");
        exec("INSERT INTO DISTRITOS_POSTALES (DISTRITO, CIUDAD, PROVINCIA) VALUES ('28013', 'MADRID', 'MADRID')");
        exec("INSERT INTO PUEBLOS (ID, PUEBLO, CODIGO_POSTAL) VALUES (1, 'ALCALA DE HENARES', '28801')");
    }
    static void sale(TFCuentasRemesas& v, const char* columna, const QString& texto) {
        teclea(v.edit(columna), texto);
        v.edit("CONTACTO")->setFocus();
    }
    QString cuenta(const char* codigo) {
        return text(
            "SELECT NOMBRE || '|' || ENTIDAD || OFICINA || DC || CUENTA || '|' || CALLE || '|' || DISTRITO || '|' || "
            "CIUDAD || '|' || PROVINCIA || '|' || CODIGO_REMESA || '|' || CONTADOR_REMESA FROM CUENTAS_REMESAS "
            "WHERE CODIGO = :C",
            {{"C", QString(codigo)}});
    }
};

// From the portfolio's "Mantener Cuentas Descuento": a new account starts
// at its name; the postal code brings town and province, F9 stores it, and
// its prefix and counter give the first remittance its code.
TEST_F(CuentasRemesas, AnAccountTypedIntoTheCard) {
    finance::TFCartera cartera(dm());
    bool abierta = false;
    enModal([&](QWidget* w) {
        auto* v = qobject_cast<TFCuentasRemesas*>(w);
        ASSERT_TRUE(v);
        abierta = true;
        EXPECT_EQ(v->windowTitle(), "Cuentas Remesas");
        v->navegador()->run(ui::DbNavigator::Insert);
        EXPECT_EQ(QApplication::focusWidget(), v->edit("NOMBRE"));
        teclea(v->edit("NOMBRE"), "BANCO DEL TALLER");
        teclea(v->edit("CODIGO"), "002");
        const std::pair<const char*, const char*> campos[] = {
            {"ENTIDAD", "0049"},      {"OFICINA", "1500"},  {"DC", "05"},
            {"CUENTA", "1234567890"}, {"CALLE", "Mayor 1"}, {"CODIGO_REMESA", "RC"},
            {"CONTADOR_REMESA", "41"}};
        for (const auto& [columna, texto] : campos) teclea(v->edit(columna), texto);
        sale(*v, "DISTRITO", "28013");
        EXPECT_EQ(v->edit("CIUDAD")->text(), "MADRID");
        EXPECT_EQ(v->edit("PROVINCIA")->text(), "MADRID");
        pulsa(Qt::Key_F9);
        EXPECT_FALSE(dm().TCuentasRemesas->isEditing()) << msgs->texts().join("|").toStdString();

        // A town that is not a postal code brings the postal code.
        dm().Hooks.Localiza = [this](const QString& tabla, const QString&, const QString& valor, QString& clave) {
            if (tabla != "PUEBLOS" || valor != "ALCALA") return 2;
            clave = "1";
            return 1;
        };
        v->navegador()->run(ui::DbNavigator::Insert);
        teclea(v->edit("CODIGO"), "003");
        teclea(v->edit("NOMBRE"), "OTRO BANCO");
        sale(*v, "CIUDAD", "ALCALA");
        EXPECT_EQ(v->edit("DISTRITO")->text(), "28801");
        EXPECT_EQ(v->edit("PROVINCIA")->text(), "MADRID");
        pulsa(Qt::Key_F9);
        v->boton("btnSalir")->click();
    });
    cartera.boton("btnCuentas")->click();
    ASSERT_TRUE(abierta);
    EXPECT_EQ(cuenta("002"), "BANCO DEL TALLER|00491500051234567890|Mayor 1|28013|MADRID|MADRID|RC|41");
    EXPECT_EQ(text("SELECT DISTRITO || '|' || CIUDAD FROM CUENTAS_REMESAS WHERE CODIGO = '003'"),
              "28801|ALCALA DE HENARES");
    EXPECT_FALSE(dm().TCuentasRemesas->isActive()) << "closed with the window";
    EXPECT_EQ(finance::NuevoCodigoRemesa(dm().DatabaseMAESTROS, "002"), "RC00041");
}

// F7 finds an account through the lookup window; deleting asks first, on
// the button and on Ctrl+Delete; cancelling an edit asks too.
TEST_F(CuentasRemesas, SearchDeleteAndCancel) {
    for (const char* c : {"001", "002", "003"})
        exec("INSERT INTO CUENTAS_REMESAS (CODIGO, NOMBRE) VALUES (:C, :N)",
             {{"C", QString(c)}, {"N", QString("BANCO ") + c}});
    TFCuentasRemesas v(dm());
    v.show();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    db::Dataset& t = *dm().TCuentasRemesas;

    enModal([](QWidget* w) {
        auto* l = qobject_cast<TVLoc*>(w);
        ASSERT_TRUE(l);
        QAbstractItemModel* m = l->Grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == "003") l->Grid()->setCurrentIndex(m->index(r, 0));
        l->accept();
    });
    v.edit("NOMBRE")->setFocus();
    pulsa(Qt::Key_F7);
    EXPECT_EQ(t["CODIGO"].asString(), "003");
    v.activateWindow();  // the lookup window gone, the card takes the keys again
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));

    msgs->expect(MessageKind::Confirmation, "Desea eliminar esta Cuenta ?", Result::No);
    v.boton("btnEliminar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUENTAS_REMESAS"), 3);
    msgs->expect(MessageKind::Confirmation, "Desea eliminar esta Cuenta ?", Result::Yes);
    v.boton("btnEliminar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUENTAS_REMESAS WHERE CODIGO = '003'"), 0);
    msgs->expect(MessageKind::Confirmation, "Desea eliminar esta Cuenta ?", Result::Yes);
    v.edit("NOMBRE")->setFocus();
    pulsa(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUENTAS_REMESAS"), 1);

    teclea(v.edit("NOMBRE"), "CAMBIADO");
    msgs->expect(MessageKind::Confirmation, QStringLiteral("¿Anular los cambios efectuados?"), Result::No);
    pulsa(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_TRUE(t.isEditing());
    msgs->expect(MessageKind::Confirmation, QStringLiteral("¿Anular los cambios efectuados?"), Result::Yes);
    pulsa(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_FALSE(t.isEditing());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUENTAS_REMESAS WHERE NOMBRE = 'CAMBIADO'"), 0);
    v.accept();
}

}  // namespace
