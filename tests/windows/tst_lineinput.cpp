// SPDX-License-Identifier: MIT
// The serial line's look at waiting bytes, on a COM port that
// scripts/test-windows lends from a pseudo-terminal with bytes waiting.
#include "link/lineinput.h"
#include "runner.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace {

std::intptr_t handleOf(HANDLE port)
{
    return reinterpret_cast<std::intptr_t>(port);
}

// The bytes the driver holds are seen until they are read, and only then.
void seesTheDriversQueue()
{
    char name[64];
    const DWORD length = GetEnvironmentVariableA("ORVELA_WAITING_PORT", name, sizeof name);
    CHECK(length > 0 && length < sizeof name);
    const std::string path = "\\\\.\\" + std::string(name, length);
    const HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    CHECK(port != INVALID_HANDLE_VALUE);
    struct Release
    {
        HANDLE handle;
        ~Release() { CloseHandle(handle); }
    } release{port};

    CHECK(inputWaiting(handleOf(port)));
    // Reads give back at once what is there.
    COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 0};
    CHECK(SetCommTimeouts(port, &timeouts));
    char bytes[16];
    DWORD got = 0;
    CHECK(ReadFile(port, bytes, sizeof bytes, &got, nullptr));
    CHECK_EQUAL(std::string(bytes, got), std::string("late"));
    CHECK(!inputWaiting(handleOf(port)));
}

// A handle that is no port holds nothing to read.
void noPortNoBytes()
{
    CHECK(!inputWaiting(handleOf(INVALID_HANDLE_VALUE)));
}

} // namespace

std::vector<TTestCase> lineInputTests()
{
    return {
        {"line input: sees the driver's queue", seesTheDriversQueue},
        {"line input: no port, no bytes", noPortNoBytes},
    };
}
