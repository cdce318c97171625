#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace desk::testkit {

// A TCP relay on 127.0.0.1 in front of a loopback server, that a test can
// cut (every connection closed, new ones refused, as when the server stops)
// and resume on the same port. It runs on a thread of its own, so a client
// blocked in a call on the test's thread is still served.
class LoopbackCut {
public:
    explicit LoopbackCut(int targetPort)
        : m_target(targetPort)
    {
        listenOn(0);
        m_thread = std::thread([this] { run(); });
    }
    ~LoopbackCut()
    {
        m_stop = true;
        m_thread.join();
        closeAll();
        if (m_listen >= 0)
            ::close(m_listen);
    }
    LoopbackCut(const LoopbackCut&) = delete;
    LoopbackCut& operator=(const LoopbackCut&) = delete;

    int port() const { return m_port; }
    bool listening() const { return m_listen >= 0; }

    // Closes every relayed connection and stops listening.
    void cut() { command(Command::Cut); }
    // Listens again on the same port.
    void resume() { command(Command::Resume); }
    // Stops relaying without closing anything, as a server that stopped
    // answering; thaw() relays again.
    void freeze() { command(Command::Freeze); }
    void thaw() { command(Command::Thaw); }
    // The next time a client sends bytes holding `marker`, they reach the
    // server, whose answer is then thrown away and the connection closed:
    // the request was carried out but its reply lost on the way. The relay
    // goes on serving new connections.
    void loseReplyTo(std::string marker)
    {
        {
            std::lock_guard lock(m_mutex);
            m_nextMarker = std::move(marker);
        }
        command(Command::LoseReply);
    }
    // How many replies loseReplyTo() threw away.
    int repliesLost() const { return m_lost; }

private:
    enum class Command { None, Cut, Resume, Freeze, Thaw, LoseReply };
    struct Pair {
        int client;
        int server;
        bool doomed = false; // the marked request went out: its reply is lost
    };

    void listenOn(int port)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0) {
            ::close(m_listen);
            m_listen = -1;
            return;
        }
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }

    int connectTarget() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(m_target));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    void command(Command c)
    {
        std::unique_lock lock(m_mutex);
        m_command = c;
        m_done.wait(lock, [this] { return m_command == Command::None; });
    }

    void closeAll()
    {
        for (const Pair& p : m_pairs) {
            ::close(p.client);
            ::close(p.server);
        }
        m_pairs.clear();
    }

    void run()
    {
        char buffer[65536];
        while (!m_stop) {
            {
                std::lock_guard lock(m_mutex);
                if (m_command == Command::Cut) {
                    closeAll();
                    if (m_listen >= 0)
                        ::close(m_listen);
                    m_listen = -1;
                } else if (m_command == Command::Resume && m_listen < 0) {
                    listenOn(m_port);
                } else if (m_command == Command::Freeze || m_command == Command::Thaw) {
                    m_frozen = m_command == Command::Freeze;
                } else if (m_command == Command::LoseReply) {
                    m_marker = std::exchange(m_nextMarker, {});
                }
                if (m_command != Command::None) {
                    m_command = Command::None;
                    m_done.notify_all();
                }
            }
            std::vector<pollfd> fds;
            if (m_listen >= 0)
                fds.push_back({ m_listen, POLLIN, 0 });
            for (const Pair& p : m_pairs) {
                // Frozen: nothing is read, so nothing is relayed.
                fds.push_back({ p.client, static_cast<short>(m_frozen ? 0 : POLLIN), 0 });
                fds.push_back({ p.server, static_cast<short>(m_frozen ? 0 : POLLIN), 0 });
            }
            if (::poll(fds.data(), fds.size(), 10) <= 0)
                continue;
            size_t i = 0;
            // A connection accepted now is polled from the next round on.
            std::vector<Pair> accepted;
            if (m_listen >= 0 && (fds[i++].revents & POLLIN)) {
                const int client = ::accept(m_listen, nullptr, nullptr);
                const int server = client >= 0 ? connectTarget() : -1;
                if (server >= 0)
                    accepted.push_back({ client, server, false });
                else if (client >= 0)
                    ::close(client);
            }
            std::vector<Pair> kept;
            for (Pair& p : m_pairs) {
                const short events[2] = { fds[i].revents, fds[i + 1].revents };
                i += 2;
                bool open = true;
                const int from[2] = { p.client, p.server };
                const int to[2] = { p.server, p.client };
                for (int k = 0; k < 2 && open; ++k) {
                    if (!(events[k] & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    const ssize_t n = ::read(from[k], buffer, sizeof buffer);
                    if (n > 0 && k == 1 && p.doomed) {
                        // The server answered the marked request: drop the
                        // answer with the connection.
                        ++m_lost;
                        open = false;
                        break;
                    }
                    open = n > 0 && ::send(to[k], buffer, static_cast<size_t>(n), MSG_NOSIGNAL) == n;
                    if (open && k == 0 && !m_marker.empty()
                        && std::string_view(buffer, static_cast<size_t>(n)).find(m_marker) != std::string_view::npos) {
                        p.doomed = true;
                        m_marker.clear();
                    }
                }
                if (open) {
                    kept.push_back(p);
                } else {
                    ::close(p.client);
                    ::close(p.server);
                }
            }
            kept.insert(kept.end(), accepted.begin(), accepted.end());
            m_pairs = std::move(kept);
        }
    }

    int m_target;
    int m_port = 0;
    int m_listen = -1;
    std::vector<Pair> m_pairs;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::mutex m_mutex;
    std::condition_variable m_done;
    Command m_command = Command::None;
    bool m_frozen = false; // used by the relay's thread only
    std::string m_marker; // the relay's thread only
    std::string m_nextMarker; // handed over under the mutex
    std::atomic<int> m_lost { 0 };
};

} // namespace desk::testkit
