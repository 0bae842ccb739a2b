// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QString>

// How another program holds a serial device.
enum class LineHold {
    // As QSerialPort does: a lock file, and the terminal in exclusive mode.
    QtProgram,
    // The lock file alone, the terminal open to others.
    LockFileOnly,
    // The terminal in exclusive mode, and no lock file.
    ExclusiveOnly,
};

// Another program holding a serial device open. The test program runs itself
// again as the holder: its main() calls runLineHolderIfAsked() first.
class LineHolder
{
public:
    explicit LineHolder(const QString &device, LineHold how = LineHold::QtProgram);
    ~LineHolder();
    LineHolder(const LineHolder &) = delete;
    LineHolder &operator=(const LineHolder &) = delete;

    // Waits until the holder has the device open.
    bool holding();
    // Lets go of the device; true when the holder ended cleanly.
    bool release();

private:
    QProcess m_process;
};

// When this process was started as a holder, holds the device until standard
// input closes and returns the exit code; otherwise returns -1 at once.
int runLineHolderIfAsked(int argc, char **argv);
