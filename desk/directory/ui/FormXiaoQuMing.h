#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace desk {

struct DeskContext;

// "小区名称": the community name of each building. The card panel's tree
// groups the buildings by these names. "更新" gives the building typed its
// one name (adding or renaming), "删除" removes the building's name.
class TFormXiaoQuMing final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormXiaoQuMing)

public:
    static inline const QString kCaption = QStringLiteral("小区名称");

    explicit TFormXiaoQuMing(const DeskContext& context, QWidget* parent = nullptr);
    ~TFormXiaoQuMing() override;

    void done(int result) override;

private:
    void fill();
    void showRow(int row);
    void onUpdate();
    void onDelete();
    void afterChange();

    const DeskContext& m_context;
    QTableView* m_grid = nullptr;
    QStandardItemModel* m_model = nullptr;
    QLineEdit* m_edt1 = nullptr;
    QLineEdit* m_edt2 = nullptr;
    QPushButton* m_delete = nullptr;
};

} // namespace desk
