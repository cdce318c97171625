#pragma once

#include "CardDoorState.h"
#include "CardNumber.h"

#include <QList>
#include <QString>

#include <optional>

namespace desk {

class TDataModule1;
class TssnRWLogFile;

inline const QString kNoCardText = QStringLiteral("操作提示：请输入卡号");
inline const QString kUnitWriteErrorText = QStringLiteral("错误提示: 写单元记录错误, 操作终止");

// A door host by the operator's decimal numbers.
struct DoorUnit {
    int building = 0;
    int unit = 0;
    friend bool operator==(const DoorUnit&, const DoorUnit&) = default;
};

// The warning for a building or unit that does not fit its packed byte on
// the wire (0 to 99); empty when both fit.
QString UnitRangeText(const DoorUnit& door);

struct AuthResult {
    bool ok = false;
    QString message; // to show when not ok; empty: nothing to act on
};

// The card window's two lists for one card: the units it is authorised at
// and those whose authorisation is withdrawn. The model keeps the card whose
// lists it loaded, and every transition and download acts on that card,
// never on what the card box holds meanwhile. Each transition reloads the
// lists; DelFlag changes go through SetCardDoorState.
class UserCardLists final {
public:
    // `debugLog` receives the statement of a failed authorisation; may be null.
    explicit UserCardLists(TDataModule1& db, const TssnRWLogFile* debugLog = nullptr);

    // Loads the lists of `card` and keeps it; false on a database error.
    bool load(const CardNumber& card);
    bool reload();
    // No card: every transition answers kNoCardText.
    void clear();

    const std::optional<CardNumber>& card() const { return m_card; }
    TDataModule1& db() const { return m_db; }
    const QList<CardDoorRow>& authorised() const { return m_authorised; }
    const QList<CardDoorRow>& withdrawn() const { return m_withdrawn; }
    // The row of that unit in either list.
    std::optional<CardDoorRow> row(const DoorUnit& door) const;

    // A row (card, building, unit) with DelFlag false, unless one exists.
    AuthResult authorise(const DoorUnit& door);
    // The same for each unit; units that do not fit their byte refuse the
    // whole list before anything is written.
    AuthResult authoriseAll(const QList<DoorUnit>& doors);
    AuthResult withdraw(const DoorUnit& door);
    AuthResult withdrawAll();
    AuthResult restore(const DoorUnit& door);
    AuthResult restoreAll();
    // Deletes the row outright; nothing is sent.
    AuthResult remove(const DoorUnit& door);
    // "下传所有记录": every row of the card is to be sent again.
    AuthResult resetDownloadFlags();

private:
    AuthResult needCard() const;
    AuthResult insert(const DoorUnit& door);
    AuthResult setState(const DoorUnit& door, bool delFlag, bool fromWithdrawn);
    AuthResult done(bool ok);

    TDataModule1& m_db;
    const TssnRWLogFile* m_debugLog;
    std::optional<CardNumber> m_card;
    QList<CardDoorRow> m_authorised;
    QList<CardDoorRow> m_withdrawn;
};

} // namespace desk
