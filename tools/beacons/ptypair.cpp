// SPDX-License-Identifier: MIT
#include "ptypair.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace beacons {

namespace {
[[noreturn]] void fail(const char *step)
{
    throw std::runtime_error(std::string(step) + ": " + std::strerror(errno));
}
} // namespace

PtyPair::PtyPair()
{
    open();
}

void PtyPair::reopen()
{
    close();
    open();
}

void PtyPair::open()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        fail("posix_openpt");
    try {
        if (::grantpt(m_master) != 0)
            fail("grantpt");
        if (::unlockpt(m_master) != 0)
            fail("unlockpt");
        char name[128];
        if (::ptsname_r(m_master, name, sizeof name) != 0)
            fail("ptsname");
        m_slavePath = QString::fromLocal8Bit(name);
        m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_slave < 0)
            fail("open slave");
        termios raw{};
        if (::tcgetattr(m_slave, &raw) != 0)
            fail("tcgetattr");
        ::cfmakeraw(&raw);
        ::cfsetspeed(&raw, B9600);
        if (::tcsetattr(m_slave, TCSANOW, &raw) != 0)
            fail("tcsetattr");
        const int flags = ::fcntl(m_master, F_GETFL);
        if (flags < 0 || ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0)
            fail("fcntl");
    } catch (...) {
        close();
        throw;
    }
}

PtyPair::~PtyPair()
{
    close();
}

void PtyPair::close()
{
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = -1;
    m_slave = -1;
}

} // namespace beacons
