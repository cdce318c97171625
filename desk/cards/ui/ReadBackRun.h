#pragma once

#include "cards/CardReadBack.h"

#include <QDialog>

class QLabel;
class QWidget;

namespace desk {

struct DeskContext;
class DownloadPanel;

// What a read-back run did: `ran` false when it was refused before anything
// was sent (unit out of range, the station busy).
struct ReadBackOutcome {
    bool ran = false;
    ReadBackResult read;
    ReadBackApplied applied;
};

// "上传": reads the card table of door host building-unit back, showing the
// progress panel with its stop button, then rebuilds the unit's authorised
// list from what the host holds (ApplyReadBack; with `clearExisting` the
// answer Yes to "清空已有的卡表吗？", which the caller asks) and shows the
// result message. The batch window's "上传" calls it.
ReadBackOutcome RunReadBack(const DeskContext& context, int building, int unit, bool clearExisting, QWidget* parent);
// The same, asking "清空已有的卡表吗？" (default No) itself once the whole table
// has been read; a read that ended early clears nothing and asks nothing.
ReadBackOutcome RunReadBack(const DeskContext& context, int building, int unit, QWidget* parent);
inline const QString kClearExistingQuestion = QStringLiteral("清空已有的卡表吗？");

// Reads the table with the same progress window and stores nothing: for
// "对帐". Shows the refusals and failures, not the final message.
ReadBackResult ReadUnitTable(const DeskContext& context, int building, int unit, QWidget* parent);

// The progress window of a read-back: the unit, the host's count, the cards
// read, and the download panel (stop button `btnStop`, which asks
// "真的终止下载操作吗?" first).
class TfrmReadBack final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmReadBack)

public:
    TfrmReadBack(const DeskContext& context, int building, int unit, QWidget* parent = nullptr);

    // Runs the read while the window shows; returns when it has ended.
    ReadBackResult read();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void onStop();

    const DeskContext& m_context;
    int m_building;
    int m_unit;
    QLabel* m_total = nullptr;
    QLabel* m_succ = nullptr;
    DownloadPanel* m_panel = nullptr;
    bool m_running = false;
    bool m_countKnown = false;
};

} // namespace desk
