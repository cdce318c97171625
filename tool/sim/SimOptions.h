#pragma once

#include "SimConverter.h"

#include <QHostAddress>
#include <QList>
#include <QStringList>

namespace brindle {

// The converters and listener that convsim's command line asks for.
struct SimOptions {
    QList<ConverterSetup> converters;
    bool listenForBroadcasts = false; // wildcard address on the command port
    bool quiet = false;
};

// Parses convsim's arguments (argv[0] first). On --help or --version, or on a
// bad argument, returns nothing and sets `message` to the text to print and
// `exitCode` to the program's exit status.
std::optional<SimOptions> ParseSimOptions(const QStringList& arguments, QString* message, int* exitCode);

} // namespace brindle
