#pragma once

#include <QString>

namespace desk {

// Whether the station is running a device run (a list download, a reader
// parameter run, a notice run, any acknowledged command started from a
// window). A run waits for acknowledgements while the event loop runs, so
// the operator can press another window's button meanwhile; two runs would
// then share the one ack flag and the door hosts' answers. Every window that
// talks to the devices begins its run here and is refused while another runs.
class ConsoleWork final {
public:
    // The claim of one run; the run ends when the claim goes (or end()).
    class [[nodiscard]] Run final {
    public:
        Run() = default;
        Run(Run&& other) noexcept;
        Run& operator=(Run&& other) noexcept;
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        ~Run() { end(); }

        // False when the run was refused: another one is running.
        explicit operator bool() const { return m_work != nullptr; }
        void end();

    private:
        friend class ConsoleWork;
        explicit Run(ConsoleWork* work)
            : m_work(work)
        {
        }
        ConsoleWork* m_work = nullptr;
    };

    ConsoleWork() = default;
    ConsoleWork(const ConsoleWork&) = delete;
    ConsoleWork& operator=(const ConsoleWork&) = delete;

    // Claims the station for the run named `what` (the window's caption or
    // button, for the refusal the window shows); an empty claim while another
    // run holds it.
    Run begin(const QString& what);
    bool busy() const { return m_running; }
    // The name of the run that holds the station; empty when none does.
    QString running() const { return m_what; }

private:
    bool m_running = false;
    QString m_what;
};

} // namespace desk
