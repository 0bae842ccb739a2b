// SPDX-License-Identifier: MIT
// The serial device menu of the spin edits: which device a line number
// opens, chosen among those the system and the settings know and written to
// the settings at once.
#include "app/mainform.h"

#include "base/errors.h"
#include "base/guard.h"
#include "base/outsidetext.h"
#include "link/TApdComPort.h"
#include "link/devicemap.h"
#include "link/devicemenu.h"
#include "settings/RzRegIniFile.h"
#include "settings/settingsnames.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>

void TMainForm::buildDeviceMenus()
{
    for (QSpinBox *edit : {edComA, edComB}) {
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this,
                [this, edit](const QPoint &position) {
                    guard::run([&] { showDeviceMenu(edit, position); });
                });
    }
}

QString TMainForm::devicePathOf(int lineNumber)
{
    return devicePathFor(lineNumber, RzRegIniFile->ReadString(QString(settingsnames::SectionPorts),
                                                              deviceKeyFor(lineNumber), QString()));
}

QString TMainForm::readableStoredDevice(int lineNumber)
{
    // A value that cannot be read as text stops only the opening of that
    // line, which reports it; the menu still offers the devices, and choosing
    // one writes over the value.
    try {
        return RzRegIniFile->ReadString(QString(settingsnames::SectionPorts),
                                        deviceKeyFor(lineNumber), QString());
    } catch (const EStoreError &) {
        return QString();
    }
}

bool TMainForm::linesClosed() const
{
    return !ApdComPortA->Open() && !ApdComPortB->Open();
}

void TMainForm::showDeviceMenu(QSpinBox *edit, const QPoint &position)
{
    // A line's device is chosen only while the link is closed; the spin edits
    // are disabled while it is open.
    if (!edit->isEnabled() || !linesClosed())
        return;

    const int lineNumber = edit->value();
    // The spin edit's own items are its text field's: QSpinBox offers no menu
    // of its own to add to.
    auto *field = edit->findChild<QLineEdit *>();
    QMenu *menu = field ? field->createStandardContextMenu() : new QMenu(edit);
    menu->setObjectName(QStringLiteral("DeviceMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *firstStandard = menu->actions().value(0);

    auto *header = new QAction(deviceMenuHeader(lineNumber), menu);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setEnabled(false);
    menu->insertAction(firstStandard, header);

    // The devices the settings name, by line number: only the spin edits'
    // numbers can be chosen.
    QStringList named;
    for (int number = edit->minimum(); number <= edit->maximum(); ++number)
        named << readableStoredDevice(number);
    const QList<DeviceMenuEntry> entries = deviceMenuEntries(
        systemSerialDevices(), named, devicePathFor(lineNumber, readableStoredDevice(lineNumber)));
    for (const DeviceMenuEntry &entry : entries) {
        auto *item = new QAction(menuItemText(entry.text), menu);
        item->setData(entry.path);
        if (entry.path.isEmpty()) {
            item->setEnabled(false);
        } else {
            item->setCheckable(true);
            item->setChecked(entry.checked);
            connect(item, &QAction::triggered, this, [this, lineNumber, path = entry.path] {
                guard::run([&] { chooseDevice(lineNumber, path); });
            });
        }
        menu->insertAction(firstStandard, item);
    }

    auto *other = new QAction(OtherDeviceText, menu);
    connect(other, &QAction::triggered, this,
            [this, lineNumber] { guard::run([&] { chooseOtherDevice(lineNumber); }); });
    menu->insertAction(firstStandard, other);

    auto *fallback = new QAction(menuItemText(defaultDeviceText(lineNumber)), menu);
    connect(fallback, &QAction::triggered, this,
            [this, lineNumber] { guard::run([&] { useDefaultDevice(lineNumber); }); });
    menu->insertAction(firstStandard, fallback);

    if (firstStandard)
        menu->insertSeparator(firstStandard);
    menu->popup(edit->mapToGlobal(position));
}

void TMainForm::chooseDevice(int lineNumber, const QString &path)
{
    // The link may have opened since the menu was shown.
    if (!linesClosed())
        return;
    // A refused write raises here, and the tooltip keeps the device in use.
    RzRegIniFile->WriteString(QString(settingsnames::SectionPorts), deviceKeyFor(lineNumber), path);
    showDevices();
}

void TMainForm::chooseOtherDevice(int lineNumber)
{
    if (!linesClosed())
        return;
    // Opened, not run: a reading in progress goes on pumping the one event
    // loop while the question is on screen.
    auto *dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("OtherDeviceDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromUtf16(guard::ApplicationTitle));
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setLabelText(otherDevicePrompt(lineNumber));
    dialog->setTextValue(devicePathFor(lineNumber, readableStoredDevice(lineNumber)));
    dialog->setCancelButtonText(QStringLiteral("Annuler"));
    connect(dialog, &QInputDialog::textValueSelected, this,
            [this, lineNumber](const QString &text) {
                guard::run([&] { otherDeviceChosen(lineNumber, text); });
            });
    dialog->open();
}

void TMainForm::otherDeviceChosen(int lineNumber, const QString &text)
{
    const QString path = text.trimmed();
    // chooseDevice refuses once the link has opened while the question was up.
    if (!path.isEmpty())
        chooseDevice(lineNumber, path);
}

void TMainForm::useDefaultDevice(int lineNumber)
{
    if (!linesClosed())
        return;
    RzRegIniFile->DeleteKey(QString(settingsnames::SectionPorts), deviceKeyFor(lineNumber));
    showDevices();
}
