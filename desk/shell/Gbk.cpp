#include "Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace desk {

QByteArray toGbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    Q_ASSERT(encoder.isValid());
    return encoder.encode(text);
}

QString fromGbk(QByteArrayView bytes)
{
    QStringDecoder decoder("GBK");
    Q_ASSERT(decoder.isValid());
    return decoder.decode(bytes);
}

QString fromGbkField(QByteArrayView bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return fromGbk(end < 0 ? bytes : bytes.first(end));
}

} // namespace desk
