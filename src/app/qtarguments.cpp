// SPDX-License-Identifier: MIT
#include "app/qtarguments.h"

// Falls back to a fixed name when argc is zero or argv[0] is null, so m_argv[0] points at the
// object's own copy of a name in either case.
TQtArguments::TQtArguments(int argc, char **argv)
    : m_programName(argc > 0 && argv[0] ? QByteArray(argv[0]) : QByteArrayLiteral("orvela"))
{
    m_argv[0] = m_programName.data();
}
