// SPDX-License-Identifier: MIT
// Whether a serial device is in use, asked of the system without opening the
// device: opening a serial device raises its modem lines (DTR, RTS), which
// resets some adapters and the boards behind them. Two signs count: the lock
// file that QSerialPort and other terminal programs keep, and another process
// that holds the device open, found through /proc. The terminal's exclusive
// mode (TIOCEXCL) itself can only be asked through a descriptor of the
// device, so the second sign stands for it: a program that holds a terminal
// exclusively holds it open. Processes of other users are only seen by an
// administrator; for anyone else such a holder goes unseen, and the refusal
// keeps the system's own reason.
#include "link/deviceuse.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/stat.h>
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

struct DirectoryCloser
{
    void operator()(DIR *directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

bool isNumber(const char *name)
{
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name)
        if (!std::isdigit(static_cast<unsigned char>(*name)))
            return false;
    return true;
}

// Whether one of the descriptors in `fdFolder` (/proc/<pid>/fd) leads to the
// character device `device`. stat() follows each descriptor's link to the
// file it has open, without opening anything.
bool holdsDevice(const std::string &fdFolder, dev_t device)
{
    const Directory fds(::opendir(fdFolder.c_str()));
    if (!fds)
        return false;
    while (const dirent *entry = ::readdir(fds.get())) {
        if (!isNumber(entry->d_name))
            continue;
        struct stat info;
        const std::string link = fdFolder + '/' + entry->d_name;
        if (::stat(link.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device)
            return true;
    }
    return false;
}

// Whether a process other than this one holds the device open. This
// process's own descriptors do not count: its lines take the lock file.
bool heldByAnotherProcess(const std::string &devicePath)
{
    struct stat target;
    if (::stat(devicePath.c_str(), &target) != 0 || !S_ISCHR(target.st_mode))
        return false;
    const Directory processes(::opendir("/proc"));
    if (!processes)
        return false;
    const std::string self = std::to_string(::getpid());
    while (const dirent *entry = ::readdir(processes.get())) {
        if (!isNumber(entry->d_name) || self == entry->d_name)
            continue;
        if (holdsDevice(std::string("/proc/") + entry->d_name + "/fd", target.st_rdev))
            return true;
    }
    return false;
}

} // namespace

bool deviceInUse(const std::string &utf8PortName)
{
    const std::string device = devicePathOf(utf8PortName);
    return lockHeld(device) || heldByAnotherProcess(device);
}
