#include "UnitAddress.h"

#include "RegistryChanged.h"
#include "data/DataModule.h"
#include "link/DownloadRun.h"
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

QString DuplicateDoorHostText(int dongHao, int danYuanHao, qsizetype rows)
{
    return QStringLiteral(
        "门口主机 %1栋%2单元 在单元管理中登记了 %3 次，无法确定它接在哪台IP转换器上：请在单元管理中删除多余的记录")
        .arg(dongHao)
        .arg(danYuanHao)
        .arg(rows);
}

bool ResolveUnitAddress(
    TDataModule1& dm, const QString& building, const QString& unit, IpOctets& address, QString* error)
{
    address[3] = 0;
    if (error)
        error->clear();
    const std::optional<int> dongHao = decimal(building);
    const std::optional<int> danYuanHao = decimal(unit);
    if (!dongHao || !danYuanHao)
        return false;
    const SqlRows host = dm.Query(
        QStringLiteral("select IPAddr from DoorIP where DongHao = :DongHao and DanYuanHao = :DanYuanHao order by Idx"),
        { { QStringLiteral("DongHao"), *dongHao }, { QStringLiteral("DanYuanHao"), *danYuanHao } });
    if (host.isEmpty())
        return false;
    if (host.size() > 1) {
        if (error)
            *error = DuplicateDoorHostText(*dongHao, *danYuanHao, host.size());
        return false;
    }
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

bool BuildRoutes(TDataModule1& dm, InMemoryRoutes& routes, QString* error)
{
    // Each host with its converter's first row (the lowest Idx of that IP4),
    // as ResolveUnitAddress takes it.
    const SqlRows rows = dm.Query(QStringLiteral(
        "select h.DongHao, h.DanYuanHao, c.IP1, c.IP2, c.IP3, c.IP4,"
        " (select count(*) from DoorIP d where d.DongHao = h.DongHao and d.DanYuanHao = h.DanYuanHao) as n"
        " from DoorIP h join DefaultIP c on c.Idx = (select min(f.Idx) from DefaultIP f where f.IP4 = h.IPAddr)"
        " where h.IPAddr is not null order by h.DongHao, h.DanYuanHao, h.Idx"));
    if (!rows.ok) {
        if (error)
            *error = rows.error;
        return false;
    }
    routes.clear();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QHostAddress converter = OctetsToAddress(
            { rows.value(i, QStringLiteral("IP1")).toUInt(), rows.value(i, QStringLiteral("IP2")).toUInt(),
                rows.value(i, QStringLiteral("IP3")).toUInt(), rows.value(i, QStringLiteral("IP4")).toUInt() });
        const int dongHao = rows.value(i, QStringLiteral("DongHao")).toInt();
        const int danYuanHao = rows.value(i, QStringLiteral("DanYuanHao")).toInt();
        const bool own
            = rows.value(i, QStringLiteral("n")).toInt() == 1 && FitsPackedByte(dongHao) && FitsPackedByte(danYuanHao);
        // A host without a route of its own is entered under the byte pair
        // no frame addresses to one host (0xFF 0xFF goes to every host), so
        // that its converter still counts among all converters.
        if (own)
            routes.add(PackedByte(QString::number(dongHao)), PackedByte(QString::number(danYuanHao)), converter);
        else
            routes.add(0xFF, 0xFF, converter);
    }
    return true;
}

RegistryRoutes::RegistryRoutes(TDataModule1& dm, QObject* parent)
    : QObject(parent)
    , m_dm(dm)
{
    reload();
}

bool RegistryRoutes::reload()
{
    InMemoryRoutes table;
    if (!BuildRoutes(m_dm, table))
        return false;
    m_table = table;
    return true;
}

void RegistryRoutes::follow(RegistryChanged& changes)
{
    connect(&changes, &RegistryChanged::doorHostsChanged, this, &RegistryRoutes::reload);
    connect(&changes, &RegistryChanged::convertersChanged, this, &RegistryRoutes::reload);
}

std::optional<QHostAddress> RegistryRoutes::converterFor(quint8 packedBuilding, quint8 packedUnit)
{
    if (packedBuilding == 0xFF && packedUnit == 0xFF)
        return std::nullopt;
    return m_table.converterFor(packedBuilding, packedUnit);
}

QList<QHostAddress> RegistryRoutes::allConverters()
{
    QList<QHostAddress> out;
    for (const QHostAddress& a : m_table.allConverters()) {
        if (!out.contains(a))
            out.append(a);
    }
    return out;
}

} // namespace desk
