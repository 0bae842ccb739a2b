// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

// The argument list the application object is built from. The program reads
// no command line, so Qt is given none either: only the program's name, and
// options such as -reverse or -qwindowgeometry have no effect. Qt's
// environment variables (QT_QPA_PLATFORM, ...) still apply. The object must
// outlive the application, which keeps a reference to the count.
class TQtArguments
{
public:
    TQtArguments(int argc, char **argv);
    TQtArguments(const TQtArguments &) = delete;
    TQtArguments &operator=(const TQtArguments &) = delete;

    int &argc() { return m_argc; }
    char **argv() { return m_argv; }

private:
    QByteArray m_programName;
    int m_argc = 1;
    char *m_argv[2] = {nullptr, nullptr};
};
