// SPDX-License-Identifier: MIT
#include "app/lines/devicemenus.h"

#include "app/errorhold.h"
#include "app/outsidetext.h"
#include "base/errors.h"
#include "base/guard.h"
#include "link/TBeaconLink.h"
#include "link/devicechoice.h"
#include "link/devicemap.h"
#include "link/devicemenu.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>

TDeviceMenus::TDeviceMenus(QSpinBox &edComA, QSpinBox &edComB, TDeviceChoice &choice,
                           const TBeaconLink &link, TErrorHold &errors, QObject *parent)
    : QObject(parent), m_edComA(edComA), m_edComB(edComB), m_choice(choice), m_link(link),
      m_errors(errors)
{
    for (QSpinBox *edit : {&m_edComA, &m_edComB}) {
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this,
                [this, edit](const QPoint &position) {
                    m_errors.run([&] { showMenu(edit, position); });
                });
        connect(edit, &QSpinBox::valueChanged, this,
                [this] { guard::run([this] { showDevices(); }); });
    }
}

void TDeviceMenus::showDevices()
{
    for (QSpinBox *edit : {&m_edComA, &m_edComB}) {
        // An unreadable value names no device; the tooltip says why instead.
        QString tip;
        try {
            tip = deviceToolTip(m_choice.devicePathOf(edit->value()));
        } catch (const EStoreError &e) {
            tip = e.message();
        }
        edit->setToolTip(plainToolTip(tip));
    }
}

void TDeviceMenus::showMenu(QSpinBox *edit, const QPoint &position)
{
    // The spin edits are disabled while their line is open.
    if (!edit->isEnabled() || !m_link.closed())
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
        named << m_choice.readableStoredDevice(number);
    const QList<DeviceMenuEntry> entries =
        deviceMenuEntries(systemSerialDevices(), named,
                          devicePathFor(lineNumber, m_choice.readableStoredDevice(lineNumber)));
    for (const DeviceMenuEntry &entry : entries) {
        auto *item = new QAction(menuItemText(entry.text), menu);
        item->setData(entry.path);
        if (entry.path.isEmpty()) {
            item->setEnabled(false);
        } else {
            item->setCheckable(true);
            item->setChecked(entry.checked);
            connect(item, &QAction::triggered, this, [this, lineNumber, path = entry.path] {
                m_errors.run([&] { choose(lineNumber, path); });
            });
        }
        menu->insertAction(firstStandard, item);
    }

    auto *other = new QAction(OtherDeviceText, menu);
    connect(other, &QAction::triggered, this,
            [this, lineNumber] { m_errors.run([&] { chooseOther(lineNumber); }); });
    menu->insertAction(firstStandard, other);

    auto *fallback = new QAction(menuItemText(defaultDeviceText(lineNumber)), menu);
    connect(fallback, &QAction::triggered, this,
            [this, lineNumber] { m_errors.run([&] { useDefault(lineNumber); }); });
    menu->insertAction(firstStandard, fallback);

    if (firstStandard)
        menu->insertSeparator(firstStandard);
    menu->popup(edit->mapToGlobal(position));
}

void TDeviceMenus::choose(int lineNumber, const QString &path)
{
    // The link may have opened since the menu was shown.
    if (!m_link.closed())
        return;
    // A refused write raises here, and the tooltip keeps the device in use.
    m_choice.choose(lineNumber, path);
    showDevices();
}

void TDeviceMenus::chooseOther(int lineNumber)
{
    if (!m_link.closed())
        return;
    // Opened, not run: a reading in progress goes on pumping the one event
    // loop while the question is on screen.
    auto *dialog = new QInputDialog(m_edComA.window());
    dialog->setObjectName(QStringLiteral("OtherDeviceDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromUtf16(guard::ApplicationTitle));
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setLabelText(otherDevicePrompt(lineNumber));
    dialog->setTextValue(devicePathFor(lineNumber, m_choice.readableStoredDevice(lineNumber)));
    dialog->setCancelButtonText(QStringLiteral("Annuler"));
    connect(dialog, &QInputDialog::textValueSelected, this,
            [this, lineNumber](const QString &text) {
                m_errors.run([&] {
                    // choose() refuses once the link has opened meanwhile.
                    const QString path = text.trimmed();
                    if (!path.isEmpty())
                        choose(lineNumber, path);
                });
            });
    dialog->open();
}

void TDeviceMenus::useDefault(int lineNumber)
{
    if (!m_link.closed())
        return;
    m_choice.useDefault(lineNumber);
    showDevices();
}
