// SPDX-License-Identifier: MIT
// Whether a COM port is in use, asked of Windows. A port opens for one handle
// at a time: while another program has it, an opening fails with
// ERROR_ACCESS_DENIED, which QSerialPort reports as a PermissionError like
// every other refusal. Opening it once more here tells that case apart.
// Windows offers no other way to learn who holds a port short of walking
// every process's handles. While the port is held, this opening is refused
// like QSerialPort's and leaves the port as its holder set it; the opening
// here sets no port state (DCB) and closes at once.
#include "link/deviceuse.h"

#include <cstddef>
#include <string>

#include "base/win32api.h"

namespace {

// QSerialPort opens a name that starts with "COM" in the device namespace.
constexpr wchar_t DeviceNamespace[] = L"\\\\.\\";

std::wstring wideOf(const std::string &utf8)
{
    if (utf8.empty())
        return {};
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], size);
    return wide;
}

std::wstring deviceNameOf(const std::string &portName)
{
    const std::wstring name = wideOf(portName);
    return name.rfind(L"COM", 0) == 0 ? DeviceNamespace + name : name;
}

} // namespace

bool deviceInUse(const std::string &utf8PortName)
{
    const std::wstring device = deviceNameOf(utf8PortName);
    if (device.empty())
        return false;
    const HANDLE port = ::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    ::CloseHandle(port);
    return false;
}
