// SPDX-License-Identifier: MIT
// The line's input check on Windows: the driver's count of received bytes
// that nobody has read yet (ClearCommError's cbInQue).
//
// QSerialPort keeps a wait for received characters (WaitCommEvent) pending
// on the port. When bytes come, that wait completes; QSerialPort then starts
// a read, which moves the driver's queue into a buffer of its own, and only
// the read's completion puts the bytes in bytesAvailable(). Each completion
// reaches QSerialPort through the event loop or through waitForReadyRead().
// waitForReadyRead(0) first collects the completions the system has already
// posted, so it never waits; it handles one completion per call, and when
// none is there it reports a TimeoutError, which TApdComPort ignores. So
// "yes" here means the bytes are on their way, and the caller that must have
// them now (the reading's look at late bytes before a request) gives
// waitForReadyRead() inputArrivalMs() to bring them; it returns as soon as
// they are there.
#include "link/lineinput.h"

#include "base/win32api.h"

bool inputWaiting(std::intptr_t handle)
{
    DWORD errors = 0;
    COMSTAT status{};
    // A port that cannot answer (unplugged) holds nothing to read; the
    // failure itself reaches QSerialPort through its own calls.
    if (!ClearCommError(reinterpret_cast<HANDLE>(handle), &errors, &status))
        return false;
    return status.cbInQue > 0;
}

int inputArrivalMs()
{
    constexpr int TwoCompletionsMs = 50;
    return TwoCompletionsMs;
}
