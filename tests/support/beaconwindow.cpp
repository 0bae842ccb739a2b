// SPDX-License-Identifier: MIT
#include "support/beaconwindow.h"

#include "app/mainform.h"
#include "support/eventloop.h"
#include "virtualbeacon.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTest>

BeaconWindow::BeaconWindow(beacons::VirtualBeaconPair &beacons, const QString &configHome)
    : m_beacons(beacons), m_home(configHome)
{}

BeaconWindow::~BeaconWindow() = default;

QString BeaconWindow::settingsFile() const
{
    return m_home + QStringLiteral("/QV/Orvela.conf");
}

bool BeaconWindow::writeSettings(const QByteArray &extra)
{
    QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    QFile file(settingsFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray content = "[parms]\nBeaconAComPort=7\nBeaconBComPort=8\n\n[ports]\nCOM7=" +
                               QFile::encodeName(m_beacons.a().devicePath()) +
                               "\nCOM8=" + QFile::encodeName(m_beacons.b().devicePath()) + "\n\n" +
                               extra;
    // Dated later than any file written before in this process, by this
    // window or an earlier one: a file of the same size dated within the same
    // second as one QSettings has read is taken for that one, ports and all.
    static qint64 filesWritten = 0;
    return file.write(content) == content.size() && file.flush() &&
           file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(++filesWritten),
                            QFileDevice::FileModificationTime);
}

bool BeaconWindow::start(const std::function<void(TMainForm &)> &started)
{
    m_form.reset();
    m_form = std::make_unique<TMainForm>();
    m_form->startUp();
    if (started)
        started(*m_form);
    return QTest::qWaitForWindowExposed(m_form.get());
}

void BeaconWindow::close()
{
    m_form.reset();
}

QObject *BeaconWindow::findChild(const QString &name, const QMetaObject &type) const
{
    const QList<QObject *> named = m_form->findChildren<QObject *>(name);
    for (QObject *candidate : named) {
        if (type.cast(candidate))
            return candidate;
    }
    qFatal("no child %s", qPrintable(name));
}

QWidget *BeaconWindow::terrain() const
{
    return child(QStringLiteral("pnlTerrain"));
}

QMenu *BeaconWindow::fieldMenu() const
{
    return child<QMenu>(QStringLiteral("pmTerrain"));
}

QAction *BeaconWindow::action(const char *name) const
{
    return child<QAction>(QString::fromLatin1(name));
}

void BeaconWindow::rightClick(QWidget *widget, QPoint at)
{
    QTest::mouseClick(m_form->windowHandle(), Qt::RightButton, {}, widget->mapTo(m_form.get(), at));
}

bool BeaconWindow::openFieldMenu(QPoint onTerrain)
{
    rightClick(terrain(), onTerrain);
    QMenu *menu = fieldMenu();
    return QTest::qWaitFor([menu] { return menu->isVisible(); });
}

bool BeaconWindow::chooseFromField(const char *actionName)
{
    if (!openFieldMenu())
        return false;
    QMenu *menu = fieldMenu();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action(actionName)).center());
    return QTest::qWaitFor([menu] { return !menu->isVisible(); });
}

bool BeaconWindow::press(const QString &name)
{
    auto *button = child<QAbstractButton>(name);
    if (!idleUntil([button] { return button->isEnabled(); }))
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

bool BeaconWindow::openLinkAndSweep()
{
    auto *actives = child<QCheckBox>(QStringLiteral("chkComOpened"));
    QTest::mouseClick(actives, Qt::LeftButton, {}, QPoint(8, actives->height() / 2));
    return m_form->LinkActive() && press(QStringLiteral("RzButton1")) &&
           press(QStringLiteral("RzButton2")) &&
           QTest::qWaitFor([this] { return m_beacons.a().sweeping() && m_beacons.b().sweeping(); });
}

bool BeaconWindow::readOnce()
{
    return press(QStringLiteral("RzButton4")) && !m_form->reading();
}
