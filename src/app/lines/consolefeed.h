// SPDX-License-Identifier: MIT
#pragma once

#include "link/TBeaconLine.h"

class TErrorHold;
class TqvConsole;

// The traffic's way into the console. A recording that fails (disk full, a
// stick pulled out) switches itself off at the first failure and says so
// once, after the handler or the reading: the line is in the view already,
// the command still goes out, and the next lines are not stopped by the
// same file.
class TConsoleFeed : public TTrafficLog
{
public:
    TConsoleFeed(TqvConsole &console, TErrorHold &errors);
    void addLine(const QString &format, const QVariantList &args = {}) override;

private:
    TqvConsole &m_console;
    TErrorHold &m_errors;
};
