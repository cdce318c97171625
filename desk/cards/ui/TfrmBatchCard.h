#pragma once

#include "cards/BatchCards.h"
#include "context/DeskContext.h"

#include "widgets/WorkDialog.h"
#include <QString>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QWidget;

namespace desk {

class CardNumberEdit;
class DownloadPanel;

// "批量发卡": one door host and every card authorised there. The window
// keeps the unit its lists were loaded for; while the unit boxes hold
// another unit, everything that acts on the lists is disabled until "刷新"
// loads it. Moves are BatchCardLists', downloads run on the one engine
// through the DownloadPanel, the file work is CardCsv's.
class TfrmBatchCard final : public WorkDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBatchCard)

public:
    static inline const QString kCaption = QStringLiteral("批量发卡");
    static inline const QString kBusyText = QStringLiteral("系统正在工作, 请挂机后再关机.");

    // Asks for a file: `save` true for "导出", the filter, the suggested
    // name; an empty answer cancels. Tests answer it in advance.
    using FileChooser = std::function<QString(bool save, const QString& filter, const QString& suggested)>;

    // The unit boxes are preset and that unit's lists loaded; `cardId`
    // presets the card box.
    TfrmBatchCard(
        const DeskContext& context, int building, int unit, const QString& cardId = {}, QWidget* parent = nullptr);
    ~TfrmBatchCard() override;

    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    const BatchCardLists& lists() const { return m_lists; }
    bool busy() const override { return m_busy; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildEntry(QWidget* parent);
    QWidget* buildLists(QWidget* parent);
    QWidget* buildActions(QWidget* parent);

    // The unit boxes as a door host; the warning when they are none.
    std::optional<DoorUnit> boxesUnit(const QString& warning);
    bool listsUsable() const;
    void updateButtons();
    void fillLists();
    void onRefresh();
    void clearInput();
    void onCardEntered(const CardNumber& card);
    void onReaderCard(const CardNumber& card);
    void onSwipeInputToggled(bool on);
    void showHolder(const QString& cardId);
    void onRegisterNow();
    void act(const AuthResult& result);
    std::optional<QString> currentCard(const QTableWidget* grid) const;
    void chooseCard(const QTableWidget* grid);

    void onDownload();
    void onExport();
    void onImport();
    std::optional<DoorUnit> askUnit(const QString& caption);
    void onDeleteUnit();
    void onReadBack();
    void onCompare();
    void showFileProgress(const QString& text, int done, int total);
    void setBusy(bool busy);

    const DeskContext& m_context;
    BatchCardLists m_lists;
    std::optional<QString> m_chosenCard;
    FileChooser m_chooseFile;
    bool m_busy = false;
    bool m_shownOnce = false;

    QLineEdit* m_building = nullptr;
    QLineEdit* m_unit = nullptr;
    CardNumberEdit* m_card = nullptr;
    CardNumberEdit* m_reader = nullptr;
    QCheckBox* m_swipeInput = nullptr;
    QList<QLabel*> m_holder; // building, unit, room, name, telephone
    QWidget* m_cardReg = nullptr;
    QTableWidget* m_authorised = nullptr;
    QTableWidget* m_withdrawn = nullptr;
    QLabel* m_loadedUnit = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_succ = nullptr;
    QLabel* m_fail = nullptr;
    QButtonGroup* m_after = nullptr;
    QButtonGroup* m_filter = nullptr;
    QCheckBox* m_clearAll = nullptr;
    QCheckBox* m_clearExisting = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_stop = nullptr;
    QList<QWidget*> m_listControls; // act on the loaded unit's lists
    QList<QWidget*> m_idleControls; // everything else that starts work
    DownloadPanel* m_panel = nullptr;
    QLabel* m_fileMsg = nullptr;
    QProgressBar* m_fileBar = nullptr;
};

} // namespace desk
