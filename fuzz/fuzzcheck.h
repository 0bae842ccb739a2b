// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <cstdlib>

// A property every input must keep. A broken one aborts, so that libFuzzer
// saves the input and the replay test fails on it, in every build type
// (assert() is gone from the optimised one).
#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? void(0) : fuzzcheck::failed(#condition, __FILE__, __LINE__))

namespace fuzzcheck {
[[noreturn]] inline void failed(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, condition);
    std::abort();
}
} // namespace fuzzcheck
