// SPDX-License-Identifier: MIT
#include "runner.h"

#include <windows.h>

#include <exception>
#include <ostream>

std::string utf8(std::u16string_view text)
{
    // WideCharToMultiByte reports an input length of zero as an error, so empty text is answered
    // before any call.
    if (text.empty())
        return std::string();
    const std::wstring wide(text.begin(), text.end());
    // The call without a buffer only measures the UTF-8 length; the second call fills a string of
    // just that size. If measuring fails, the length is 0 and the result stays empty.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(std::size_t(length > 0 ? length : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), length, nullptr,
                        nullptr);
    return out;
}

int runTests(const std::vector<TTestCase> &cases, std::ostream &out)
{
    int passed = 0;
    int failed = 0;
    for (const TTestCase &test : cases) {
        // A case fails by throwing anything at all, even with no text to say why.
        bool threw = true;
        std::string failure;
        try {
            test.body();
            threw = false;
        } catch (const std::exception &e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown exception";
        }
        // The flag decides, not the text: an exception whose what() is empty still counts as
        // failed.
        if (!threw) {
            ++passed;
            out << "PASS   " << test.name << '\n';
        } else {
            ++failed;
            out << "FAIL!  " << test.name << ": "
                << (failure.empty() ? std::string("exception without a message") : failure) << '\n';
        }
        // Flushing after each case keeps the results so far readable if a later case brings the
        // process down.
        out.flush();
    }
    out << passed << " passed, " << failed << " failed\n";
    out.flush();
    return failed;
}
