#pragma once

#include "console/qvPrefixType.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// The text put in front of a console line added at `now`: nothing, the time,
// or the date and time, each followed by " : ", in the locale's formats.
QString linePrefix(TPrefixType kind, const QDateTime &now, const QLocale &locale);
