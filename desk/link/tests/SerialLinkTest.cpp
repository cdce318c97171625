/*
 * Drives the serial link against a pseudo-terminal: a failed open, then open, incoming bytes,
 * reopen and close. The helper class owns the master side, and the link opens the slave side by
 * name as it would a real port.
 */
#include "link/SerialLink.h"
#include "testkit/EventLoop.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace desk {
namespace {

// A pseudo-terminal stands in for the RS-485 adapter.
class Pty final {
public:
    Pty()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        // The slave side cannot be opened before grantpt and unlockpt have succeeded. If either
        // fails, the descriptor is closed and -1 marks the object as invalid.
        if (m_master >= 0 && (grantpt(m_master) != 0 || unlockpt(m_master) != 0)) {
            ::close(m_master);
            m_master = -1;
        }
    }
    ~Pty()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    // A copy would close the same descriptor a second time.
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    bool valid() const { return m_master >= 0; }
    // Call this only when valid() is true. ptsname returns a shared buffer, so the text is copied
    // at once.
    QString slaveName() const { return QString::fromLocal8Bit(ptsname(m_master)); }
    bool write(const char* bytes, size_t n) const { return ::write(m_master, bytes, n) == static_cast<ssize_t>(n); }

private:
    int m_master = -1;
};

TEST(SerialLink, OpensReopensAndFailsOnAMissingPort)
{
    SerialLink serial;
    EXPECT_FALSE(serial.open(QStringLiteral("/dev/no-such-rs485-port"), 9600));
    EXPECT_FALSE(serial.isOpen());
    EXPECT_FALSE(serial.errorText().isEmpty());

    Pty pty;
    // The skip leaves the test here, after the missing-port checks, which need no pseudo-terminal.
    if (!pty.valid())
        GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_TRUE(serial.open(pty.slaveName(), 19200)) << serial.errorText().toStdString();
    EXPECT_TRUE(serial.isOpen());
    EXPECT_EQ(serial.baudRate(), 19200);
    // The length is passed because the data contains a zero byte.
    ASSERT_TRUE(pty.write("\x5A\x00\x01", 3));
    testkit::waitUntil([] { return false; }, 50); // what the bus says is read and dropped
    EXPECT_TRUE(serial.reopen());
    EXPECT_TRUE(serial.isOpen());
    serial.close();
    EXPECT_FALSE(serial.isOpen());
}

} // namespace
} // namespace desk
