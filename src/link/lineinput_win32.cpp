// SPDX-License-Identifier: MIT
// The line's input check on Windows, where there is nothing to ask the system.
// QSerialPort keeps a wait for received characters (WaitCommEvent) pending on
// the port and reads them in as soon as the message loop delivers that event,
// so bytes in the system's queue (ClearCommError's cbInQue) are already on
// their way to QSerialPort's own buffer. Taking them early would mean
// waitForReadyRead(0), which leaves a timeout error behind whenever Qt's read
// has not completed yet. The reading's wait runs the message loop, and the
// bytes then show in QSerialPort's buffer.
#include "link/lineinput.h"

bool inputWaiting(std::intptr_t /*handle*/)
{
    return false;
}
