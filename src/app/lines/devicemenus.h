// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QPoint;
class QSpinBox;
class TBeaconLink;
class TDeviceChoice;
class TErrorHold;

// The serial device menu of the two line-number spin edits, and their
// tooltips naming the device each number opens. A line's device is chosen
// only while the link is closed, among the devices the system and the
// settings know, and written to the settings at once.
class TDeviceMenus : public QObject
{
    Q_OBJECT

public:
    TDeviceMenus(QSpinBox &edComA, QSpinBox &edComB, TDeviceChoice &choice, const TBeaconLink &link,
                 TErrorHold &errors, QObject *parent = nullptr);

    // Each spin edit's tooltip: its device, "absent" when missing, or why the
    // settings cannot name it.
    void showDevices();

private:
    void showMenu(QSpinBox *edit, const QPoint &position);
    void choose(int lineNumber, const QString &path);
    void chooseOther(int lineNumber);
    void useDefault(int lineNumber);

    QSpinBox &m_edComA;
    QSpinBox &m_edComB;
    TDeviceChoice &m_choice;
    const TBeaconLink &m_link;
    TErrorHold &m_errors;
};
