// SPDX-License-Identifier: MIT
#pragma once

// A small test runner for the Windows pieces: each case a name and a body;
// a failed check ends its case with a message. Plain C++, no Qt.

#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct TTestCase
{
    std::string name;
    std::function<void()> body;
};

// Ends a case: what was expected and what came.
class ETestFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Runs every case, prints each one's result and the closing count to `out`;
// answers the number of failures.
int runTests(const std::vector<TTestCase> &cases, std::ostream &out = std::cout);

// UTF-16 text as UTF-8, for messages.
std::string utf8(std::u16string_view text);

inline std::string printable(const std::u16string &text)
{
    return '"' + utf8(text) + '"';
}
inline std::string printable(const std::string &text)
{
    return '"' + text + '"';
}
template <typename T>
std::string printable(const T &value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

template <typename A, typename B>
void checkEqual(const A &actual, const B &expected, const char *what, int line)
{
    if (actual == expected)
        return;
    throw ETestFailure(std::string(what) + " (line " + std::to_string(line) + "): got " +
                       printable(actual) + ", expected " + printable(expected));
}

#define CHECK_EQUAL(actual, expected) checkEqual((actual), (expected), #actual, __LINE__)
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            throw ETestFailure(std::string(#condition) + " (line " + std::to_string(__LINE__) +    \
                               ")");                                                               \
    } while (false)

// The cases of each area.
std::vector<TTestCase> storeTests();
std::vector<TTestCase> fileWriterTests();
std::vector<TTestCase> runnerTests();
std::vector<TTestCase> lineInputTests();
