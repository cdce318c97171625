// convsim: simulated IP converters for training and end-to-end tests.
#include "SimEstate.h"
#include "SimOptions.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("convsim"));
    QString message;
    int exitCode = 0;
    const std::optional<brindle::SimOptions> options = brindle::ParseSimOptions(app.arguments(), &message, &exitCode);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!options) {
        (exitCode == 0 ? out : err) << message << Qt::endl;
        return exitCode;
    }
    brindle::SimEstate estate;
    if (!options->quiet)
        estate.setLogSink([&out](const QString& line) { out << line << Qt::endl; });
    QString error;
    for (const brindle::ConverterSetup& setup : options->converters) {
        if (!estate.add(setup, &error)) {
            err << "convsim: " << error << Qt::endl;
            return 1;
        }
    }
    if (options->listenForBroadcasts) {
        const quint16 port = options->converters.first().ports.commandPort;
        if (!estate.listenForDiscovery(QHostAddress(QHostAddress::AnyIPv4), port, &error)) {
            err << "convsim: " << error << Qt::endl;
            return 1;
        }
    }
    if (!options->quiet) {
        const brindle::Endpoints ports = estate.converters().first()->ports();
        out << "convsim: " << estate.converters().size() << " converter(s) from "
            << options->converters.first().address.toString() << ", ports " << ports.commandPort << "/"
            << ports.ndbgPort << "/" << ports.transferPort
            << (options->listenForBroadcasts ? ", taking broadcasts" : "") << Qt::endl;
    }
    return app.exec();
}
