/*
 * Pins down what a prompt answers when none has been installed, and that an installed one takes
 * over. The fallback picks No for a yes/no question and otherwise the only button the box has. The
 * installed prompt is process-wide state, so each test sets it before asking.
 */
#include "shell/Prompt.h"
#include "testkit/ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace desk {
namespace {

struct UnattendedRow {
    const char* name;
    PromptButtons buttons;
    PromptAnswer answer;
};

class UnattendedPromptTest : public ::testing::TestWithParam<UnattendedRow> {
protected:
    void SetUp() override { installPrompt(nullptr); }
};

// Nobody sees a question asked before a prompt is installed: a Yes there
// would change or erase something on an answer nobody gave.
TEST_P(UnattendedPromptTest, AnswersNoToQuestionsAndTheBoxsOwnButtonOtherwise)
{
    // The icon is Question in every row, so the button set alone decides the answer.
    EXPECT_EQ(
        prompt().ask({ PromptIcon::Question, GetParam().buttons, {}, QStringLiteral("删除?") }), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Fallback, UnattendedPromptTest,
    ::testing::Values(UnattendedRow { "YesNo", PromptButtons::YesNo, PromptAnswer::No },
        UnattendedRow { "Ok", PromptButtons::Ok, PromptAnswer::Ok },
        UnattendedRow { "Abort", PromptButtons::Abort, PromptAnswer::Abort }),
    [](const ::testing::TestParamInfo<UnattendedRow>& info) { return std::string(info.param.name); });

TEST(PromptSeam, ConfirmIsFalseWithoutAnInstalledPromptAndAnInstalledOneIsAsked)
{
    installPrompt(nullptr);
    EXPECT_FALSE(prompt().confirm(QStringLiteral("确定要初始化吗?")));
    ScriptedPrompt scripted;
    installPrompt(&scripted);
    // Yes is scripted because the fallback would answer No; a true result can only come from the
    // installed prompt.
    scripted.setNextAnswer(PromptAnswer::Yes);
    EXPECT_TRUE(prompt().confirm(QStringLiteral("确定要初始化吗?")));
    EXPECT_EQ(scripted.texts(), QStringList { QStringLiteral("确定要初始化吗?") });
    // The scripted prompt is a local, so it must be uninstalled before it goes out of scope.
    installPrompt(nullptr);
}

} // namespace
} // namespace desk
