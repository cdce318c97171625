#pragma once

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPair>

#include <optional>

namespace desk {

// Where the door hosts sit: which IP converter serves a door host (building
// and unit as packed bytes), and which converters the estate has.
class ConverterRoutes {
public:
    virtual ~ConverterRoutes() = default;
    // The converter serving that door host; nothing when the host or its
    // converter is unknown.
    virtual std::optional<QHostAddress> converterFor(quint8 packedBuilding, quint8 packedUnit) = 0;
    // Every converter address that a door host uses (duplicates allowed).
    virtual QList<QHostAddress> allConverters() = 0;
};

// A fixed table, for tests and for the simulator's own use.
class InMemoryRoutes final : public ConverterRoutes {
public:
    void add(quint8 packedBuilding, quint8 packedUnit, const QHostAddress& converter);
    void clear() { m_hosts.clear(); }

    std::optional<QHostAddress> converterFor(quint8 packedBuilding, quint8 packedUnit) override;
    QList<QHostAddress> allConverters() override;

private:
    QList<QPair<quint16, QHostAddress>> m_hosts; // key: building << 8 | unit
};

} // namespace desk
