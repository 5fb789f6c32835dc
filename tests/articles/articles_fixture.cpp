/*
 * Prepares the state the article tests share and gives them the means to add rows and files and to
 * type. SetUp points the program at a temporary folder, keeps the global settings and allows
 * articles to be modified; TearDown puts those settings back before the base fixture goes. The
 * input helpers act on whichever widget has the focus, so teclea has to come before pulsa or sal.
 */
#include "articles_fixture.h"

#include "common/parameters.h"
#include "core/startup/restrictions.h"
#include "core/utils/wiring.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

namespace test {

void ArticulosTest::SetUp() {
    qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
    utils::conectaParametros();
    DMTest::SetUp();
    modificar_ = ModificarArticulos;
    ModificarArticulos = true;
    calculo_ = Parametros.CalculoBeneficio;
    inverso_ = Parametros.CalculoBeneficioInverso;
    editarStock_ = Parametros.EditarStock;
    msgs.acknowledgeNotices();
}

void ArticulosTest::TearDown() {
    ModificarArticulos = modificar_;
    Parametros.CalculoBeneficio = calculo_;
    Parametros.CalculoBeneficioInverso = inverso_;
    Parametros.EditarStock = editarStock_;
    DMTest::TearDown();
    qunsetenv("BRENVO_HOME");
}

void ArticulosTest::articulo(const QString& codigo, const QString& descripcion, double stock, const QString& extra,
                             const QString& valores) {
    // extra and valores go into the statement as they are, so they must be given together and text
    // must bring its own quotes, as in "'mando'".
    exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, STOCK" + (extra.isEmpty() ? "" : ", " + extra) +
             ") VALUES (:C, :D, :S" + (valores.isEmpty() ? "" : ", " + valores) + ")",
         {{"C", codigo}, {"D", descripcion}, {"S", stock}});
}

void ArticulosTest::teclea(QWidget* w, const QString& texto) {
    ASSERT_TRUE(w);
    w->setFocus(Qt::MouseFocusReason);
    // The focus may land on an inner editor instead of w, so the focused widget is asked for
    // again.
    if (auto* l = qobject_cast<QLineEdit*>(QApplication::focusWidget())) l->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), texto);
}

void ArticulosTest::pulsa(int key, Qt::KeyboardModifiers mods) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
}

void ArticulosTest::sal() { pulsa(Qt::Key_Tab); }

QString ArticulosTest::fichero(const QString& nombre, const QByteArray& bytes) {
    // nombre may include subfolders, which are created first.
    QDir().mkpath(QFileInfo(origen_.filePath(nombre)).absolutePath());
    QFile f(origen_.filePath(nombre));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

QString ArticulosTest::carpetaDocumentos() const { return Parametros.GetDirectorioDocumentos(); }

}  // namespace test
