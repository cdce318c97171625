// brindlebench: the tool's figures of record, printed as plain lines.
//   transfer: a 64 MiB firmware transfer to a simulated converter on
//             loopback against a plain TCP copy of the same file (target:
//             at least half the plain rate);
//   tick:     one discovery tick's reconciliation with 1,000 converters
//             answering (target: under 10 ms).
// BRINDLEBENCH_MIB sets the file size (default 64).
#include "core/Discovery.h"
#include "core/Transfer.h"
#include "sim/SimEstate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace brindle;

namespace {

void line(const char* name, double value, const char* unit)
{
    std::printf("%s: %.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

// The plain copy: the file in 64 KiB writes to a receiver that stores it.
double plainCopyMs(const QString& source, const QString& target, bool withDigest)
{
    QThread receiverThread;
    QTcpServer* server = new QTcpServer;
    server->listen(QHostAddress::LocalHost);
    const quint16 port = server->serverPort();
    server->moveToThread(&receiverThread);
    QObject::connect(&receiverThread, &QThread::finished, server, &QObject::deleteLater);
    receiverThread.start();
    QMetaObject::invokeMethod(server, [server, target] {
        QObject::connect(server, &QTcpServer::newConnection, server, [server, target] {
            QTcpSocket* s = server->nextPendingConnection();
            auto* out = new QFile(target, s);
            out->open(QIODevice::WriteOnly | QIODevice::Truncate);
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, out] { out->write(s->readAll()); });
            QObject::connect(s, &QTcpSocket::disconnected, s, [s, out] {
                out->write(s->readAll());
                out->close();
                s->deleteLater();
            });
        });
    });

    QElapsedTimer t;
    t.start();
    QFile in(source);
    in.open(QIODevice::ReadOnly);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.waitForConnected(5000);
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (;;) {
        const QByteArray chunk = in.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        if (withDigest)
            md5.addData(chunk);
        socket.write(chunk);
        while (socket.bytesToWrite() > 256 * 1024)
            socket.waitForBytesWritten(1000);
    }
    while (socket.bytesToWrite() > 0)
        socket.waitForBytesWritten(1000);
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(5000);
    // The copy is done when the receiver has stored the whole file.
    while (QFile(target).size() < in.size() && t.elapsed() < 60000)
        QThread::msleep(1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    receiverThread.quit();
    receiverThread.wait();
    return ms;
}

void transferBench()
{
    const int mib
        = qEnvironmentVariableIsSet("BRINDLEBENCH_MIB") ? qEnvironmentVariableIntValue("BRINDLEBENCH_MIB") : 64;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("firmware.pkg"));
    {
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (int m = 0; m < mib; ++m) {
            for (int i = 0; i < block.size(); ++i)
                block[i] = char((i * 131 + m * 7) & 0xFF);
            f.write(block);
        }
    }
    const double bytes = double(mib) * 1024 * 1024;
    const double plainMs = plainCopyMs(source, dir.filePath(QStringLiteral("copy.bin")), false);
    const double digestCopyMs = plainCopyMs(source, dir.filePath(QStringLiteral("copy.bin")), true);
    double md5Ms = 0;
    {
        QFile f(source);
        f.open(QIODevice::ReadOnly);
        const QByteArray all = f.readAll();
        QElapsedTimer t;
        t.start();
        (void)QCryptographicHash::hash(all, QCryptographicHash::Md5);
        md5Ms = double(t.nsecsElapsed()) / 1e6;
    }

    SimThread sim;
    ConverterSetup s;
    s.ports = { {}, 0, 0, 0 };
    s.stageDelayMs = 0;
    s.storeDir = dir.filePath(QStringLiteral("store"));
    QString error;
    if (!sim.add({ s }, &error)) {
        std::printf("transfer: simulator failed: %s\n", qPrintable(error));
        return;
    }
    Endpoints ports;
    sim.run([&](SimEstate& e) {
        ports = e.converters().first()->ports();
        return true;
    });
    TransferRequest r;
    r.targetIp = QStringLiteral("127.0.0.1");
    r.localPath = source;
    r.endpoints = ports;
    QElapsedTimer t;
    t.start();
    bool done = false;
    const TransferResult result
        = RunTransfer(r, [&](const TransferEvent& e) { done = done || e.code == TransferCode::FirmwareDone; });
    const double transferMs = double(t.nsecsElapsed()) / 1e6;
    if (result != TransferResult::Done || !done)
        std::printf("transfer: did not complete (result %d)\n", int(result));

    // The protocol closes with the MD5 of the whole file, which each side works
    // out once: its rate on one core bounds the transfer whatever the framing.
    line("transfer.md5_rate_one_core", bytes / (md5Ms / 1000) / 1e6, "MB/s");
    line("transfer.plain_copy_rate", bytes / (plainMs / 1000) / 1e6, "MB/s");
    line("transfer.plain_copy_with_md5_rate", bytes / (digestCopyMs / 1000) / 1e6, "MB/s");
    line("transfer.firmware_rate", bytes / (transferMs / 1000) / 1e6, "MB/s");
    line("transfer.ratio_to_plain", plainMs / transferMs, "(target >= 0.5)");
    line("transfer.ratio_to_plain_with_md5", digestCopyMs / transferMs, "");
}

void tickBench()
{
    constexpr int converters = 1000;
    SimThread sim;
    quint16 listenPort = 0;
    QString error;
    const bool ok = sim.run([&](SimEstate& estate) {
        for (int i = 0; i < converters; ++i) {
            ConverterSetup s;
            s.address = QHostAddress(quint32(0x7F000100u + quint32(i / 250) * 256 + quint32(i % 250) + 1));
            s.ports = { {}, 0, 0, 0 };
            s.hostid = QString::number(i + 1);
            s.mac[5] = quint8(i);
            s.mac[4] = quint8(i >> 8);
            if (!estate.add(s, &error))
                return false;
        }
        if (!estate.listenForDiscovery(QHostAddress::LocalHost, 0, &error))
            return false;
        listenPort = estate.discoveryPort();
        return true;
    });
    if (!ok) {
        std::printf("tick: simulator failed: %s\n", qPrintable(error));
        return;
    }
    Endpoints endpoints;
    endpoints.broadcast = QHostAddress(QHostAddress::LocalHost);
    endpoints.commandPort = listenPort;
    Discovery discovery(endpoints, QHostAddress(QHostAddress::LocalHost));
    discovery.start();
    while (!discovery.isOpen())
        QThread::msleep(1);

    QList<DEVINFO> rows;
    discovery.tick(rows);
    double worst = 0;
    double sum = 0;
    int measured = 0;
    for (int round = 0; round < 6; ++round) {
        QElapsedTimer wait;
        wait.start();
        while (discovery.gathered().size() < converters && wait.elapsed() < 1000)
            QThread::msleep(2);
        const qsizetype answered = discovery.gathered().size();
        QElapsedTimer t;
        t.start();
        const ListChanges changes = discovery.tick(rows);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        for (int r : changes.removedRows)
            rows.removeAt(r);
        rows += changes.appended;
        if (round == 0) {
            line("tick.first_with_1000_new_rows", ms, "ms");
            continue;
        }
        if (answered < converters)
            std::printf("tick: only %lld of %d answered in round %d\n", qlonglong(answered), converters, round);
        worst = std::max(worst, ms);
        sum += ms;
        ++measured;
    }
    line("tick.steady_1000_converters_mean", sum / measured, "ms");
    line("tick.steady_1000_converters_worst", worst, "ms (target < 10)");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList wanted = app.arguments().mid(1);
    if (wanted.isEmpty() || wanted.contains(QStringLiteral("transfer")))
        transferBench();
    if (wanted.isEmpty() || wanted.contains(QStringLiteral("tick")))
        tickBench();
    return 0;
}
