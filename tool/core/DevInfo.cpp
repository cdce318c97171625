#include "DevInfo.h"

#include "Fields.h"
#include "Frame.h"

#include <QHash>

#include <cstring>
#include <type_traits>

namespace brindle {

static_assert(std::is_trivially_copyable_v<DEVINFO>);
static_assert(sizeof(DEVINFO) == 8 + 4 + 4 + 4 + 6 + 32 * 4 + 8 + 64 + 128 + 6, "records are compared byte for byte");

namespace {

template <std::size_t N> void fillText(std::array<char, N>& field, QByteArrayView text, const char* key)
{
    const QByteArray value = ParseInfoField(text, QByteArrayView(key), int(N));
    std::memcpy(field.data(), value.constData(), size_t(qMin<qsizetype>(value.size(), qsizetype(N) - 1)));
}

template <std::size_t N> QString fieldText(const std::array<char, N>& field)
{
    return FromGbkField(QByteArrayView(field.data(), qsizetype(N)));
}

} // namespace

std::optional<DEVINFO> ParseDiscoveryReply(QByteArrayView datagram)
{
    if (datagram.size() < 2 || quint8(datagram[1]) != FrameType::DiscoveryReply)
        return std::nullopt;
    if (datagram.size() < ShortReplyLength)
        return std::nullopt;
    DEVINFO info;
    auto copy
        = [&](auto& field, qsizetype offset) { std::memcpy(field.data(), datagram.data() + offset, field.size()); };
    copy(info.device, 4);
    copy(info.ip, 12);
    copy(info.mask, 16);
    copy(info.gateway, 20);
    copy(info.mac, 24);
    if (ReadU16(datagram, 2) == ShortReplyLength)
        return info;
    if (datagram.size() <= 30 || quint8(datagram[30]) != 1)
        return std::nullopt;
    QByteArrayView text = datagram.size() > InfoTextOffset ? datagram.sliced(InfoTextOffset) : QByteArrayView();
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text = text.first(nul);
    fillText(info.conprog, text, "conprog");
    fillText(info.ipswitch, text, "ipswitch");
    fillText(info.netcfg, text, "netcfg");
    fillText(info.updatesvr, text, "updatesvr");
    fillText(info.standard, text, "standard");
    fillText(info.hostid, text, "hostid");
    fillText(info.nickname, text, "nickname");
    return info;
}

QByteArray ParseInfoField(QByteArrayView text, QByteArrayView key, int size)
{
    if (size <= 0)
        return {};
    QByteArray pattern = key.toByteArray();
    pattern.append(':');
    qsizetype at = -1;
    for (qsizetype from = 0;;) {
        const qsizetype found = text.indexOf(pattern, from);
        if (found < 0)
            break;
        if (found == 0 || text[found - 1] == ' ') {
            at = found;
            break;
        }
        from = found + 1;
    }
    if (at < 0)
        return {};
    const qsizetype start = at + pattern.size();
    const QByteArrayView rest = text.sliced(start);
    qsizetype delimiter = rest.indexOf(':');
    if (delimiter < 0)
        delimiter = rest.indexOf('\r');
    if (delimiter < 0)
        delimiter = rest.indexOf('\n');
    qsizetype end = rest.size();
    if (delimiter >= 0) {
        for (qsizetype p = delimiter; p > 0; --p) {
            if (rest[p] == ' ' && rest[p - 1] != ' ') {
                end = p;
                break;
            }
        }
    }
    QByteArray value = rest.first(qMin<qsizetype>(end, size - 1)).toByteArray();
    while (!value.isEmpty() && value.back() == ' ')
        value.chop(1);
    return value;
}

QString MacText(const std::array<quint8, 6>& mac)
{
    return QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

QString Ipv4Text(const std::array<quint8, 4>& a)
{
    return QString::asprintf("%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
}

QStringList DeviceRowTexts(const DEVINFO& info)
{
    return { MacText(info.mac), Ipv4Text(info.ip), Ipv4Text(info.mask), Ipv4Text(info.gateway), fieldText(info.conprog),
        fieldText(info.ipswitch), fieldText(info.standard), fieldText(info.hostid), fieldText(info.nickname) };
}

ListChanges Reconcile(const QList<DEVINFO>& rows, const QList<DEVINFO>& gathered)
{
    // Equal records hash alike, so each row looks only at the gathered
    // records of its own bucket, in arrival order.
    auto hashOf = [](const DEVINFO& info) { return qHashBits(&info, sizeof info); };
    QHash<size_t, QList<qsizetype>> buckets;
    buckets.reserve(gathered.size());
    for (qsizetype i = 0; i < gathered.size(); ++i)
        buckets[hashOf(gathered[i])].append(i);
    QList<bool> consumed(gathered.size(), false);

    ListChanges changes;
    for (qsizetype r = rows.size() - 1; r >= 0; --r) {
        bool kept = false;
        auto bucket = buckets.find(hashOf(rows[r]));
        if (bucket != buckets.end()) {
            QList<qsizetype>& candidates = bucket.value();
            for (qsizetype c = 0; c < candidates.size(); ++c) {
                if (gathered[candidates[c]] == rows[r]) {
                    consumed[candidates[c]] = true;
                    candidates.removeAt(c);
                    kept = true;
                    break;
                }
            }
        }
        if (!kept)
            changes.removedRows.append(int(r));
    }
    for (qsizetype i = 0; i < gathered.size(); ++i) {
        if (!consumed[i])
            changes.appended.append(gathered[i]);
    }
    return changes;
}

} // namespace brindle
