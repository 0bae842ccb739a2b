// SPDX-License-Identifier: MIT
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Root may open a terminal that another program holds in exclusive mode; an
// operator may not. A test that needs that refusal runs the step without the
// capability to administer the system: the kernel checks it per thread, and
// the guard gives it back when it ends. Outside root it changes nothing.
class WithoutAdminCapability
{
public:
    WithoutAdminCapability()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[CAP_SYS_ADMIN / 32].effective &= ~(1u << (CAP_SYS_ADMIN % 32));
        m_dropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~WithoutAdminCapability()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutAdminCapability(const WithoutAdminCapability &) = delete;
    WithoutAdminCapability &operator=(const WithoutAdminCapability &) = delete;

private:
    // Version 3 spans two words of capabilities; pid 0 is this thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_dropped = false;
};
