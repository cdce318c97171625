#include "ConverterRoutes.h"

namespace desk {

void InMemoryRoutes::add(quint8 packedBuilding, quint8 packedUnit, const QHostAddress& converter)
{
    m_hosts.append({ static_cast<quint16>(packedBuilding << 8 | packedUnit), converter });
}

std::optional<QHostAddress> InMemoryRoutes::converterFor(quint8 packedBuilding, quint8 packedUnit)
{
    const auto key = static_cast<quint16>(packedBuilding << 8 | packedUnit);
    for (const auto& [k, address] : m_hosts) {
        if (k == key)
            return address;
    }
    return std::nullopt;
}

QList<QHostAddress> InMemoryRoutes::allConverters()
{
    QList<QHostAddress> all;
    for (const auto& host : m_hosts)
        all.append(host.second);
    return all;
}

} // namespace desk
