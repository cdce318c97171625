#pragma once

#include <QString>
#include <QStringList>

namespace desk::sim {

class DoorSim;

// The simulator's input lines:
//   swipe CARD HOST [VERDICT]   send a swipe report (verdict 1 = accepted)
//   silent HOST on|off          the host stops / resumes answering
//   nack HOST on|off            the host answers with result 0
//   delay HOST MS               the host answers MS milliseconds late
//   late HOST [MS|off]          the same, 3500 ms (past the station's wait) unless given
//   twice HOST on|off           the host sends every answer twice
//   cards HOST                  the host's card table
//   reader HOST                 the host's management cards and unlock time
//   show HOST                   the notice pages the host's display holds
//   hosts                       every host with its converter and faults
//   help, quit
// HOST is "building-unit", e.g. 1-1.
class SimConsole final {
public:
    explicit SimConsole(DoorSim& sim)
        : m_sim(sim)
    {
    }

    // Runs one line and returns what to print.
    QString execute(const QString& line);
    bool quitRequested() const { return m_quit; }

    static QString helpText();

private:
    DoorSim& m_sim;
    bool m_quit = false;
};

// Sets the simulator up from its command line (without the program name):
//   --converter ADDR:PORT   a converter (repeatable); the hosts that follow sit behind it
//   --host B-U              a door host behind the last converter (repeatable)
//   --station ADDR:PORT     where answers and swipe reports go
//   --silent B-U, --nack B-U, --delay B-U:MS, --late B-U[:MS], --twice B-U   faults
//   --swipe CARD,B-U,VERDICT   a swipe sent once the simulator runs (repeatable)
//   --cards B-U             print that host's card table when the simulator quits
//   --show B-U              print that host's notice pages when the simulator quits
// The swipes are returned as input lines for SimConsole to run at the start,
// the card queries as lines to run at quit. False with the reason on a bad
// argument; `help` is set for --help.
bool ParseArguments(const QStringList& args, DoorSim& sim, QStringList* swipeLines, bool* help, QString* error,
    QStringList* quitLines = nullptr);
QString usageText();

} // namespace desk::sim
