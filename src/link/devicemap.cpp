#include "link/devicemap.h"

#include <QSettings>

QString devicePathFor(int lineNumber)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QV"),
                       QStringLiteral("Orvela"));
    settings.beginGroup(QStringLiteral("ports"));
    const QString stored = settings.value(QStringLiteral("COM%1").arg(lineNumber)).toString();
    if (!stored.isEmpty())
        return stored;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(lineNumber);
#else
    return QStringLiteral("/dev/ttyS%1").arg(lineNumber - 1);
#endif
}
