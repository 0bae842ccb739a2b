// SPDX-License-Identifier: MIT
#pragma once

#include "console/qvPrefixType.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// The locale's long time format without its time-zone name: hours, minutes
// and seconds, as the user's long time format shows them. A day period that
// Qt's formats lack ("B") becomes morning/afternoon ("AP").
QString longTimeFormatWithoutZone(const QLocale &locale);

// The text put in front of a console line added at `now`: nothing, the time,
// or the date and time, each followed by " : ", in the locale's formats.
QString linePrefix(TPrefixType kind, const QDateTime &now, const QLocale &locale);
