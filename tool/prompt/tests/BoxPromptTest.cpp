#include "BoxPrompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace brindle;
using namespace Qt::StringLiterals;

namespace {

struct LookCase {
    const char* name;
    BoxIcon icon;
    BoxButtons buttons;
    QMessageBox::Icon shownIcon;
    QMessageBox::StandardButtons shownButtons;
    BoxAnswer asked = BoxAnswer::No; // the request's default button
    QMessageBox::StandardButton shownDefault = QMessageBox::NoButton;
};

void PrintTo(const LookCase& c, std::ostream* os)
{
    *os << c.name;
}

class BrindleBoxLook : public ::testing::TestWithParam<LookCase> { };

TEST_P(BrindleBoxLook, ShowsTheRequestedIconButtonsAndTexts)
{
    const LookCase& c = GetParam();
    QMessageBox box;
    BoxPrompt::fillBox(box, { c.icon, c.buttons, u"错误："_s, u"地址列表导出失败！"_s, c.asked });
    EXPECT_EQ(box.windowTitle(), u"错误："_s);
    EXPECT_EQ(box.text(), u"地址列表导出失败！"_s);
    EXPECT_EQ(box.icon(), c.shownIcon);
    EXPECT_EQ(box.standardButtons(), c.shownButtons);
    ASSERT_NE(box.defaultButton(), nullptr);
    EXPECT_EQ(box.standardButton(box.defaultButton()), c.shownDefault);
}

INSTANTIATE_TEST_SUITE_P(Requests, BrindleBoxLook,
    ::testing::Values(LookCase { "Information", BoxIcon::Information, BoxButtons::Ok, QMessageBox::Information,
                          QMessageBox::Ok, BoxAnswer::No, QMessageBox::Ok },
        LookCase { "Error", BoxIcon::Error, BoxButtons::Ok, QMessageBox::Critical, QMessageBox::Ok, BoxAnswer::No,
            QMessageBox::Ok },
        LookCase { "Question", BoxIcon::Question, BoxButtons::YesNo, QMessageBox::Question,
            QMessageBox::Yes | QMessageBox::No, BoxAnswer::No, QMessageBox::No },
        LookCase { "Warning", BoxIcon::Warning, BoxButtons::YesNoCancel, QMessageBox::Warning,
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, BoxAnswer::No, QMessageBox::No },
        LookCase { "HarmlessQuestion", BoxIcon::Question, BoxButtons::YesNo, QMessageBox::Question,
            QMessageBox::Yes | QMessageBox::No, BoxAnswer::Yes, QMessageBox::Yes }),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
    const char* name;
    BoxButtons buttons;
    int result;
    BoxAnswer answer;
};

void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class BrindleBoxAnswer : public ::testing::TestWithParam<AnswerCase> { };

TEST_P(BrindleBoxAnswer, MapsTheButtonPressed)
{
    const AnswerCase& c = GetParam();
    EXPECT_EQ(BoxPrompt::answerOf({ BoxIcon::Question, c.buttons, {}, {} }, c.result), c.answer);
}

// A box closed without a button (the title bar's close) is no Yes.
INSTANTIATE_TEST_SUITE_P(Results, BrindleBoxAnswer,
    ::testing::Values(AnswerCase { "Ok", BoxButtons::Ok, QMessageBox::Ok, BoxAnswer::Ok },
        AnswerCase { "ClosedOk", BoxButtons::Ok, -1, BoxAnswer::Ok },
        AnswerCase { "Yes", BoxButtons::YesNo, QMessageBox::Yes, BoxAnswer::Yes },
        AnswerCase { "No", BoxButtons::YesNo, QMessageBox::No, BoxAnswer::No },
        AnswerCase { "ClosedQuestion", BoxButtons::YesNo, -1, BoxAnswer::Cancel },
        AnswerCase { "Cancel", BoxButtons::YesNoCancel, QMessageBox::Cancel, BoxAnswer::Cancel }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrindleBoxPrompt, AsksThroughAModalBox)
{
    BoxPrompt prompt(nullptr);
    QString seen;
    QTimer answerer;
    answerer.setInterval(10);
    QObject::connect(&answerer, &QTimer::timeout, &answerer, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = box->text();
        box->button(QMessageBox::No)->click();
    });
    answerer.start();
    const BoxAnswer answer = prompt.ask({ BoxIcon::Question, BoxButtons::YesNo, u"信息："_s, u"是否继续？"_s });
    EXPECT_EQ(answer, BoxAnswer::No);
    EXPECT_EQ(seen, u"是否继续？"_s);
}

// Two quick Enters on a question answer No: a request that names no default
// never lands on Yes.
TEST(BrindleBoxPrompt, EnterOnAQuestionAnswersNo)
{
    BoxPrompt prompt(nullptr);
    QTimer::singleShot(0, qApp, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(prompt.ask({ BoxIcon::Warning, BoxButtons::YesNoCancel, u"是否继续？"_s,
                  u"即将激活【全局恢复出厂设置】功能！"_s }),
        BoxAnswer::No);
}

} // namespace
