// SPDX-License-Identifier: MIT
// The runner itself: whatever a case throws makes it a failure.
#include "runner.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TRunnerRow
{
    std::string name;
    std::function<void()> body;
    std::string line; // how the runner's line for the case starts
};

// The failed check's expected text stops at "(line ", so that moving the code does not break the
// row. The "1" before it is the checked expression as CHECK_EQUAL spells it out.
std::vector<TRunnerRow> runnerRows()
{
    return {
        {"passes", [] {}, "PASS   passes"},
        {"failed check", [] { CHECK_EQUAL(1, 2); }, "FAIL!  failed check: 1 (line "},
        {"empty message", [] { throw std::runtime_error(""); },
         "FAIL!  empty message: exception without a message"},
        {"empty failure", [] { throw ETestFailure(""); },
         "FAIL!  empty failure: exception without a message"},
        {"not an exception class", [] { throw 42; },
         "FAIL!  not an exception class: unknown exception"},
    };
}

// getline drops each LF and gives no empty line after the last one, so a run of one case makes
// exactly two lines.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A text shorter than `start` compares as different, so it answers false.
bool startsWith(const std::string &text, const std::string &start)
{
    return text.compare(0, start.size(), start) == 0;
}

// Each row alone, then all of them together: the closing count adds up.
void countsEveryThrowAsAFailure()
{
    std::vector<TTestCase> all;
    for (const TRunnerRow &row : runnerRows()) {
        const bool passes = startsWith(row.line, "PASS");
        // The inner run prints into its own stream, which keeps its intended FAIL! lines out of
        // the real results.
        std::ostringstream out;
        CHECK_EQUAL(runTests({{row.name, row.body}}, out), passes ? 0 : 1);
        const std::vector<std::string> lines = linesOf(out.str());
        // Checked before the lines are indexed, as missing output would otherwise be read out of
        // range.
        CHECK_EQUAL(lines.size(), std::size_t(2));
        CHECK(startsWith(lines[0], row.line));
        CHECK_EQUAL(lines[1], std::string(passes ? "1 passed, 0 failed" : "0 passed, 1 failed"));
        all.push_back({row.name, row.body});
    }
    std::ostringstream out;
    // Four of the five rows throw, so the output is five result lines and the closing count.
    CHECK_EQUAL(runTests(all, out), 4);
    const std::vector<std::string> lines = linesOf(out.str());
    CHECK_EQUAL(lines.size(), all.size() + 1);
    CHECK_EQUAL(lines.back(), std::string("1 passed, 4 failed"));
}

} // namespace

std::vector<TTestCase> runnerTests()
{
    return {{"runner: counts every throw as a failure", countsEveryThrowAsAFailure}};
}
