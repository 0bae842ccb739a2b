// SPDX-License-Identifier: MIT
#pragma once

class TErrorHold;
class TPositionReader;

// A reading's wait looks the same whichever reader runs it, live or a
// played session's: the hourglass, and the errors of the handlers that run
// meanwhile held until it is over.
void showReadingWait(TPositionReader &reader, TErrorHold &errors);
