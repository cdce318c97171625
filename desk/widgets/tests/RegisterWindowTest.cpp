#include "widgets/RegisterWindow.h"

#include "data/tests/DemoRegister.h"
#include "shell/Prompt.h"
#include "testkit/ScriptedPrompt.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace desk::test {
namespace {

// The smallest register: a name and a note over the scratch table, without
// "清空" and with a button of its own.
class DemoWindow final : public RegisterWindow {
public:
    explicit DemoWindow(TDataModule1& db)
        : RegisterWindow(std::make_unique<DemoRegister>(), db)
    {
        setColumns(
            { { QStringLiteral("Name"), QStringLiteral("名称") }, { QStringLiteral("Note"), QStringLiteral("备注") } });
        auto* form = new QFormLayout(fieldsArea());
        m_name = new QLineEdit(fieldsArea());
        m_name->setObjectName(QStringLiteral("edtName"));
        m_note = new QLineEdit(fieldsArea());
        m_note->setObjectName(QStringLiteral("edtNote"));
        form->addRow(QStringLiteral("名称"), m_name);
        form->addRow(QStringLiteral("备注"), m_note);
        setButtonShown(RegisterButton::Clear, false);
        addToolButton(QStringLiteral("btnInit"), QStringLiteral("初始化"));
    }

protected:
    void clearFields() override
    {
        m_name->clear();
        m_note->clear();
    }
    void fillFields(const RegisterFields& row) override
    {
        // Only the name: a register that forgets a field must still not show
        // the previous row's value in it.
        m_name->setText(row.value(QStringLiteral("Name")).toString());
        if (row.value(QStringLiteral("Name")).toString() != QStringLiteral("B"))
            m_note->setText(row.value(QStringLiteral("Note")).toString());
    }
    RegisterFields readFields() const override
    {
        return { { QStringLiteral("Name"), m_name->text() }, { QStringLiteral("Note"), m_note->text() } };
    }

private:
    QLineEdit* m_name;
    QLineEdit* m_note;
};

class RegisterWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installPrompt(&m_prompt);
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_db.open(m_dir.filePath(QStringLiteral("MyData.GRes"))).ok);
        ASSERT_TRUE(DemoRegister::createTable(m_db));
        ASSERT_TRUE(DemoRegister::insert(m_db, QStringLiteral("A"), QStringLiteral("first")));
        ASSERT_TRUE(DemoRegister::insert(m_db, QStringLiteral("B"), QVariant()));
        ASSERT_TRUE(DemoRegister::insert(m_db, QStringLiteral("C"), QStringLiteral("third")));
        m_window = std::make_unique<DemoWindow>(m_db);
        m_window->resize(800, 400);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void TearDown() override
    {
        m_window.reset();
        installPrompt(nullptr);
    }
    template <typename T> T* child(const char* name) const
    {
        T* w = m_window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    void clickRow(int row)
    {
        auto* grid = child<QTableView>("dbgrdList");
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QString idxOf(const QString& name)
    {
        return m_db
            .Query(QStringLiteral("select Idx from Demo where Name = :Name"), { { QStringLiteral("Name"), name } })
            .value(0, QStringLiteral("Idx"))
            .toString();
    }
    QString key() const { return child<QLabel>("Idx")->text(); }

    QTemporaryDir m_dir;
    TDataModule1 m_db;
    ScriptedPrompt m_prompt;
    std::unique_ptr<DemoWindow> m_window;
};

TEST_F(RegisterWindowTest, OpensEmptyInQueryModeWithTheRegistersOwnButtons)
{
    EXPECT_EQ(child<QLabel>("lblMode")->text(), QStringLiteral("执行功能：查询"));
    EXPECT_EQ(key(), QStringLiteral("-1"));
    EXPECT_FALSE(child<QLabel>("Idx")->isVisible());
    EXPECT_FALSE(child<QPushButton>("btnExecute")->isVisible());
    EXPECT_FALSE(child<QPushButton>("btnClear")->isVisible());
    EXPECT_EQ(child<QPushButton>("btnInit")->text(), QStringLiteral("初始化"));
    EXPECT_EQ(child<QTableView>("dbgrdList")->model()->rowCount(), 0);
    EXPECT_EQ(
        child<QTableView>("dbgrdList")->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
}

TEST_F(RegisterWindowTest, ClicksAndKeysMoveTheKeyAndEveryFieldFollowsTheRow)
{
    click("btnQuery");
    ASSERT_EQ(child<QTableView>("dbgrdList")->model()->rowCount(), 3);
    clickRow(0);
    EXPECT_EQ(key(), idxOf(QStringLiteral("A")));
    EXPECT_EQ(child<QLineEdit>("edtNote")->text(), QStringLiteral("first"));

    QTest::keyClick(child<QTableView>("dbgrdList"), Qt::Key_Down);
    EXPECT_EQ(key(), idxOf(QStringLiteral("B")));
    EXPECT_EQ(child<QLineEdit>("edtName")->text(), QStringLiteral("B"));
    EXPECT_EQ(child<QLineEdit>("edtNote")->text(), QString()) << "B's note is null: nothing of A's stays";
}

TEST_F(RegisterWindowTest, SecondExecuteChangesTheSameRowAndASecondDeleteIsRefused)
{
    click("btnQuery");
    clickRow(1);
    click("btnModify");
    EXPECT_EQ(child<QLabel>("lblMode")->text(), QStringLiteral("执行功能：修改"));
    EXPECT_EQ(child<QTableView>("dbgrdList")->model()->rowCount(), 1);
    auto* name = child<QLineEdit>("edtName");
    name->setText(QStringLiteral("B2"));
    click("btnExecute");
    name->setText(QStringLiteral("B3"));
    click("btnExecute");
    EXPECT_EQ(DemoRegister::names(m_db).join(QLatin1Char(',')), QStringLiteral("A,B3,C"));
    EXPECT_EQ(key(), idxOf(QStringLiteral("B3")));

    click("btnCancel");
    EXPECT_FALSE(child<QPushButton>("btnExecute")->isVisible());
    clickRow(2);
    click("btnDelete");
    click("btnExecute");
    EXPECT_EQ(key(), QStringLiteral("-1"));
    click("btnExecute");
    EXPECT_EQ(DemoRegister::names(m_db).join(QLatin1Char(',')), QStringLiteral("A,B3"));
    ASSERT_FALSE(m_prompt.texts().isEmpty());
    EXPECT_EQ(m_prompt.texts().last(), RegisterFlow::noRowText(RegisterMode::Delete));
}

TEST_F(RegisterWindowTest, RefusedAddSaysWhyAndWritesNothing)
{
    click("btnAdd");
    EXPECT_TRUE(child<QPushButton>("btnExecute")->isVisible());
    child<QLineEdit>("edtName")->setText(QStringLiteral("A"));
    click("btnExecute");
    EXPECT_EQ(m_prompt.texts().value(0), QStringLiteral("名称已经存在，请定义其他名称"));
    EXPECT_EQ(DemoRegister::names(m_db).size(), 3);
}

} // namespace
} // namespace desk::test
