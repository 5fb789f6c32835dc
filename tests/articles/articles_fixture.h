#pragma once
// The article windows on the data module's datasets over an upgraded
// database and a program folder of their own, typed into as a user does.

#include "datamodule/support/dm_fixture.h"
#include "platform/ui/support/scripted_messages.h"

#include <QString>
#include <QTemporaryDir>

class QWidget;

namespace test {

// How many times test::AlAbrir looks for a window (10 ms apart): a loaded
// machine may take seconds to show one.
inline constexpr int kIntentosVentana = 3000;

class ArticulosTest : public DMTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // An article row straight into the table: code, description, stock.
    void articulo(const QString& codigo, const QString& descripcion = {}, double stock = 0, const QString& extra = {},
                  const QString& valores = {});
    // Into the control as a user: click, select what is there, type.
    static void teclea(QWidget* w, const QString& texto);
    static void pulsa(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // Moves the focus on, as Tab does, so the control's leaving rules run.
    static void sal();
    // A file of the test's own folder.
    QString fichero(const QString& nombre, const QByteArray& bytes);
    QString carpetaDocumentos() const;

    QTemporaryDir home_, origen_;
    ScriptedMessages msgs;

private:
    bool modificar_ = false, calculo_ = false, inverso_ = false, editarStock_ = false;
};

}  // namespace test
