/*
 * Checks that the card panel opens two directory windows and reacts to what happens in them. Each
 * test builds a desk at a chosen operator level with one door host and one card, shows the panel
 * and drives it with mouse events. Modal windows block the click that opens them, so the work
 * inside is queued beforehand and runs from the window's own event loop. What that work saw is
 * kept in variables and compared after the click returns.
 */
#include "readers/ui/FormFuncCard.h"
#include "readers/ui/FrmCard1.h"

#include "directory/CommunityNames.h"
#include "directory/Residents.h"
#include "testkit/TestDesk.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace desk::test {
namespace {

// The card panel's ways into the directory: "小区名称" and a double click on
// a card of "用户详细信息".
class CardPanelDirectory : public ::testing::TestWithParam<int> {
protected:
    // Returns void because the ASSERT macros need it. They leave only this helper, not the test
    // that called it.
    void open(int level)
    {
        m_desk = std::make_unique<testkit::TestDesk>(testkit::TestDeskOptions { .level = level });
        ASSERT_TRUE(m_desk->error().isEmpty()) << m_desk->error().toStdString();
        ASSERT_TRUE(m_desk->addDoorHost(1, 1, 5));
        // The card belongs to building 1, unit 1, room 101, the flat for which the double click
        // test adds a resident.
        ASSERT_TRUE(m_desk->exec(QStringLiteral("insert into ZhuHuCard (DongHao, DanYuanHao, FangHao, CardID, XinMing) "
                                                "values (1, 1, 101, '0000000011', '张三')")));
        m_window = std::make_unique<TFormFuncCard>(m_desk->context());
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void TearDown() override
    {
        // The window works on the desk's context, so it has to go first.
        m_window.reset();
        m_desk.reset();
    }
    // Notes a failure with the widget's name and still returns null; a plain EXPECT is used
    // because the function has a result.
    template <typename T> T* find(QWidget* in, const char* name)
    {
        T* widget = in ? in->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Runs `inModal` on the modal window that opens next, then closes it;
    // records its object name.
    void onModal(std::function<void(QWidget*)> inModal)
    {
        // Must be called before the click. The timer cannot fire until an event loop runs, and the
        // first to do so is the modal window's.
        QTimer::singleShot(0, [this, inModal] {
            QWidget* modal = QApplication::activeModalWidget();
            // With no modal window open nothing is recorded, and m_opened stays empty as proof.
            if (!modal || modal == m_window.get())
                return;
            m_opened = modal->objectName();
            inModal(modal);
            // Ends the modal loop; otherwise the click in the test would never return.
            modal->close();
        });
    }
    QStringList topNodes()
    {
        auto* model = find<QTreeView>(m_window.get(), "trvUnits")->model();
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 0).data().toString();
        return out;
    }

    std::unique_ptr<testkit::TestDesk> m_desk;
    std::unique_ptr<TFormFuncCard> m_window;
    QString m_opened;
};

// A plain TEST_F on a parameterised fixture, so GetParam() must not be called here.
TEST_F(CardPanelDirectory, CommunityNamesOpenAndTheTreeFollowsWhenTheyClose)
{
    open(1);
    auto* names = find<QPushButton>(m_window.get(), "btnXiaoQuMing");
    ASSERT_TRUE(names->isEnabled());
    EXPECT_EQ(topNodes(), QStringList({ QStringLiteral("小区单元") }));
    onModal([this](QWidget* modal) {
        find<QLineEdit>(modal, "edt1")->setText(QStringLiteral("东苑"));
        find<QLineEdit>(modal, "edt2")->setText(QStringLiteral("1"));
        QTest::mouseClick(find<QPushButton>(modal, "btnUpdate"), Qt::LeftButton);
    });
    QTest::mouseClick(names, Qt::LeftButton);
    EXPECT_EQ(m_opened, QStringLiteral("TFormXiaoQuMing"));
    // The tree is read again after the window has closed: building 1 now has a name and with it a
    // top node of its own.
    EXPECT_EQ(topNodes(), QStringList({ QStringLiteral("小区单元"), QStringLiteral("东苑") }));
}

TEST_P(CardPanelDirectory, DoubleClickOnACardOpensTheResidentsOfItsFlatFromLevel3)
{
    const int level = GetParam();
    open(level);
    ResidentInput r;
    r.DongHao = 1;
    r.DanYuanHao = 1;
    r.FangHao = 101;
    // Differs from the name on the card, 张三, so the comparison at the end proves that the
    // resident's record was shown.
    r.XinMing = QStringLiteral("张户主");
    ASSERT_TRUE(AddResident(m_desk->db(), r).ok);

    auto* cards = find<QTableView>(m_window.get(), "dbgrdUserCard");
    ASSERT_EQ(cards->model()->rowCount(), 1);
    QString shownName;
    // No room has this number, so a window that never opened cannot pass for room 101.
    int shownRoom = -1;
    onModal([&](QWidget* modal) {
        shownName = find<QLineEdit>(modal, "edtHuZhuXingMing")->text();
        shownRoom = find<QSpinBox>(modal, "seFangHao")->value();
    });
    const QRect cell = cards->visualRect(cards->model()->index(0, 1));
    // The single click makes the cell current before the double click arrives.
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(cards->viewport(), Qt::LeftButton, {}, cell.center());
    // At level 2 no modal loop has run, so the queued timer may still be waiting. It refers to the
    // locals above and has to fire before they go out of scope.
    QApplication::processEvents();
    if (level < 3) {
        EXPECT_TRUE(m_opened.isEmpty()) << m_opened.toStdString();
        return;
    }
    EXPECT_EQ(m_opened, QStringLiteral("TFormZhuHuXinXi"));
    EXPECT_EQ(shownName, QStringLiteral("张户主"));
    EXPECT_EQ(shownRoom, 101);
}

// Levels 2 and 3 lie on either side of the limit.
INSTANTIATE_TEST_SUITE_P(Levels, CardPanelDirectory, ::testing::Values(2, 3),
    [](const auto& info) { return "Level" + std::to_string(info.param); });

} // namespace
} // namespace desk::test
