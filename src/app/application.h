// SPDX-License-Identifier: MIT
#pragma once

class QApplication;

// Application-wide set-up that comes before the window: names, style, icon,
// font and the toolkit's French texts.
void initialiseApplication(QApplication &app);
