#include "widgets/MessageBoxPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace desk {
namespace {

// The station's caption, which every box of the program carries.
const QString kCaption = QStringLiteral("智能楼宇联网管理系统");

struct BoxCase {
    const char* name;
    PromptIcon icon;
    PromptButtons buttons;
    QMessageBox::Icon boxIcon;
    QStringList buttonTexts;
};

class MessageBoxPromptTest : public ::testing::TestWithParam<BoxCase> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadStandardTranslations(qApp)); }
};

TEST_P(MessageBoxPromptTest, ShowsChineseButtonsUnderTheStationCaption)
{
    const BoxCase& c = GetParam();
    std::unique_ptr<QMessageBox> box(
        MessageBoxPrompt::buildBox({ c.icon, c.buttons, {}, QStringLiteral("操作终止") }, kCaption));
    EXPECT_EQ(box->windowTitle(), kCaption);
    EXPECT_EQ(box->text(), QStringLiteral("操作终止"));
    EXPECT_EQ(box->icon(), c.boxIcon);
    QStringList texts;
    for (QAbstractButton* b : box->buttons())
        // Qt's Chinese texts carry the keyboard mnemonic: "是(&Y)".
        texts << b->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)$"))).remove(QLatin1Char('&'));
    texts.sort();
    QStringList expected = c.buttonTexts;
    expected.sort();
    EXPECT_EQ(texts, expected);
}

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxPromptTest,
    ::testing::Values(BoxCase { "Information", PromptIcon::Information, PromptButtons::Ok, QMessageBox::Information,
                          { QStringLiteral("确定") } },
        BoxCase {
            "Warning", PromptIcon::Warning, PromptButtons::Abort, QMessageBox::Warning, { QStringLiteral("中止") } },
        BoxCase { "Error", PromptIcon::Error, PromptButtons::Abort, QMessageBox::Critical, { QStringLiteral("中止") } },
        BoxCase { "Question", PromptIcon::Question, PromptButtons::YesNo, QMessageBox::Question,
            { QStringLiteral("是"), QStringLiteral("否") } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBoxPromptAnswerTest, ClosingAQuestionIsNotAYes)
{
    MessageBoxPrompt boxes(kCaption);
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->reject();
    });
    EXPECT_EQ(
        boxes.ask({ PromptIcon::Question, PromptButtons::YesNo, {}, QStringLiteral("确认（Y/N）") }), PromptAnswer::No);
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(boxes.ask({ PromptIcon::Question, PromptButtons::YesNo, {}, QStringLiteral("确认（Y/N）") }),
        PromptAnswer::Yes);
}

// A question whose Yes acts on the door hosts: Enter answers No, and so does
// the scripted prompt when a test gave no answer.
TEST(MessageBoxPromptAnswerTest, DefaultNoQuestionTakesEnterAsNo)
{
    MessageBoxPrompt boxes(kCaption);
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
            box->defaultButton()->click();
        }
    });
    PromptRequest question { PromptIcon::Warning, PromptButtons::YesNo, {}, QStringLiteral("下载吗？") };
    question.defaultNo = true;
    EXPECT_EQ(boxes.ask(question), PromptAnswer::No);
    ScriptedPrompt scripted;
    EXPECT_EQ(scripted.ask(question), PromptAnswer::No);
    question.defaultNo = false;
    EXPECT_EQ(scripted.ask(question), PromptAnswer::Yes);
}

} // namespace
} // namespace desk
