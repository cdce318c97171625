#pragma once

#include "link/ConverterRoutes.h"
#include "shell/SystemInfo.h"

#include <QObject>
#include <QString>

namespace desk {

class RegistryChanged;
class TDataModule1;

// The converter serving a door host: the host's DoorIP row gives the converter
// number (IPAddr), the DefaultIP row with that IP4 gives the address. On entry
// the fourth octet of `address` is set to 0; when found all four are the
// converter's, otherwise the first three keep what they held. Building and
// unit are the operator's texts (decimal numbers); one that is no number
// finds nothing. Two door hosts with the same building and unit cannot be
// told apart: that is not found, and `error` (when given) names the pair;
// it is emptied otherwise.
bool ResolveUnitAddress(
    TDataModule1& dm, const QString& building, const QString& unit, IpOctets& address, QString* error = nullptr);
QString DuplicateDoorHostText(int dongHao, int danYuanHao, qsizetype rows);

// The forwarding service's routes, read from the registry at each call, for
// callers that hold no change notifier (see RegistryRoutes).
class DatabaseRoutes final : public ConverterRoutes {
public:
    explicit DatabaseRoutes(TDataModule1& dm)
        : m_dm(dm)
    {
    }

    // Building and unit as the frames carry them (decimal digits read as
    // hexadecimal, 0x12 = 12); a byte with a digit above 9 is no host.
    std::optional<QHostAddress> converterFor(quint8 packedBuilding, quint8 packedUnit) override;
    // The converters that some door host uses, each once, in converter order.
    QList<QHostAddress> allConverters() override;

private:
    TDataModule1& m_dm;
};

// The routes as the registers hold them now: a host whose building and unit
// another row holds too, or that do not fit their bytes, has no route of its
// own (its frames go to every converter); its converter still counts among
// all converters. False, and `routes` left as it was, when the look-up fails.
bool BuildRoutes(TDataModule1& dm, InMemoryRoutes& routes, QString* error = nullptr);

// The forwarding service's routes, kept in memory and rebuilt from the
// registers whenever they tell of a change, so that a frame costs no database
// look-up and a register change applies to the next frame.
class RegistryRoutes final : public QObject, public ConverterRoutes {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegistryRoutes)

public:
    // Builds the table at once.
    explicit RegistryRoutes(TDataModule1& dm, QObject* parent = nullptr);

    // Rebuilds the table from the database; on failure the old one stays.
    bool reload();
    // Rebuilds after every change the registers announce.
    void follow(RegistryChanged& changes);

    std::optional<QHostAddress> converterFor(quint8 packedBuilding, quint8 packedUnit) override;
    QList<QHostAddress> allConverters() override;

private:
    TDataModule1& m_dm;
    InMemoryRoutes m_table;
};

// "a.b.c.d" from octets (the low byte of each).
QHostAddress OctetsToAddress(const IpOctets& octets);

} // namespace desk
