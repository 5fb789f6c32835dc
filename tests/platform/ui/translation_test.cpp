// Qt's own texts in Spanish once the translation is installed.

#include "platform/ui/translation.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <memory>

// Installs the translation, then checks Qt's own menu and button texts against their Spanish
// wording. The installation comes first because the context menu looks up its texts when it is
// created.
TEST(Translation, QtsOwnTextsAreInSpanish) {
    ASSERT_TRUE(ui::installSpanishTranslation()) << "qt6-translations-l10n missing";
    QLineEdit edit;
    // The caller owns the menu createStandardContextMenu returns, so the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text().section('\t', 0, 0);  // without the shortcut
    EXPECT_TRUE(texts.contains("&Deshacer")) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains("&Pegar")) << texts.join(", ").toStdString();

    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Cancelar");
    EXPECT_EQ(box.button(QDialogButtonBox::Close)->text(), "Cerrar");
}
