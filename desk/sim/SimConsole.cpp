#include "SimConsole.h"

#include "DoorSim.h"
#include "link/Frame.h"

namespace desk::sim {

namespace {

bool parseSwitch(const QString& text, bool* on)
{
    if (text == QLatin1String("on")) {
        *on = true;
        return true;
    }
    if (text == QLatin1String("off")) {
        *on = false;
        return true;
    }
    return false;
}

// Card numbers are up to 10 decimal digits of a 32-bit value.
bool parseCard(const QString& text, quint32* card)
{
    if (text.isEmpty() || text.size() > 10)
        return false;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value > 0xFFFFFFFFull)
        return false;
    *card = static_cast<quint32>(value);
    return true;
}

QString faultsText(const HostFaults& f)
{
    QStringList parts;
    if (f.silent)
        parts << QStringLiteral("silent");
    if (f.nack)
        parts << QStringLiteral("nack");
    if (f.delayMs > 0)
        parts << QStringLiteral("delay %1 ms").arg(f.delayMs);
    if (f.twice)
        parts << QStringLiteral("twice");
    if (f.silentIndex >= 0)
        parts << QStringLiteral("no answer for index %1").arg(f.silentIndex);
    if (f.extraCount > 0)
        parts << QStringLiteral("count %1 too high").arg(f.extraCount);
    return parts.isEmpty() ? QStringLiteral("answers") : parts.join(QStringLiteral(", "));
}

// The reader's parameters the host was given ("reader HOST").
QString readerText(const QString& host, const SimHost& h)
{
    QList<quint32> cards = h.managementCards.values();
    std::sort(cards.begin(), cards.end());
    QStringList numbers;
    for (quint32 c : cards)
        numbers << SwipeCardNumberText(c);
    return QStringLiteral("%1 reader: %2 management cards%3, unlock time %4")
        .arg(host)
        .arg(cards.size())
        .arg(numbers.isEmpty() ? QString() : QStringLiteral(": ") + numbers.join(QLatin1Char(' ')))
        .arg(h.unlockSeconds < 0 ? QStringLiteral("not set") : QStringLiteral("%1 s").arg(h.unlockSeconds));
}

} // namespace

QString SimConsole::helpText()
{
    return QStringLiteral(
        "swipe CARD HOST [VERDICT] | silent HOST on|off | nack HOST on|off | delay HOST MS | "
        "late HOST [MS|off] | twice HOST on|off | cards HOST | reader HOST | show HOST | hosts | help | "
        "quit | lost HOST INDEX|off | extra HOST N | hold HOST CARD   "
        "(HOST is building-unit, e.g. 1-1)");
}

QString SimConsole::execute(const QString& line)
{
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    const QString& verb = words[0];
    if (verb == QLatin1String("help"))
        return helpText();
    if (verb == QLatin1String("quit") || verb == QLatin1String("exit")) {
        m_quit = true;
        return QStringLiteral("bye");
    }
    if (verb == QLatin1String("hosts")) {
        QStringList out;
        for (const SimHost& h : m_sim.hosts()) {
            const Endpoint c = m_sim.converterEndpoint(h.converter);
            out << QStringLiteral("%1 at %2:%3, %4 cards, %5")
                       .arg(HostText(h.building, h.unit), c.address.toString())
                       .arg(c.port)
                       .arg(h.cards.size())
                       .arg(faultsText(h.faults));
            if (!h.managementAddress.isEmpty())
                out.last() += QStringLiteral(", management %1").arg(h.managementAddress);
        }
        return out.isEmpty() ? QStringLiteral("no hosts") : out.join(QLatin1Char('\n'));
    }

    quint8 building = 0;
    quint8 unit = 0;
    if (verb == QLatin1String("swipe")) {
        quint32 card = 0;
        if (words.size() < 3 || !parseCard(words[1], &card) || !ParseHost(words[2], &building, &unit))
            return QStringLiteral("error: swipe CARD HOST [VERDICT]");
        bool ok = true;
        const uint verdict = words.size() > 3 ? words[3].toUInt(&ok) : 1;
        if (!ok || verdict > 255)
            return QStringLiteral("error: bad verdict %1").arg(words[3]);
        QString error;
        if (!m_sim.swipe(card, building, unit, static_cast<quint8>(verdict), &error))
            return QStringLiteral("error: ") + error;
        return QStringLiteral("ok");
    }

    if (words.size() < 2 || !ParseHost(words[1], &building, &unit))
        return QStringLiteral("error: %1 needs a host; %2").arg(verb, helpText());
    SimHost* h = m_sim.host(building, unit);
    if (!h)
        return QStringLiteral("error: host %1 is not played").arg(words[1]);
    if (verb == QLatin1String("cards")) {
        QList<quint32> cards = h->cards.values();
        std::sort(cards.begin(), cards.end());
        QStringList out;
        for (quint32 c : cards)
            out << SwipeCardNumberText(c);
        return QStringLiteral("%1: %2 cards%3")
            .arg(words[1])
            .arg(cards.size())
            .arg(out.isEmpty() ? QString() : QStringLiteral(": ") + out.join(QLatin1Char(' ')));
    }
    if (verb == QLatin1String("reader"))
        return readerText(words[1], *h);
    if (verb == QLatin1String("show"))
        return NoticeText(*h);
    if (verb == QLatin1String("late")) {
        bool ok = words.size() == 2;
        int ms = kLateAnswerMs;
        if (words.size() >= 3 && words[2] == QLatin1String("off")) {
            ms = 0;
            ok = true;
        } else if (words.size() >= 3) {
            ms = words[2].toInt(&ok);
            ok = ok && ms >= 0 && ms <= 600000;
        }
        if (!ok)
            return QStringLiteral("error: late HOST [MS|off]");
        h->faults.delayMs = ms;
        return QStringLiteral("ok");
    }
    if (words.size() < 3)
        return QStringLiteral("error: %1 HOST VALUE").arg(verb);
    bool on = false;
    if (verb == QLatin1String("silent") && parseSwitch(words[2], &on)) {
        h->faults.silent = on;
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("nack") && parseSwitch(words[2], &on)) {
        h->faults.nack = on;
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("twice") && parseSwitch(words[2], &on)) {
        h->faults.twice = on;
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("lost")) {
        bool ok = words[2] == QLatin1String("off");
        const int index = ok ? -1 : words[2].toInt(&ok);
        if (ok && index >= -1 && index <= 0xFFFF) {
            h->faults.silentIndex = index;
            return QStringLiteral("ok");
        }
    }
    if (verb == QLatin1String("extra")) {
        bool ok = false;
        const int extra = words[2].toInt(&ok);
        if (ok && extra >= 0 && extra <= 0xFFFF) {
            h->faults.extraCount = extra;
            return QStringLiteral("ok");
        }
    }
    if (verb == QLatin1String("hold")) {
        quint32 card = 0;
        if (parseCard(words[2], &card)) {
            h->cards.insert(card);
            return QStringLiteral("ok");
        }
    }
    if (verb == QLatin1String("delay")) {
        bool ok = false;
        const int ms = words[2].toInt(&ok);
        if (ok && ms >= 0 && ms <= 600000) {
            h->faults.delayMs = ms;
            return QStringLiteral("ok");
        }
    }
    return QStringLiteral("error: %1").arg(helpText());
}

QString usageText()
{
    return QStringLiteral("usage: doorsim --converter ADDR:PORT --host B-U [--host B-U ...] [--converter ...]\n"
                          "               [--station ADDR:PORT] [--silent B-U] [--nack B-U] [--delay B-U:MS]\n"
                          "               [--late B-U[:MS]] [--twice B-U] [--swipe CARD,B-U,VERDICT] [--cards B-U]\n"
                          "               [--show B-U]\n"
                          "Plays IP converters and their door hosts; reads input lines (type help).\n");
}

bool ParseArguments(
    const QStringList& args, DoorSim& sim, QStringList* swipeLines, bool* help, QString* error, QStringList* quitLines)
{
    *help = false;
    const auto fail = [error](const QString& text) {
        *error = text;
        return false;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            *help = true;
            return true;
        }
        if (i + 1 >= args.size())
            return fail(QStringLiteral("%1 needs a value").arg(option));
        const QString value = args[++i];
        quint8 building = 0;
        quint8 unit = 0;
        Endpoint endpoint;
        if (option == QLatin1String("--converter")) {
            if (!ParseEndpoint(value, &endpoint))
                return fail(QStringLiteral("bad converter address %1 (want ADDR:PORT)").arg(value));
            sim.addConverter(endpoint);
        } else if (option == QLatin1String("--station")) {
            if (!ParseEndpoint(value, &endpoint))
                return fail(QStringLiteral("bad station address %1 (want ADDR:PORT)").arg(value));
            sim.setStation(endpoint);
        } else if (option == QLatin1String("--host")) {
            if (sim.converterCount() == 0)
                return fail(QStringLiteral("--host %1 needs a --converter before it").arg(value));
            if (!ParseHost(value, &building, &unit) || !sim.addHost(sim.converterCount() - 1, building, unit))
                return fail(QStringLiteral("bad or repeated host %1 (want building-unit)").arg(value));
        } else if (option == QLatin1String("--silent") || option == QLatin1String("--nack")
            || option == QLatin1String("--twice") || option == QLatin1String("--cards")
            || option == QLatin1String("--show")) {
            SimHost* h = ParseHost(value, &building, &unit) ? sim.host(building, unit) : nullptr;
            if (!h)
                return fail(QStringLiteral("%1: host %2 is not played").arg(option, value));
            if (option == QLatin1String("--silent"))
                h->faults.silent = true;
            else if (option == QLatin1String("--nack"))
                h->faults.nack = true;
            else if (option == QLatin1String("--twice"))
                h->faults.twice = true;
            else if (option == QLatin1String("--show")) {
                if (quitLines)
                    quitLines->append(QStringLiteral("show ") + value);
            } else if (quitLines)
                quitLines->append(QStringLiteral("cards ") + value);
        } else if (option == QLatin1String("--late")) {
            const QStringList parts = value.split(QLatin1Char(':'));
            bool ok = parts.size() == 1;
            const int ms = parts.size() == 2 ? parts[1].toInt(&ok) : kLateAnswerMs;
            SimHost* h
                = parts.size() <= 2 && ParseHost(parts[0], &building, &unit) ? sim.host(building, unit) : nullptr;
            if (!h || !ok || ms < 0)
                return fail(QStringLiteral("bad --late %1 (want B-U or B-U:MS of a played host)").arg(value));
            h->faults.delayMs = ms;
        } else if (option == QLatin1String("--delay")) {
            const QStringList parts = value.split(QLatin1Char(':'));
            bool ok = false;
            const int ms = parts.size() == 2 ? parts[1].toInt(&ok) : 0;
            SimHost* h
                = parts.size() == 2 && ParseHost(parts[0], &building, &unit) ? sim.host(building, unit) : nullptr;
            if (!h || !ok || ms < 0)
                return fail(QStringLiteral("bad --delay %1 (want B-U:MS of a played host)").arg(value));
            h->faults.delayMs = ms;
        } else if (option == QLatin1String("--swipe")) {
            const QStringList parts = value.split(QLatin1Char(','));
            if (parts.size() < 2 || parts.size() > 3)
                return fail(QStringLiteral("bad --swipe %1 (want CARD,B-U,VERDICT)").arg(value));
            swipeLines->append(QStringLiteral("swipe ") + parts.join(QLatin1Char(' ')));
        } else {
            return fail(QStringLiteral("unknown option %1").arg(option));
        }
    }
    if (sim.converterCount() == 0)
        return fail(QStringLiteral("give at least one --converter"));
    return true;
}

} // namespace desk::sim
