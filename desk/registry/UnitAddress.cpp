#include "UnitAddress.h"

#include "data/DataModule.h"
#include "link/Frame.h"

namespace desk {

namespace {

std::optional<int> decimal(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

bool packedIsDecimal(quint8 b)
{
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}

quint32 octet(const SqlRows& rows, const QString& column)
{
    return rows.value(0, column).toUInt();
}

} // namespace

QHostAddress OctetsToAddress(const IpOctets& o)
{
    return QHostAddress((o[0] & 0xFF) << 24 | (o[1] & 0xFF) << 16 | (o[2] & 0xFF) << 8 | (o[3] & 0xFF));
}

bool ResolveUnitAddress(TDataModule1& dm, const QString& building, const QString& unit, IpOctets& address)
{
    address[3] = 0;
    const std::optional<int> dongHao = decimal(building);
    const std::optional<int> danYuanHao = decimal(unit);
    if (!dongHao || !danYuanHao)
        return false;
    const SqlRows host = dm.Query(
        QStringLiteral("select IPAddr from DoorIP where DongHao = :DongHao and DanYuanHao = :DanYuanHao order by Idx"),
        { { QStringLiteral("DongHao"), *dongHao }, { QStringLiteral("DanYuanHao"), *danYuanHao } });
    if (host.isEmpty())
        return false;
    const QVariant ipAddr = host.value(0, QStringLiteral("IPAddr"));
    if (ipAddr.isNull())
        return false;
    const SqlRows converter
        = dm.Query(QStringLiteral("select IP1, IP2, IP3, IP4 from DefaultIP where IP4 = :IP4 order by Idx"),
            { { QStringLiteral("IP4"), ipAddr.toInt() } });
    if (converter.isEmpty())
        return false;
    address = { octet(converter, QStringLiteral("IP1")), octet(converter, QStringLiteral("IP2")),
        octet(converter, QStringLiteral("IP3")), octet(converter, QStringLiteral("IP4")) };
    return true;
}

std::optional<QHostAddress> DatabaseRoutes::converterFor(quint8 packedBuilding, quint8 packedUnit)
{
    if (!packedIsDecimal(packedBuilding) || !packedIsDecimal(packedUnit))
        return std::nullopt;
    IpOctets address {};
    if (!ResolveUnitAddress(m_dm, ByteToDecimalText(packedBuilding, 1), ByteToDecimalText(packedUnit, 1), address))
        return std::nullopt;
    return OctetsToAddress(address);
}

QList<QHostAddress> DatabaseRoutes::allConverters()
{
    // One row per converter number that a host uses; the first DefaultIP row
    // of a number is its address, as for a single host.
    const SqlRows rows
        = m_dm.Query(QStringLiteral("select c.Idx, c.IP1, c.IP2, c.IP3, c.IP4 from DefaultIP c"
                                    " where c.IP4 in (select IPAddr from DoorIP where IPAddr is not null)"
                                    " order by c.IP4, c.Idx"));
    QList<QHostAddress> out;
    int lastNumber = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int number = rows.value(i, QStringLiteral("IP4")).toInt();
        if (number == lastNumber)
            continue;
        lastNumber = number;
        const QHostAddress address = OctetsToAddress(
            { rows.value(i, QStringLiteral("IP1")).toUInt(), rows.value(i, QStringLiteral("IP2")).toUInt(),
                rows.value(i, QStringLiteral("IP3")).toUInt(), static_cast<quint32>(number) });
        if (!out.contains(address))
            out.append(address);
    }
    return out;
}

} // namespace desk
