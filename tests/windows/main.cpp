// SPDX-License-Identifier: MIT
// The Windows back ends and the store's rules over the real registry and
// file system of the machine (Wine's, in scripts/test-windows).
#include "runner.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <vector>

int main()
{
    // Lines end in LF as the script reading them expects.
    _setmode(_fileno(stdout), _O_BINARY);

    std::vector<TTestCase> cases = runnerTests();
    for (std::vector<TTestCase> (*area)() : {storeTests, fileWriterTests, lineInputTests})
        for (TTestCase &test : area())
            cases.push_back(std::move(test));
    return runTests(cases) == 0 ? 0 : 1;
}
