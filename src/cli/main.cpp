// SPDX-License-Identifier: MIT
#include "cli/exitcodes.h"

int main()
{
    return cliexit::BadArguments;
}
