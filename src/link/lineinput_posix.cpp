// SPDX-License-Identifier: MIT
// The line's input check over poll().
#include "link/lineinput.h"

#include <poll.h>

bool inputWaiting(std::intptr_t handle)
{
    // An interrupted poll answers "none": the caller asks again on its next pass.
    pollfd line{static_cast<int>(handle), POLLIN, 0};
    return ::poll(&line, 1, 0) == 1 && (line.revents & POLLIN) != 0;
}

int inputArrivalMs()
{
    return 0;
}
