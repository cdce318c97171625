#pragma once

#include "cards/CardReadBack.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace desk {

struct DeskContext;

// "对帐": one unit's authorised cards on the station against the card table
// its door host holds. Left the cards the station authorises and the host
// lacks, right the cards the host holds and the station does not authorise.
// "读取终端卡表" reads the host's table (nothing is stored); a table read
// elsewhere (the batch window's "上传") can be shown directly.
class TfrmCardCompare final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmCardCompare)

public:
    TfrmCardCompare(const DeskContext& context, int building, int unit, QWidget* parent = nullptr);

    // Compares the station's rows with a table read from this unit's host.
    void showComparison(const ReadBackResult& read);
    const CardComparison& comparison() const { return m_comparison; }

protected:
    void done(int result) override;

private:
    void onRead();

    const DeskContext& m_context;
    int m_building;
    int m_unit;
    CardComparison m_comparison;
    QLabel* m_summary = nullptr;
    QTableWidget* m_stationOnly = nullptr;
    QTableWidget* m_hostOnly = nullptr;
    QPushButton* m_read = nullptr;
};

} // namespace desk
