// Stored edit masks on Qt's masked line edits.

#include "platform/ui/edit_mask.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

TEST(EditMask, TypedTextBecomesTheFieldText) {
    struct Case {
        const char* mask;
        const char* inputMask;
        const char* typed;
        const char* shown;
        const char* value;
    };
    const Case cases[] = {
        {"!99/99/0000;1;_", "00/00/9999;_", "15032024", "15/03/2024", "15/03/2024"},
        {"!99/99/00;1;_", "00/00/99;_", "150324", "15/03/24", "15/03/24"},
        {"!99/99/0000;1;_", "00/00/9999;_", "", "__/__/____", ""},
        {">LL-000;0;*", ">AA-999;*", "ab123", "AB-123", "AB123"},
        {"(999) 000\\-0000;1;_", "(000) 999-9999;_", "9123456789", "(912) 345-6789",
         "(912) 345-6789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const ui::EditMask m = ui::EditMask::parse(c.mask);
        EXPECT_EQ(m.inputMask, c.inputMask);
        QLineEdit edit;
        edit.setInputMask(m.inputMask);
        edit.setFocus();
        edit.home(false);
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.displayText(), c.shown);
        EXPECT_EQ(m.valueOf(edit.text()), c.value);
    }
}

TEST(EditMask, NoMaskMeansNoRestriction) {
    EXPECT_TRUE(ui::EditMask::parse("").isEmpty());
    EXPECT_EQ(ui::EditMask::parse("").valueOf("libre"), "libre");
    const ui::EditMask m = ui::EditMask::parse("0000");  // no flags: literals kept, '_' blanks
    EXPECT_EQ(m.inputMask, "9999;_");
    EXPECT_TRUE(m.saveLiterals);
}
