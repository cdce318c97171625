#pragma once

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QTimer;

namespace desk {

// Beside the live list of a station that shares its database with others:
// the station's own name and the choice `cbSwipeStations` between every
// station's swipes ("全部工作站", the default) and this station's alone
// ("本工作站"). A station without a name is the only one writing its
// database, so the row is hidden there. The choice is remembered per user
// under `owner`'s object name.
//
// The other stations' swipes reach the database without a word to this
// station, so while every station's swipes are shown the list is due for a
// refresh every kOtherStationsPollMs (refreshDue); its own swipes refresh it
// at once as before.
class SwipeStationChoice final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwipeStationChoice)

public:
    static inline const QString kAllStations = QStringLiteral("全部工作站");
    static inline const QString kThisStation = QStringLiteral("本工作站");
    static constexpr int kOtherStationsPollMs = 2000;

    SwipeStationChoice(const QWidget* owner, QWidget* parent);
    ~SwipeStationChoice() override;

    // Shows the row for a named station with the remembered choice, hides
    // it otherwise (the list then shows every swipe).
    void setStation(const QString& name);
    bool thisStationOnly() const;

signals:
    // The operator picked the other choice.
    void changed(bool thisStationOnly);
    // Every station's swipes are shown: time to read the list again.
    void refreshDue();

private:
    void followChoice();

    const QWidget* m_owner;
    QTimer* m_poll = nullptr;
    QLabel* m_name = nullptr;
    QComboBox* m_choice = nullptr;
    QString m_station;
};

} // namespace desk
