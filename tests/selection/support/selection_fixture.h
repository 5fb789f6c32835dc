#pragma once
// A program folder made as the program's start makes it (the shipped
// templates under "Formatos Impresión"), a data module on its own copy of
// the upgraded database, output services that record the preview and the
// printer instead of opening them, scripted messages, and a way to answer
// a selection window's template chooser as a user does.

#include "core/output/print_outputs.h"
#include "datamodule/support/dm_fixture.h"
#include "platform/ui/support/scripted_messages.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class QWidget;
class TFSelInformeFormato;

namespace test {

class SeleccionTest : public DMTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program folder, ending in "/".
    QString programa() const { return home_.path() + '/'; }
    QString pdf(const QString& nombre) const { return programa() + "Documentos PDF/" + nombre; }
    // Writes "<Informes>/<carpeta>/<nombre>.fr3": "qMain" with `sql`, one
    // detail line with `campos`, and the heading's filter.
    void escribeFormato(const QString& carpeta, const QString& nombre, const QString& sql,
                        const QStringList& campos = {"NUMERO"});

    // When the chooser next opens: picks `formato` with `salidas` and the
    // export format (an empty `formato`: closes it without choosing).
    static void respondeSelector(TFSelInformeFormato& sel, const QString& formato, TSalidasImpresion salidas,
                                 int exportacion = tfeXLSX);
    // Clicks into the edit, replaces its text by typing, and leaves it.
    static void teclea(QWidget* w, const QString& texto);

    ScriptedMessages msgs;
    int vistas = 0;                    // previews shown
    QStringList textosVista;           // every text of the last preview, page by page
    int impresos = 0;                  // reports sent to the printer
    std::function<void()> alPreparar;  // run when a preview is shown

private:
    QTemporaryDir home_;
};

}  // namespace test
