#pragma once

#include "cards/CardRegister.h"

#include <QFrame>
#include <QString>

#include <optional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;

namespace desk {

struct DeskContext;

// The resident-card register: the grid of `ZhuHuCard` rows, the search panel
// and the edit panel beside it. Every rule (validation, the number's form,
// refusals) is CardRegister's; the frame reads the boxes, shows the texts it
// returns and refreshes.
class TfrmZhuHuCard final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmZhuHuCard)

public:
    // Shown when Enter in a card box finds no number to normalise.
    static inline const QString kBadCardEntryText = QStringLiteral("操作提示：请输入正确的卡号");
    // The expiry "清空" sets.
    static inline const QDate kClearedExpiry = QDate(2050, 12, 30);

    explicit TfrmZhuHuCard(const DeskContext& context, QWidget* parent = nullptr);
    ~TfrmZhuHuCard() override;

    // Entering the frame: the search panel, the grid filled by its
    // conditions, the focus on the grid.
    void enter();
    // Runs the search panel's conditions; false when one is typed wrong (the
    // operator has been told).
    bool search();

private:
    QWidget* buildSearchPanel();
    QWidget* buildEditPanel();
    void buildGrid();
    CardSearch readSearch() const;
    CardEntry readEntry() const;
    void showRows(const QList<CardRow>& rows);
    void selectIdx(int idx);
    int currentIdx() const;
    void onCurrentRowChanged();
    void onCardEnter(QLineEdit* box, QWidget* next);
    void onAdd();
    void onEdit();
    void onDelete();
    void onClear();
    void onDelSearchToggled(bool on);
    void showRefusal(const CardRegisterResult& result);

    // The loaded row: the row the edit panel was filled from, what an edit or
    // delete checks the stored row against (another station may have changed it).
    const CardRow* loadedFor(int idx) const;

    const DeskContext& m_context;
    std::optional<CardRow> m_loaded;
    QTableView* m_grid = nullptr;
    QStandardItemModel* m_model = nullptr;
    QLabel* m_count = nullptr;
    QStackedWidget* m_panels = nullptr;
    QWidget* m_searchPanel = nullptr;
    QWidget* m_editPanel = nullptr;

    QCheckBox* m_chkDongHao2 = nullptr;
    QCheckBox* m_chkDanYuan2 = nullptr;
    QCheckBox* m_chkFangHao2 = nullptr;
    QCheckBox* m_chkCardID2 = nullptr;
    QCheckBox* m_chkName2 = nullptr;
    QCheckBox* m_chkDianHua2 = nullptr;
    QLineEdit* m_edtDongHao2 = nullptr;
    QLineEdit* m_edtDanYuan2 = nullptr;
    QLineEdit* m_edtFangHao2 = nullptr;
    QLineEdit* m_edtCardID2 = nullptr;
    QLineEdit* m_edtName2 = nullptr;
    QLineEdit* m_edtDianHua2 = nullptr;

    QLineEdit* m_edtDongHao = nullptr;
    QLineEdit* m_edtDanYuanHao = nullptr;
    QLineEdit* m_edtFangHao = nullptr;
    QLineEdit* m_edtName = nullptr;
    QLineEdit* m_edtDianHua = nullptr;
    QLineEdit* m_edtCardID = nullptr;
    QLineEdit* m_edtBeiZhu = nullptr;
    QDateEdit* m_dtp1 = nullptr;
    QCheckBox* m_chkNoExpiry = nullptr;
    QCheckBox* m_chkDelSearch = nullptr;
    QLabel* m_lbl10 = nullptr;
    QLineEdit* m_edtConfim = nullptr;
};

} // namespace desk
