// SPDX-License-Identifier: MIT
#include "link/TBeaconLine.h"

#include "base/protocol.h"

void sendCommand(TTrafficLog &log, TBeaconLine &line, const QString &letter, const QByteArray &text)
{
    log.addLine(QString::fromLatin1(protocol::TxFormat), {letter, QString::fromLatin1(text)});
    // Nothing is caught here: an exception from SendText goes on to the caller.
    line.SendText(text);
}
