// SPDX-License-Identifier: MIT
// Whether a serial device is in use, asked of the system: the lock file that
// QSerialPort and other terminal programs keep, and the terminal's exclusive
// mode.
#include "link/deviceuse.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr char DeviceFolder[] = "/dev/";
constexpr char LockPrefix[] = "/LCK..";
// The folders where QSerialPort keeps its lock files on Linux, in the order it
// tries them.
constexpr const char *LockFolders[] = {"/var/lock",         "/etc/locks", "/var/spool/locks",
                                       "/var/spool/uucp",   "/tmp",       "/var/tmp",
                                       "/var/lock/lockdev", "/run/lock"};

bool startsWith(const std::string &text, const char *prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The device QSerialPort opens for a port name: a bare name lies under /dev.
std::string devicePathOf(const std::string &portName)
{
    if (startsWith(portName, "/") || startsWith(portName, "./") || startsWith(portName, "../"))
        return portName;
    return DeviceFolder + portName;
}

// QSerialPort's lock file for a device: "LCK.." and the device's path below
// /dev with every "/" made "_", in the first folder it may read that already
// holds that file or lets it create one. Empty when no folder will do.
std::string lockFilePathOf(const std::string &device)
{
    std::string name =
        startsWith(device, DeviceFolder) ? device.substr(sizeof(DeviceFolder) - 1) : device;
    std::replace(name.begin(), name.end(), '/', '_');
    name.insert(0, LockPrefix);
    for (const char *folder : LockFolders) {
        const std::string path = folder + name;
        if (::access(folder, R_OK) == 0 &&
            (::access(path.c_str(), F_OK) == 0 || ::access(folder, W_OK) == 0))
            return path;
    }
    return {};
}

// The process a lock file names on its first line, as QLockFile writes it or
// space-padded as older terminal programs do; 0 when it names none.
pid_t lockOwner(const std::string &lockPath)
{
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[32] = {};
    ssize_t got;
    do {
        got = ::read(fd, text, sizeof text - 1);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0)
        return 0;
    char *end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return end != text && pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

bool processAlive(pid_t pid)
{
    // EPERM: the process lives, under another user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// A lock left by a process that is gone holds nothing: QSerialPort takes such
// a lock over by itself.
bool lockHeld(const std::string &device)
{
    const std::string lock = lockFilePathOf(device);
    if (lock.empty())
        return false;
    const pid_t owner = lockOwner(lock);
    return owner > 0 && processAlive(owner);
}

// A terminal in exclusive mode (TIOCEXCL) refuses every other opening with
// EBUSY, except to a process that may administer the system.
bool heldExclusively(const std::string &device)
{
    int fd;
    do {
        fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == EBUSY;
    ::close(fd);
    return false;
}

} // namespace

bool deviceInUse(const std::string &utf8PortName)
{
    const std::string device = devicePathOf(utf8PortName);
    return lockHeld(device) || heldExclusively(device);
}
