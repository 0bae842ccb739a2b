// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Whether the system holds received bytes for an open serial line that
// QSerialPort has not taken in yet; never waits. `handle` is the line's
// QSerialPort::handle(). Plain C++ with no Qt, so that each platform's twin
// builds on its own.
bool inputWaiting(std::intptr_t handle);
