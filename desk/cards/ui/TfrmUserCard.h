#pragma once

#include "cards/CardDownload.h"
#include "cards/CardRegister.h"
#include "cards/UserCardLists.h"
#include "context/DeskContext.h"

#include "widgets/WorkDialog.h"
#include <QList>
#include <QString>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace desk {

class CardNumberEdit;
class DownloadPanel;

// "用户卡管理": a card's holder record, its doors (authorised and withdrawn)
// and their download. The window keeps the card its lists were loaded for;
// while the card box holds another number the buttons that act on the lists
// are disabled until Enter loads it. Every transition is UserCardLists', every
// download runs on the one engine through the DownloadPanel.
class TfrmUserCard final : public WorkDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmUserCard)

public:
    static inline const QString kCaption = QStringLiteral("用户卡管理");
    static inline const QString kBusyText = QStringLiteral("系统正在工作, 请挂机后再关机.");

    // `cardId` presets the card box; a 10-digit number is loaded at once.
    explicit TfrmUserCard(const DeskContext& context, const QString& cardId = {}, QWidget* parent = nullptr);
    ~TfrmUserCard() override;

    const UserCardLists& lists() const { return m_lists; }
    bool downloading() const { return m_downloading; }

protected:
    bool busy() const override { return m_downloading; }
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildUnits(QWidget* parent);
    QWidget* buildRecord(QWidget* parent);
    QWidget* buildDoors(QWidget* parent);
    QWidget* buildPages(QWidget* parent);

    void loadUnits();
    void loadCard(const CardNumber& card);
    void showQuery(int idx = 0);
    void showRow(int position);
    void clearInput();
    void resetCardEntry();
    void fillLists();
    void updateButtons();
    // The lists are loaded for the number the card box shows, and no run goes.
    bool listsUsable() const;
    void onSwipeInputToggled(bool on);
    void onReaderCard(const CardNumber& card);

    void act(const AuthResult& result);
    std::optional<DoorUnit> selectedUnit(const QTableWidget* grid) const;
    void onAuthorise();
    void onAuthoriseAll();
    void onWithdraw();
    void onRestore();
    void onRemove(QTableWidget* grid);
    void chooseRow(QTableWidget* grid, bool fromWithdrawn);

    CardEntry entry() const;
    void onAdd();
    void onEdit();
    // The current query read again, the row `idx` shown when still listed.
    void reloadRows(int idx);
    void onDelete();
    // "查询用户": the search window's choice becomes the current query.
    void onSearchUser();

    void onDownload();

    const DeskContext& m_context;
    UserCardLists m_lists;
    QList<CardRow> m_rows;
    // The resident search the rows came from; none when they are a typed card's.
    std::optional<CardSearch> m_search;
    int m_position = -1;
    std::optional<DoorUnit> m_chosen;
    bool m_downloading = false;
    bool m_shownOnce = false;

    QTableWidget* m_units = nullptr;
    CardNumberEdit* m_card = nullptr;
    CardNumberEdit* m_reader = nullptr;
    QCheckBox* m_swipeInput = nullptr;
    QLabel* m_pnl1 = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_building = nullptr;
    QLineEdit* m_unit = nullptr;
    QLineEdit* m_room = nullptr;
    QLineEdit* m_relation = nullptr;
    QDateEdit* m_expiry = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_note = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_recNum = nullptr;
    QList<QPushButton*> m_navigation;
    QTableWidget* m_authorised = nullptr;
    QTableWidget* m_withdrawn = nullptr;
    QList<QPushButton*> m_listButtons; // act on the loaded card's rows
    QLabel* m_total = nullptr;
    QLabel* m_succ = nullptr;
    QLabel* m_fail = nullptr;
    QTabWidget* m_pages = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_delete = nullptr;
    QButtonGroup* m_after = nullptr;
    QButtonGroup* m_filter = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_stop = nullptr;
    DownloadPanel* m_panel = nullptr;
};

} // namespace desk
