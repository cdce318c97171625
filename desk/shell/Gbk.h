#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace desk {

// The one GBK converter of the station: texts in the settings file, the log
// files and device payloads are GBK.
QByteArray toGbk(const QString& text);
// Decodes up to the first zero byte (fixed fields are zero-terminated).
QString fromGbkField(QByteArrayView bytes);
QString fromGbk(QByteArrayView bytes);

} // namespace desk
