#pragma once

#include "data/RegisterFlow.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QHBoxLayout;
class QWidget;

namespace desk {

// A column of the register's grid: the table column and its header.
struct RegisterColumn {
    QString column;
    QString caption;
};

// The tool-row buttons every register has; a window hides those it lacks.
enum class RegisterButton { Query, Clear, Add, Modify, Delete, Exit };

// The station's register window: the tool row "查询" "清空" "增加" "修改" "删除"
// "退出", the mode line "执行功能：" with "执行" / "取消", the hidden key label
// `Idx`, the read-only grid and the fields area the window fills. The steps
// are RegisterFlow's; this class only shows them. A register supplies its
// source (query and writes, window-free), its grid columns and how its fields
// are cleared, filled from a row and read.
class RegisterWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterWindow)

public:
    RegisterWindow(std::unique_ptr<RegisterSource> source, TDataModule1& db, QWidget* parent = nullptr);
    ~RegisterWindow() override;

    RegisterFlow& flow() { return m_flow; }
    QPushButton* button(RegisterButton which) const;
    // Hides a button the register does not offer.
    void setButtonShown(RegisterButton which, bool shown);
    // Lays the tool row's buttons out in this order (those not named keep
    // their place after them, before the row's own buttons).
    void setButtonOrder(const QList<RegisterButton>& order);
    // Adds a window's own button to the tool row, before "退出" (e.g. "初始化").
    QPushButton* addToolButton(const QString& objectName, const QString& text);

protected:
    // The area beside the grid where the register lays out its fields.
    QWidget* fieldsArea() const { return m_fields; }
    // Sets the grid's columns; call once in the register's constructor.
    void setColumns(const QList<RegisterColumn>& columns);

    // Every field emptied (a spin box to 0).
    virtual void clearFields() = 0;
    // Every field from the row's values (a null reads empty); the fields were
    // cleared just before.
    virtual void fillFields(const RegisterFields& row) = 0;
    virtual RegisterFields readFields() const = 0;

private:
    class View;
    void buildLayout();
    void showRows();
    void showCurrentRow(int row);
    void showState();
    void onGridRowChanged(int row);
    void onExecute();

    std::unique_ptr<RegisterSource> m_source;
    RegisterFlow m_flow;
    std::unique_ptr<View> m_view;
    QList<RegisterColumn> m_columns;
    QHBoxLayout* m_toolRow = nullptr;
    QList<QPushButton*> m_buttons;
    QPushButton* m_execute = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_mode = nullptr;
    QLabel* m_key = nullptr;
    QTableView* m_grid = nullptr;
    QStandardItemModel* m_model = nullptr;
    QWidget* m_fields = nullptr;
    // True while the window moves the grid itself: the view's own row
    // changes then are not the operator's.
    bool m_syncing = false;
};

} // namespace desk
