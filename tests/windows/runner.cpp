// SPDX-License-Identifier: MIT
#include "runner.h"

#include <windows.h>

#include <cstdio>
#include <exception>

std::string utf8(std::u16string_view text)
{
    if (text.empty())
        return std::string();
    const std::wstring wide(text.begin(), text.end());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(std::size_t(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), length, nullptr,
                        nullptr);
    return out;
}

int runTests(const std::vector<TTestCase> &cases)
{
    int passed = 0;
    int failed = 0;
    for (const TTestCase &test : cases) {
        std::string failure;
        try {
            test.body();
        } catch (const std::exception &e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown exception";
        }
        if (failure.empty()) {
            ++passed;
            std::printf("PASS   %s\n", test.name.c_str());
        } else {
            ++failed;
            std::printf("FAIL!  %s: %s\n", test.name.c_str(), failure.c_str());
        }
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    return failed;
}
