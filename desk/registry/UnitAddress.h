#pragma once

#include "link/ConverterRoutes.h"
#include "shell/SystemInfo.h"

#include <QString>

namespace desk {

class TDataModule1;

// The converter serving a door host: the host's DoorIP row gives the converter
// number (IPAddr), the DefaultIP row with that IP4 gives the address. On entry
// the fourth octet of `address` is set to 0; when found all four are the
// converter's, otherwise the first three keep what they held. Building and
// unit are the operator's texts (decimal numbers); one that is no number
// finds nothing.
bool ResolveUnitAddress(TDataModule1& dm, const QString& building, const QString& unit, IpOctets& address);

// The forwarding service's routes, read from the registry at each call so
// that changes made in the register windows apply to the next frame.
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

// "a.b.c.d" from octets (the low byte of each).
QHostAddress OctetsToAddress(const IpOctets& octets);

} // namespace desk
