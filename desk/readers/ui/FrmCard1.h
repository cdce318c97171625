#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableView;
class QTreeView;

namespace desk {

class CardTreeModel;
class RecordTableModel;
class RefreshCoalescer;
struct DeskContext;
struct SwipeSearchInput;

// The access-card panel: the estate tree of registered cards, the cards of
// the selected node, and the swipes, either the live list of the newest ones
// (following new swipes while the panel is open) or the result of a search.
class TFrmCard1 final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrmCard1)

public:
    // Opens the card window for a card number (empty: a new card), modally.
    using CardWindowOpener = std::function<void(const QString& cardId)>;

    static inline const QString kLaterText = QStringLiteral("在后续版本中提供");
    static inline const QString kLiveCaption = QStringLiteral("实时监控");
    static inline const QString kQueryCaption = QStringLiteral("查询记录");

    explicit TFrmCard1(const DeskContext& context, QWidget* parent = nullptr);
    ~TFrmCard1() override;

    void setCardWindowOpener(CardWindowOpener opener) { m_openCardWindow = std::move(opener); }
    // Opens the batch window for a unit (and a holder node's card), modally.
    using BatchWindowOpener = std::function<void(int building, int unit, const QString& cardId)>;
    void setBatchWindowOpener(BatchWindowOpener opener);

    // Rebuilds the tree (keeping the selected node where it still exists),
    // lists its cards and, in live mode, the newest swipes.
    void refresh();
    // The level rules: the card functions open above level 2.
    void applyLevelRules(int level);
    // New swipes were stored: the live list follows, at most ten times a second.
    void swipesStored();

    bool liveMode() const;

private:
    QWidget* buildToolRow();
    QWidget* buildSearchPanel();
    void rebuildTree();
    void showCardsOf(const QModelIndex& index);
    void reloadLiveList();
    void toggleQueryMode();
    void setLiveMode(bool live);
    void search();
    void normaliseCardNo();
    void openCardWindow(const QString& cardId);
    void onSwipeDoubleClicked(const QModelIndex& index);
    // "小区名称", and the residents of a card's flat by a double click on it.
    void openCommunityNames();
    void onCardDoubleClicked(const QModelIndex& index);
    void openBatchWindow();
    SwipeSearchInput searchInput() const;
    // "测试用户卡" and "读卡器参数".
    void wireReaderButtons();
    void openCardTest();
    void openReaderParams();
    // The reports of the search: "导出CSV", "导出Excel" and "统计图表"
    // (FrmCard1Reports.cpp).
    void addReportButtons(QGridLayout* grid);
    void exportSwipes(bool excel);
    void openSwipeChart();

    const DeskContext& m_context;
    CardWindowOpener m_openCardWindow;
    BatchWindowOpener m_openBatchWindow;
    QPushButton* m_btnBatchCard = nullptr;
    QPushButton* m_btnUserCard = nullptr;
    QPushButton* m_btnQuery = nullptr;
    QPushButton* m_btnTestCard = nullptr;
    QPushButton* m_btnReaderParams = nullptr;
    QList<QPushButton*> m_levelButtons;
    QTreeView* m_tree = nullptr;
    CardTreeModel* m_treeModel = nullptr;
    QTableView* m_cards = nullptr;
    RecordTableModel* m_cardsModel = nullptr;
    QTableView* m_swipes = nullptr;
    RecordTableModel* m_liveModel = nullptr;
    RecordTableModel* m_foundModel = nullptr;
    RefreshCoalescer* m_liveRefresh = nullptr;
    QGroupBox* m_searchPanel = nullptr;
    QCheckBox* m_chkCardNo = nullptr;
    QLineEdit* m_edtCardNo = nullptr;
    QCheckBox* m_chkOccur = nullptr;
    QDateEdit* m_edtOccur1 = nullptr;
    QDateEdit* m_edtOccur2 = nullptr;
    struct Condition {
        QCheckBox* check = nullptr;
        QLineEdit* edit = nullptr;
    };
    Condition m_holderDongHao, m_holderDanYuanHao, m_holderFangHao, m_trgDongHao, m_trgDanYuanHao;
    int m_level = 0;
    bool m_liveSized = false;
    bool m_cardsSized = false;
};

} // namespace desk
