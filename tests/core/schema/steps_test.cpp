// The steps as data: the catalogue's policies and the step-file format.
#include "core/schema/upgrade.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using schema::Policy;

// Pins the policy of each step by number, so changing a step's policy or adding a step means
// changing these lists too.
TEST(StepCatalogue, PolicyOfEveryStep) {
    std::map<int, Policy> expected;
    auto set = [&](Policy p, std::initializer_list<int> steps) {
        for (int s : steps) expected[s] = p;
    };
    set(Policy::Stop, {2,  3,  7,  24, 31, 74, 75, 4,  26, 59, 62, 63, 64, 5,  6,  27, 28, 34, 35,
                       39, 40, 47, 50, 32, 33, 36, 37, 38, 41, 42, 45, 46, 48, 49, 73, 77, 78});
    set(Policy::Skip, {12, 14, 15, 23, 25, 10, 18, 19, 20, 13, 16, 17, 21, 22, 29, 30});
    set(Policy::Notice, {51, 52, 53});
    set(Policy::Ignore, {8, 72, 76, 54, 55, 56, 57, 58, 60, 65, 66, 67, 68, 69, 70, 71});
    set(Policy::VersionOnly, {43, 44, 61});
    // The map keeps one entry per number, so a step listed twice above would bring the size under
    // 75.
    ASSERT_EQ(expected.size(), 75u);
    const auto& steps = schema::steps();
    ASSERT_EQ(steps.size(), 75u);
    for (const schema::Step& s : steps) {
        // This must stop the test before the next line: operator[] on a missing number would
        // insert a default policy and compare against that.
        ASSERT_TRUE(expected.count(s.number)) << s.number;
        EXPECT_EQ(int(s.policy), int(expected[s.number])) << "paso " << s.number;
        // Each step has to end by recording its own number, after its other statements.
        const schema::Statement& last = s.blocks.back().statements.back();
        EXPECT_EQ(last.kind, schema::Statement::Kind::Version) << s.number;
        EXPECT_EQ(last.version, s.number);
    }
    // Step 8: three statements each protected alone, then one block with the version.
    const schema::Step& eight = steps[6];
    // Numbers start at 2, so step 8 sits at index 6 as long as 2 to 7 are all present.
    ASSERT_EQ(eight.number, 8);
    ASSERT_EQ(eight.blocks.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(eight.blocks[i].statements.size(), 1u);
    EXPECT_EQ(eight.blocks[3].statements.size(), 2u);
}

// Parses one text that uses many directives together, then texts that must be refused. The 60
// passed in has to match the version the text sets.
TEST(StepFile, Format) {
    const schema::Step s = schema::parseStep(60, R"(-- a comment
--@ policy notice
--@ unless-table T
ALTER TABLE A ADD B INTEGER^
--@ notice Problema creando Tabla X
--@ block
CREATE PROCEDURE P AS
BEGIN
  -- kept: part of the body
  EXIT;
END^
--@ unless-column A C
--@ code cash-movements
--@ end
UPDATE VERSION SET VERSION = 60^
)");
    EXPECT_EQ(s.policy, Policy::Notice);
    EXPECT_EQ(s.unlessTable, "T");
    // The lone ALTER, the group between block and end, and the version update.
    ASSERT_EQ(s.blocks.size(), 3u);
    EXPECT_EQ(s.blocks[0].statements[0].text, "ALTER TABLE A ADD B INTEGER");
    // A notice belongs to what follows it, so the ALTER before it has none.
    EXPECT_TRUE(s.blocks[0].notice.isEmpty());
    EXPECT_EQ(s.blocks[1].notice, "Problema creando Tabla X");
    ASSERT_EQ(s.blocks[1].statements.size(), 2u);
    // Only ^ ends a statement: the semicolon stays inside the body, and so does its comment.
    EXPECT_TRUE(s.blocks[1].statements[0].text.contains("-- kept: part of the body"));
    EXPECT_TRUE(s.blocks[1].statements[0].text.endsWith("END"));
    EXPECT_EQ(s.blocks[1].statements[1].kind, schema::Statement::Kind::Code);
    // The condition attaches to the code directive after it, within the same block.
    EXPECT_EQ(s.blocks[1].statements[1].unlessColumn, "C");
    EXPECT_EQ(s.blocks[2].statements[0].kind, schema::Statement::Kind::Version);

    const char* bad[] = {
        "UPDATE VERSION SET VERSION = 60^\n",                                // no policy
        "--@ policy stop\nALTER TABLE A ADD B INTEGER^\n",                   // no version at the end
        "--@ policy stop\nUPDATE VERSION SET VERSION = 61^\n",               // another step's version
        "--@ policy ignore\n--@ block\nUPDATE VERSION SET VERSION = 60^\n",  // block not closed
        "--@ policy stop\nALTER TABLE A\nUPDATE VERSION SET VERSION = 60^\n--@ frobnicate\n",
    };
    // Another exception type also fails here, and the text is printed to tell which case it was.
    for (const char* text : bad) EXPECT_THROW(schema::parseStep(60, text), std::runtime_error) << text;
}

}  // namespace
