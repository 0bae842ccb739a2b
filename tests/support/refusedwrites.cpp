// SPDX-License-Identifier: MIT
#include "support/refusedwrites.h"

#include <QFile>
#include <QSerialPort>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool replaceDescriptor(QSerialPort &serial, int replacement)
{
    if (replacement < 0)
        return false;
    const int line = static_cast<int>(serial.handle());
    const bool replaced = line >= 0 && ::dup2(replacement, line) == line;
    ::close(replacement);
    return replaced;
}

} // namespace

bool refuseWritesOnPty(QSerialPort &serial, const QString &device)
{
    const int line = static_cast<int>(serial.handle());
    // The line holds the terminal exclusively; let go for this one opening,
    // which would fail otherwise for anyone but root.
    ::ioctl(line, TIOCNXCL);
    const int readOnly =
        ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ::ioctl(line, TIOCEXCL);
    return replaceDescriptor(serial, readOnly);
}

bool refuseWritesAsFullDevice(QSerialPort &serial)
{
    return replaceDescriptor(serial, ::open("/dev/full", O_RDWR | O_NONBLOCK | O_CLOEXEC));
}
