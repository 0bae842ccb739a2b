// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

// The window's emblem drawn as a SIZE x SIZE desktop icon: scaled to the
// icon's width and centred vertically on a transparent background.
QImage renderDesktopIcon(int size);
