/*
 * Builds the row with the station's name and the choice of swipes, and lets that choice drive a
 * single-shot timer. Picking an entry stores it, adjusts the timer and then emits changed;
 * setStation restores the stored entry without emitting, so its caller reads thisStationOnly for
 * the state. followChoice decides alone whether the timer is armed.
 */
#include "SwipeStationChoice.h"

#include "shell/Pacer.h"
#include "widgets/WindowGeometry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace desk {

namespace {
const QString kChoiceKey = QStringLiteral("swipeStations");
const QString kThisValue = QStringLiteral("this");
const QString kAllValue = QStringLiteral("all");
} // namespace

SwipeStationChoice::SwipeStationChoice(const QWidget* owner, QWidget* parent)
    : QWidget(parent)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("pnlSwipeStations"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("lblStationName"));
    row->addWidget(m_name);
    row->addStretch(1);
    auto* caption = new QLabel(QStringLiteral("显示："), this);
    row->addWidget(caption);
    m_choice = new QComboBox(this);
    m_choice->setObjectName(QStringLiteral("cbSwipeStations"));
    m_choice->setAccessibleName(QStringLiteral("显示哪些工作站的刷卡记录"));
    m_choice->addItems({ kAllStations, kThisStation });
    caption->setBuddy(m_choice);
    row->addWidget(m_choice);
    // activated fires for the operator's pick, not for setCurrentIndex, so restoring the choice in
    // setStation neither saves it again nor emits changed.
    connect(m_choice, &QComboBox::activated, this, [this](int index) {
        SaveWindowChoice(m_owner, kChoiceKey, index == 1 ? kThisValue : kAllValue);
        followChoice();
        emit changed(index == 1);
    });
    m_poll = new QTimer(this);
    m_poll->setSingleShot(true);
    connect(m_poll, &QTimer::timeout, this, [this] {
        // Emitted before the timer is armed again, so with a directly connected slot the next wait
        // starts after the list has been read and refreshes cannot pile up.
        emit refreshDue();
        followChoice();
    });
    hide();
}

SwipeStationChoice::~SwipeStationChoice() = default;

void SwipeStationChoice::setStation(const QString& name)
{
    m_station = name;
    if (name.isEmpty()) {
        m_poll->stop();
        hide();
        return;
    }
    m_name->setText(QStringLiteral("本工作站：") + name);
    m_choice->setToolTip(QStringLiteral("本工作站即“%1”").arg(name));
    // Anything stored other than "this", including nothing at all, selects index 0.
    const bool only = WindowChoice(m_owner, kChoiceKey).toString() == kThisValue;
    m_choice->setCurrentIndex(only ? 1 : 0);
    show();
    followChoice();
}

void SwipeStationChoice::followChoice()
{
    // A timer already running is left alone: picking the same entry again does not postpone the
    // refresh.
    if (m_station.isEmpty() || thisStationOnly())
        m_poll->stop();
    else if (!m_poll->isActive())
        m_poll->start(pacer().grant(kOtherStationsPollMs));
}

bool SwipeStationChoice::thisStationOnly() const
{
    return !m_station.isEmpty() && m_choice->currentIndex() == 1;
}

} // namespace desk
