#pragma once

#include <QObject>
#include <QString>

class QSerialPort;

namespace desk {

// The serial port of the RS-485 mode: opened with the settings' port name
// and baud rate, 8 data bits, no parity, one stop bit, DTR and RTS off, no
// flow control. Nothing is sent through it; what it receives is discarded.
class SerialLink final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SerialLink)

public:
    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;

    // Closes the port when open, then opens it as given; true when it opened.
    bool open(const QString& portName, qint32 baudRate);
    // The same with the last port name and baud rate (after the options change).
    bool reopen();
    void close();
    bool isOpen() const;

    QString portName() const { return m_portName; }
    qint32 baudRate() const { return m_baudRate; }
    QString errorText() const { return m_error; }

private:
    QSerialPort* m_port;
    QString m_portName;
    qint32 m_baudRate = 9600;
    QString m_error;
};

} // namespace desk
