#include "Seal.h"

#include "Frame.h"

#include <QCryptographicHash>

namespace brindle {

namespace {

QByteArray md5(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

QByteArray littleEndian(quint32 r)
{
    QByteArray out;
    AppendU32(out, r);
    return out;
}

// K = MD5(challenge) xor B.
QByteArray keyOf(QByteArrayView challenge, const QByteArray& b)
{
    QByteArray k = md5(challenge);
    for (int i = 0; i < 16; ++i)
        k[i] = char(k[i] ^ b[i]);
    return k;
}

} // namespace

QByteArray SealText(QByteArrayView text, QByteArrayView challenge, quint32 r)
{
    const QByteArray b = md5(littleEndian(r));
    const QByteArray c = md5(text);
    const QByteArray k = keyOf(challenge, b);
    QByteArray ck(16, '\0');
    for (int i = 0; i < 16; ++i)
        ck[i] = char(c[i] ^ k[i]);

    QByteArray out;
    out.reserve(text.size() + 32);
    out.append(ck.first(8));
    out.append(b.first(8));
    for (qsizetype i = 0; i < text.size(); ++i)
        out.append(char(text[i] ^ k[i % 16]));
    out.append(ck.sliced(8));
    out.append(b.sliced(8));
    return out;
}

QByteArray SealedFrame(quint8 type, QByteArrayView text, QByteArrayView challenge, quint32 r)
{
    return MakeFrame(type, SealText(text, challenge, r));
}

std::optional<QByteArray> OpenSealedBlock(QByteArrayView block, QByteArrayView challenge)
{
    if (block.size() < 32)
        return std::nullopt;
    const qsizetype n = block.size() - 32;
    QByteArray b = block.sliced(8, 8).toByteArray();
    b.append(block.sliced(24 + n, 8));
    const QByteArray k = keyOf(challenge, b);
    QByteArray text(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        text[i] = char(block[16 + i] ^ k[i % 16]);
    const QByteArray c = md5(text);
    for (int i = 0; i < 16; ++i) {
        const char sealed = i < 8 ? block[i] : block[16 + n + (i - 8)];
        if (char(c[i] ^ k[i]) != sealed)
            return std::nullopt;
    }
    return text;
}

QByteArray RebootCommandText()
{
    return QByteArrayLiteral("reboot");
}

QByteArray DeleteAddressTableCommandText()
{
    return QByteArrayLiteral("rm -f /mnt/nand1-1/UserAddrInfo");
}

QByteArray FactoryResetCommandText()
{
    return QByteArrayLiteral("echo \"NICKNAME=unnamed\" > /mnt/nand1-1/config.txt ; "
                             "echo \"MAC=00:11:22:33:33:44\" >> /mnt/nand1-1/config.txt ; "
                             "echo \"IPADDR=192.168.1.99\" >> /mnt/nand1-1/config.txt ; "
                             "echo \"NETMASK=255.255.0.0\" >> /mnt/nand1-1/config.txt ; "
                             "echo \"GATEWAY=192.168.1.1\" >> /mnt/nand1-1/config.txt ; sync ; reboot");
}

quint32 NdbgCheck(quint32 magic, quint32 command, quint32 value)
{
    return ~(magic + command + value);
}

QByteArray NdbgDatagram(quint32 command, quint32 value)
{
    QByteArray out;
    out.reserve(NdbgSize);
    AppendU32(out, NdbgMagic);
    AppendU32(out, command);
    AppendU32(out, value);
    AppendU32(out, NdbgCheck(NdbgMagic, command, value));
    return out;
}

std::optional<NdbgMessage> ParseNdbg(QByteArrayView datagram, std::optional<quint32> expectedCommand)
{
    if (datagram.size() < NdbgSize)
        return std::nullopt;
    const quint32 magic = ReadU32(datagram, 0);
    const NdbgMessage message { ReadU32(datagram, 4), ReadU32(datagram, 8) };
    if (magic != NdbgMagic || ReadU32(datagram, 12) != NdbgCheck(magic, message.command, message.value))
        return std::nullopt;
    if (expectedCommand && message.command != *expectedCommand)
        return std::nullopt;
    return message;
}

} // namespace brindle
