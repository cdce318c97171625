#include "cards/ui/TFormSearchUser.h"
#include "cards/ui/TfrmUserCard.h"

#include "cards/CardHolderSearch.h"
#include "data/DataModule.h"
#include "testkit/TestDesk.h"
#include "testkit/WindowShot.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace desk::test {
using namespace Qt::StringLiterals;
namespace {

template <typename T> T* childOf(QWidget* window, const char* name)
{
    T* w = window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Three registered cards of two flats.
class SearchUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_desk.error().isEmpty()) << m_desk.error().toStdString();
        ASSERT_TRUE(m_desk.addDoorHost(1, 1, 5));
        const struct {
            int b, u, r;
            const char* card;
            const char* name;
        } rows[] = { { 1, 1, 101, "0000000011", "张三" }, { 1, 1, 102, "0000000012", "李四" },
            { 2, 1, 101, "0000000021", "张三丰" } };
        for (const auto& r : rows) {
            ASSERT_TRUE(m_desk.exec(QStringLiteral("insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, "
                                                   "XinMing, ExpDate) values (:b, :u, :r, :c, :n, '2050/01/01')"),
                { { QStringLiteral("b"), r.b }, { QStringLiteral("u"), r.u }, { QStringLiteral("r"), r.r },
                    { QStringLiteral("c"), QString::fromLatin1(r.card) },
                    { QStringLiteral("n"), QString::fromUtf8(r.name) } }));
        }
    }
    void TearDown() override { m_window.reset(); }

    TFormSearchUser& openSearch()
    {
        auto window = std::make_unique<TFormSearchUser>(m_desk.context());
        TFormSearchUser& w = *window;
        m_window = std::move(window);
        m_window->show();
        m_window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        return w;
    }
    template <typename T> T* child(const char* name) const { return childOf<T>(m_window.get(), name); }
    void tick(const char* check, const char* edit, const QString& text)
    {
        child<QCheckBox>(check)->setChecked(true);
        child<QLineEdit>(edit)->setText(text);
    }
    QStringList resultCards() const
    {
        auto* grid = child<QTableWidget>("dbgrdResult");
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->item(r, 3)->text();
        return out;
    }

    testkit::TestDesk m_desk;
    std::unique_ptr<QWidget> m_window;
};

TEST_F(SearchUser, ListsTheTickedConditionsNewestFirstAndChoosesOnlyWithAResult)
{
    TFormSearchUser& search = openSearch();
    EXPECT_EQ(search.windowTitle(), QStringLiteral("查询用户"));
    EXPECT_FALSE(search.chosen().has_value());

    // Nothing ticked: every registered card; a text without its tick is ignored.
    child<QLineEdit>("edtName")->setText(QStringLiteral("李"));
    QTest::mouseClick(child<QPushButton>("btnSearch"), Qt::LeftButton);
    EXPECT_EQ(resultCards(), QStringList({ u"0000000021"_s, u"0000000012"_s, u"0000000011"_s }));

    tick("chkName", "edtName", QStringLiteral("张三"));
    QTest::mouseClick(child<QPushButton>("btnSearch"), Qt::LeftButton);
    EXPECT_EQ(resultCards(), QStringList({ u"0000000021"_s, u"0000000011"_s }));
    testkit::saveWindowShot(search, QStringLiteral("search-user"));
    ASSERT_TRUE(search.chosen().has_value());
    EXPECT_EQ(search.chosen()->XinMing, QStringLiteral("张三"));

    // Tabbing into the grid picks no row.
    auto* grid = child<QTableWidget>("dbgrdResult");
    grid->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(search.chosen().has_value());
    EXPECT_FALSE(search.chosen()->CardID.has_value());

    // A click narrows the choice to the row's card, and so do the keys.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(1, 3)).center());
    ASSERT_TRUE(search.chosen().has_value());
    EXPECT_EQ(search.chosen()->CardID, QStringLiteral("0000000011"));
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(search.chosen()->CardID, QStringLiteral("0000000021"));

    // A search without result chooses nothing.
    tick("chkDongHao", "edtDongHao", QStringLiteral("9"));
    QTest::mouseClick(child<QPushButton>("btnSearch"), Qt::LeftButton);
    EXPECT_TRUE(resultCards().isEmpty());
    EXPECT_FALSE(search.chosen().has_value());
    EXPECT_TRUE(m_desk.prompt().texts().isEmpty());
}

struct BadNumber {
    const char* name;
    const char* check;
    const char* edit;
    const char* message;
};

class SearchUserBadNumber : public SearchUser, public ::testing::WithParamInterface<BadNumber> { };

TEST_P(SearchUserBadNumber, IsNamedAndNothingIsSearched)
{
    openSearch();
    QTest::mouseClick(child<QPushButton>("btnSearch"), Qt::LeftButton);
    ASSERT_EQ(resultCards().size(), 3);
    tick(GetParam().check, GetParam().edit, QStringLiteral("1号"));
    QTest::mouseClick(child<QPushButton>("btnSearch"), Qt::LeftButton);
    ASSERT_EQ(m_desk.prompt().shown().size(), 1);
    EXPECT_EQ(m_desk.prompt().shown().front().text, QString::fromUtf8(GetParam().message));
    EXPECT_EQ(m_desk.prompt().shown().front().buttons, PromptButtons::Abort);
    // The earlier result stays as it was listed.
    EXPECT_EQ(resultCards().size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Fields, SearchUserBadNumber,
    ::testing::Values(BadNumber { "Building", "chkDongHao", "edtDongHao", "栋号条件输入错误,操作终止" },
        BadNumber { "Unit", "chkDanYuan", "edtDanYuan", "单元号条件输入错误,操作终止" },
        BadNumber { "Room", "chkFangHao", "edtFangHao", "房号条件输入错误,操作终止" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchUser, SwipeInputFillsTheCardBox)
{
    openSearch();
    auto* swipe = child<QLineEdit>("edtCardId1");
    EXPECT_FALSE(swipe->isEnabled());
    child<QCheckBox>("rzchckbx1")->setChecked(true);
    EXPECT_EQ(child<QLabel>("pnl1")->text(), QStringLiteral("等待刷卡..."));
    EXPECT_TRUE(swipe->isEnabled());

    struct Swipe {
        const char* typed;
        const char* message; // nullptr: taken
    };
    for (const Swipe& s : { Swipe { "1234", "操作提示：请输入10位卡号" },
             Swipe { "00000x0012", "操作提示：请输入正确的卡号" }, Swipe { "0000000012", nullptr } }) {
        m_desk.prompt().clear();
        swipe->clear();
        QTest::keyClicks(swipe, QString::fromLatin1(s.typed));
        QTest::keyClick(swipe, Qt::Key_Return);
        if (s.message) {
            EXPECT_EQ(m_desk.prompt().texts(), QStringList({ QString::fromUtf8(s.message) })) << s.typed;
            continue;
        }
        EXPECT_TRUE(m_desk.prompt().texts().isEmpty());
        EXPECT_EQ(child<QLineEdit>("edtCardID")->text(), QStringLiteral("0000000012"));
        EXPECT_TRUE(child<QCheckBox>("chkCardID")->isChecked());
        EXPECT_TRUE(swipe->text().isEmpty());
    }
    QTest::mouseClick(child<QPushButton>("btnSearch"), Qt::LeftButton);
    EXPECT_EQ(resultCards(), QStringList({ u"0000000012"_s }));

    child<QCheckBox>("rzchckbx1")->setChecked(false);
    EXPECT_EQ(child<QLabel>("pnl1")->text(), QStringLiteral("请输入卡号..."));
    EXPECT_TRUE(child<QLineEdit>("edtCardID")->text().isEmpty());
}

// The card window's "查询用户" opens the search and shows what it chose.
class CardWindowSearch : public SearchUser {
protected:
    // Runs `inSearch` on the search window once it shows, then "返回".
    void answerSearch(std::function<void(QWidget*)> inSearch)
    {
        QTimer::singleShot(0, [this, inSearch] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != QStringLiteral("TFormSearchUser")) {
                ADD_FAILURE() << "the search window did not open";
                if (modal)
                    modal->close();
                return;
            }
            m_sawSearch = true;
            inSearch(modal);
            QTest::mouseClick(childOf<QPushButton>(modal, "btnReturn"), Qt::LeftButton);
        });
    }
    bool m_sawSearch = false;
};

TEST_F(CardWindowSearch, ShowsTheChosenSearchAndTheClickedCard)
{
    auto window = std::make_unique<TfrmUserCard>(m_desk.context());
    m_window = std::move(window);
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    auto* searchButton = child<QPushButton>("rzbtbtn1");
    ASSERT_TRUE(searchButton->isEnabled());

    answerSearch([](QWidget* search) {
        childOf<QCheckBox>(search, "chkDongHao")->setChecked(true);
        childOf<QLineEdit>(search, "edtDongHao")->setText(QStringLiteral("1"));
        QTest::mouseClick(childOf<QPushButton>(search, "btnSearch"), Qt::LeftButton);
    });
    QTest::mouseClick(searchButton, Qt::LeftButton);
    EXPECT_TRUE(m_sawSearch);
    EXPECT_EQ(child<QLabel>("lblCount")->text(), QStringLiteral("2"));
    EXPECT_EQ(child<QLineEdit>("edtCardID")->text(), QStringLiteral("0000000012"));
    EXPECT_EQ(child<QLineEdit>("edtName2")->text(), QStringLiteral("李四"));

    // "修改信息" runs the search again: both cards stay in the navigation.
    child<QLineEdit>("edtName2")->setText(QStringLiteral("李四改"));
    m_desk.prompt().setNextAnswer(PromptAnswer::Yes);
    QTest::mouseClick(child<QPushButton>("RzBitBtnUpdate"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>("lblCount")->text(), QStringLiteral("2"));
    EXPECT_EQ(m_desk.db()
                  .Query(QStringLiteral("select XinMing from ZhuHuCard where CardID = '0000000012'"))
                  .value(0, QStringLiteral("XinMing"))
                  .toString(),
        QStringLiteral("李四改"));

    m_sawSearch = false;
    answerSearch([](QWidget* search) {
        QTest::mouseClick(childOf<QPushButton>(search, "btnSearch"), Qt::LeftButton);
        auto* grid = childOf<QTableWidget>(search, "dbgrdResult");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 3)).center());
    });
    QTest::mouseClick(searchButton, Qt::LeftButton);
    EXPECT_TRUE(m_sawSearch);
    EXPECT_EQ(child<QLabel>("lblCount")->text(), QStringLiteral("1"));
    EXPECT_EQ(child<QLineEdit>("edtCardID")->text(), QStringLiteral("0000000021"));

    // A search that lists nothing leaves the window as it was.
    m_sawSearch = false;
    answerSearch([](QWidget* search) {
        childOf<QCheckBox>(search, "chkName")->setChecked(true);
        childOf<QLineEdit>(search, "edtName")->setText(QStringLiteral("nobody"));
        QTest::mouseClick(childOf<QPushButton>(search, "btnSearch"), Qt::LeftButton);
    });
    QTest::mouseClick(searchButton, Qt::LeftButton);
    EXPECT_TRUE(m_sawSearch);
    EXPECT_EQ(child<QLineEdit>("edtCardID")->text(), QStringLiteral("0000000021"));
}

} // namespace
} // namespace desk::test
