#include "SerialLink.h"

#include <QSerialPort>

namespace desk {

SerialLink::SerialLink(QObject* parent)
    : QObject(parent)
    , m_port(new QSerialPort(this))
{
    // The bus is only kept open; nothing it says is used.
    connect(m_port, &QSerialPort::readyRead, this, [this] { m_port->readAll(); });
}

SerialLink::~SerialLink() = default;

bool SerialLink::open(const QString& portName, qint32 baudRate)
{
    close();
    m_portName = portName;
    m_baudRate = baudRate;
    m_port->setPortName(portName);
    if (!m_port->setBaudRate(baudRate) || !m_port->setDataBits(QSerialPort::Data8)
        || !m_port->setParity(QSerialPort::NoParity) || !m_port->setStopBits(QSerialPort::OneStop)
        || !m_port->setFlowControl(QSerialPort::NoFlowControl)) {
        m_error = m_port->errorString();
        return false;
    }
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_error = m_port->errorString();
        return false;
    }
    m_port->setDataTerminalReady(false);
    m_port->setRequestToSend(false);
    m_error.clear();
    return true;
}

bool SerialLink::reopen()
{
    return open(m_portName, m_baudRate);
}

void SerialLink::close()
{
    if (m_port->isOpen())
        m_port->close();
}

bool SerialLink::isOpen() const
{
    return m_port->isOpen();
}

} // namespace desk
