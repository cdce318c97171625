#include "RegisterWindow.h"

#include "StationButton.h"
#include "shell/Prompt.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace desk {

class RegisterWindow::View final : public RegisterFlow::Observer {
public:
    explicit View(RegisterWindow& window)
        : m_window(window)
    {
    }
    void rowsChanged() override { m_window.showRows(); }
    void currentRowChanged(int row) override { m_window.showCurrentRow(row); }
    void fieldsCleared() override { m_window.clearFields(); }
    void stateChanged() override { m_window.showState(); }

private:
    RegisterWindow& m_window;
};

namespace {

struct ToolButton {
    const char* name;
    const char* text;
};
// In the order of RegisterButton.
constexpr ToolButton kToolButtons[] = { { "btnQuery", "查询" }, { "btnClear", "清空" }, { "btnAdd", "增加" },
    { "btnModify", "修改" }, { "btnDelete", "删除" }, { "btnExit", "退出" } };

} // namespace

RegisterWindow::RegisterWindow(std::unique_ptr<RegisterSource> source, TDataModule1& db, QWidget* parent)
    : QDialog(parent)
    , m_source(std::move(source))
    , m_flow(*m_source, db)
    , m_view(std::make_unique<View>(*this))
{
    buildLayout();
    m_flow.setObserver(m_view.get());
    showState();
}

RegisterWindow::~RegisterWindow()
{
    m_flow.setObserver(nullptr);
}

void RegisterWindow::buildLayout()
{
    auto* root = new QVBoxLayout(this);
    m_toolRow = new QHBoxLayout;
    for (const ToolButton& t : kToolButtons) {
        QPushButton* b = MakeButton(QString::fromLatin1(t.name), QString::fromUtf8(t.text), {}, this);
        m_buttons.append(b);
        m_toolRow->addWidget(b);
    }
    m_toolRow->addStretch();
    root->addLayout(m_toolRow);

    auto* modeRow = new QHBoxLayout;
    m_mode = new QLabel(this);
    m_mode->setObjectName(QStringLiteral("lblMode"));
    m_execute = MakeButton(QStringLiteral("btnExecute"), QStringLiteral("执行"), {}, this);
    m_cancel = MakeButton(QStringLiteral("btnCancel"), QStringLiteral("取消"), {}, this);
    m_key = new QLabel(this);
    m_key->setObjectName(QStringLiteral("Idx"));
    m_key->hide();
    modeRow->addWidget(m_mode);
    modeRow->addWidget(m_execute);
    modeRow->addWidget(m_cancel);
    modeRow->addWidget(m_key);
    modeRow->addStretch();
    root->addLayout(modeRow);

    auto* body = new QHBoxLayout;
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("dbgrdList"));
    m_grid->setAccessibleName(QStringLiteral("记录"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setTabKeyNavigation(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_model = new QStandardItemModel(this);
    m_grid->setModel(m_model);
    // The selected row (click or keys) is the current record. The grid
    // taking the focus moves its current cell without selecting: that picks
    // nothing, or Tab into the grid would overwrite the typed fields.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
        onGridRowChanged(rows.isEmpty() ? -1 : rows.front().row());
    });
    m_fields = new QWidget(this);
    m_fields->setObjectName(QStringLiteral("pnlFields"));
    body->addWidget(m_grid, 3);
    body->addWidget(m_fields, 2);
    root->addLayout(body, 1);

    connect(button(RegisterButton::Query), &QPushButton::clicked, this, [this] { m_flow.query(); });
    connect(button(RegisterButton::Clear), &QPushButton::clicked, this, [this] { m_flow.clear(); });
    connect(button(RegisterButton::Add), &QPushButton::clicked, this, [this] { m_flow.beginAdd(); });
    connect(button(RegisterButton::Modify), &QPushButton::clicked, this, [this] { (void)m_flow.beginModify(); });
    connect(button(RegisterButton::Delete), &QPushButton::clicked, this, [this] { (void)m_flow.beginDelete(); });
    connect(button(RegisterButton::Exit), &QPushButton::clicked, this, &QDialog::reject);
    connect(m_execute, &QPushButton::clicked, this, &RegisterWindow::onExecute);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_flow.cancel(); });
}

QPushButton* RegisterWindow::button(RegisterButton which) const
{
    return m_buttons.value(static_cast<int>(which));
}

void RegisterWindow::setButtonShown(RegisterButton which, bool shown)
{
    if (QPushButton* b = button(which))
        b->setVisible(shown);
}

void RegisterWindow::setButtonOrder(const QList<RegisterButton>& order)
{
    int at = 0;
    for (RegisterButton which : order) {
        QPushButton* b = button(which);
        if (!b)
            continue;
        m_toolRow->removeWidget(b);
        m_toolRow->insertWidget(at++, b);
    }
}

QPushButton* RegisterWindow::addToolButton(const QString& objectName, const QString& text)
{
    QPushButton* b = MakeButton(objectName, text, {}, this);
    m_toolRow->insertWidget(m_toolRow->indexOf(button(RegisterButton::Exit)), b);
    return b;
}

void RegisterWindow::setColumns(const QList<RegisterColumn>& columns)
{
    m_columns = columns;
    QStringList headers;
    for (const RegisterColumn& c : columns)
        headers << c.caption;
    m_model->setColumnCount(static_cast<int>(columns.size()));
    m_model->setHorizontalHeaderLabels(headers);
}

void RegisterWindow::showRows()
{
    m_syncing = true;
    m_model->setRowCount(0);
    const SqlRows& rows = m_flow.rows();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QList<QStandardItem*> items;
        for (const RegisterColumn& c : m_columns) {
            const QVariant v = rows.value(r, c.column);
            items << new QStandardItem(v.isNull() ? QString() : v.toString());
        }
        m_model->appendRow(items);
    }
    m_syncing = false;
    if (!m_flow.listError().isEmpty())
        prompt().warning(QStringLiteral("执行错误：") + m_flow.listError(), PromptButtons::Ok);
}

void RegisterWindow::showCurrentRow(int row)
{
    m_syncing = true;
    if (row < 0)
        m_grid->selectionModel()->clear();
    else
        m_grid->selectionModel()->setCurrentIndex(
            m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
    if (row < 0)
        return;
    clearFields();
    fillFields(m_flow.rowValues(row));
}

void RegisterWindow::showState()
{
    m_mode->setText(m_flow.modeLine());
    m_key->setText(m_flow.keyText());
    m_execute->setVisible(m_flow.confirming());
    m_cancel->setVisible(m_flow.confirming());
}

void RegisterWindow::onGridRowChanged(int row)
{
    if (!m_syncing)
        m_flow.setCurrentRow(row);
}

void RegisterWindow::onExecute()
{
    const RegisterResult result = m_flow.execute(readFields());
    if (!result.ok && !result.message.isEmpty())
        prompt().warning(result.message, PromptButtons::Ok);
}

} // namespace desk
