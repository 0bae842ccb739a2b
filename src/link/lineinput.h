// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Whether the system holds received bytes for an open serial line that
// QSerialPort has not taken in yet; never waits. `handle` is the line's
// QSerialPort::handle(). Plain C++ with no Qt, so that each platform's twin
// builds on its own.
bool inputWaiting(std::intptr_t handle);

// How long QSerialPort may take to bring bytes that inputWaiting() reported
// into its own buffer. On POSIX it reads them at once; on Windows they come
// through two completions of its overlapped reading, so it is given a short
// wait, which ends as soon as they are there.
int inputArrivalMs();
