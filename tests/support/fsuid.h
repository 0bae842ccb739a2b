// SPDX-License-Identifier: MIT
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

// Root writes through any file mode. A test that needs a refused write runs
// that step under an ordinary file-system user id: the kernel then drops
// root's file capabilities for this thread, and they come back when the id is
// restored. Outside root the guard changes nothing, and the refusal comes
// from the file mode alone.
class FsUidGuard
{
public:
    explicit FsUidGuard(uid_t uid = 65534) : m_previous(static_cast<uid_t>(::setfsuid(uid))) {}
    ~FsUidGuard() { ::setfsuid(m_previous); }
    FsUidGuard(const FsUidGuard &) = delete;
    FsUidGuard &operator=(const FsUidGuard &) = delete;

private:
    uid_t m_previous;
};
