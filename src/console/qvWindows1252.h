// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QStringView>

// Encodes text in Windows-1252: Latin-1 plus the code points that the code
// page puts in 0x80-0x9F; anything else becomes '?', one per character.
QByteArray toWindows1252(QStringView text);
