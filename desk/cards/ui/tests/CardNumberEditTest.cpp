/*
 * Types into a lone card number box, presses Return and checks the text, the cardEntered signal
 * and the warning for valid and refused entries.
 */
#include "cards/ui/CardNumberEdit.h"

#include "testkit/ScriptedPrompt.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace desk {
namespace {

struct EntryCase {
    const char* name;
    const char* typed;
    const char* shown; // after Enter
    bool emitted;
};

class CardNumberEntry : public ::testing::TestWithParam<EntryCase> { };

TEST_P(CardNumberEntry, NormalisesOnEnterOrWarns)
{
    const EntryCase& c = GetParam();
    ScriptedPrompt prompt;
    installPrompt(&prompt);
    CardNumberEdit edit;
    QSignalSpy entered(&edit, &CardNumberEdit::cardEntered);
    QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
    QTest::keyClick(&edit, Qt::Key_Return);
    // These checks are not fatal, so the prompt is always uninstalled before it goes out of scope.
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(entered.count(), c.emitted ? 1 : 0);
    EXPECT_EQ(prompt.texts(), c.emitted ? QStringList() : QStringList { kBadCardEntryText });
    installPrompt(nullptr);
}

// Numbers keep their low 24 bits: 87654321 - 5 x 16777216 = 3768241, and -1 becomes 16777215.
// Refused text stays as typed.
INSTANTIATE_TEST_SUITE_P(Box, CardNumberEntry,
    ::testing::Values(EntryCase { "Short", "12345678", "0012345678", true },
        EntryCase { "ReaderNumber", "87654321", "0003768241", true }, EntryCase { "Minus", "-1", "0016777215", true },
        EntryCase { "Letters", "12ab", "12ab", false }, EntryCase { "Empty", "", "", false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace desk
