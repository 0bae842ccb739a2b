// SPDX-License-Identifier: MIT
// Opening and closing the two beacon lines together, and every command's way out.
#include "app/mainform.h"
#include "app/widgets/TGlyphCheckBox.h"
#include "base/guard.h"
#include "base/outsidetext.h"
#include "console/qvConsole.h"
#include "link/TApdComPort.h"
#include "link/TApdSLController.h"
#include "link/devicemap.h"
#include "link/devicemenu.h"
#include "link/protocol.h"
#include "settings/RzRegIniFile.h"

#include <QLabel>
#include <QSpinBox>

namespace {
const QString SamePortMessage =
    QStringLiteral("Les deux balises ne peuvent pas utiliser le même port COM");
const QString OpeningFailedMessage = QStringLiteral("Erreur ouverture port balise ");
const QString CauseCaption = QStringLiteral("Cause : ");
const QString LinkOpenedStatus = QStringLiteral("Communications activées.");
const QString LinkClosedStatus = QStringLiteral("Communications fermées.");
const QString LinkLostStatus = QStringLiteral("Communications interrompues : balise %1.");
} // namespace

void TMainForm::buildLink()
{
    ApdComPortA = new TApdComPort(this);
    ApdComPortA->setObjectName(QStringLiteral("ApdComPortA"));
    ApdComPortA->setComNumber(1);
    ApdComPortB = new TApdComPort(this);
    ApdComPortB->setObjectName(QStringLiteral("ApdComPortB"));
    ApdComPortB->setComNumber(2);
    ApdSLControllerA = new TApdSLController(ApdComPortA, ledTxA, this);
    ApdSLControllerA->setObjectName(QStringLiteral("ApdSLControllerA"));
    ApdSLControllerB = new TApdSLController(ApdComPortB, ledTxB, this);
    ApdSLControllerB->setObjectName(QStringLiteral("ApdSLControllerB"));

    connect(ApdComPortA, &TApdComPort::PortOpen, this,
            [this] { guard::run([this] { ApdComPortAPortOpen(); }); });
    connect(ApdComPortB, &TApdComPort::PortOpen, this,
            [this] { guard::run([this] { ApdComPortBPortOpen(); }); });
    connect(ApdComPortA, &TApdComPort::PortClose, this,
            [this] { guard::run([this] { ApdComPortAPortClose(); }); });
    connect(ApdComPortB, &TApdComPort::PortClose, this,
            [this] { guard::run([this] { ApdComPortBPortClose(); }); });
    connect(ApdComPortA, &TApdComPort::LineLost, this,
            [this] { guard::run([this] { lineLost(QStringLiteral("A")); }); });
    connect(ApdComPortB, &TApdComPort::LineLost, this,
            [this] { guard::run([this] { lineLost(QStringLiteral("B")); }); });

    connect(chkComOpened, &QCheckBox::toggled, this,
            [this] { guard::run([this] { chkComOpenedClick(); }); });
    connect(edComA, &QSpinBox::valueChanged, this,
            [this] { guard::run([this] { showDevices(); }); });
    connect(edComB, &QSpinBox::valueChanged, this,
            [this] { guard::run([this] { showDevices(); }); });
}

void TMainForm::showDevices()
{
    // The spin edits change value while the window is being built, before the
    // settings store is there.
    if (!RzRegIniFile)
        return;
    for (QSpinBox *edit : {edComA, edComB}) {
        // An unreadable value names no device; the tooltip says why instead.
        QString tip;
        try {
            tip = deviceToolTip(devicePathOf(edit->value()));
        } catch (const EStoreError &e) {
            tip = e.message();
        }
        edit->setToolTip(plainToolTip(tip));
    }
}

bool TMainForm::LinkActive() const
{
    return ApdComPortA->Open() && ApdComPortB->Open();
}

void TMainForm::SetLinkActive(bool active)
{
    if (active == LinkActive())
        return;

    if (!active) {
        // Closing goes as far as it can; a failure ends it silently.
        try {
            ApdComPortA->setOpen(false);
            ApdComPortB->setOpen(false);
            setStatusText(LinkClosedStatus);
        } catch (const std::exception &) {
        }
        return;
    }

    if (edComA->value() == edComB->value()) {
        refuseSamePort();
        return;
    }

    QString letter;
    try {
        // A device the settings cannot give is that line's opening failure.
        letter = QStringLiteral("A");
        const QString deviceA = devicePathOf(edComA->value());
        letter = QStringLiteral("B");
        const QString deviceB = devicePathOf(edComB->value());
        // Two numbers that the settings map to one device are one port as well.
        if (sameDevice(deviceA, deviceB)) {
            refuseSamePort();
            return;
        }
        ApdComPortA->setComNumber(edComA->value());
        ApdComPortA->setDevicePath(deviceA);
        ApdComPortB->setComNumber(edComB->value());
        ApdComPortB->setDevicePath(deviceB);

        letter = QStringLiteral("A");
        ApdComPortA->setOpen(true);
        letter = QStringLiteral("B");
        ApdComPortB->setOpen(true);
        setStatusText(LinkOpenedStatus);
    } catch (const EAppError &e) {
        guard::showErrorDialog(this, OpeningFailedMessage + letter + QLatin1Char('\r') +
                                         CauseCaption + e.message());
        try {
            ApdComPortA->setOpen(false);
            ApdComPortB->setOpen(false);
        } catch (const std::exception &) {
        }
        chkComOpened->setChecked(false);
    }
}

void TMainForm::refuseSamePort()
{
    chkComOpened->setChecked(false);
    guard::showErrorDialog(this, SamePortMessage);
}

void TMainForm::lineLost(const QString &letter)
{
    // As if the operator had unchecked "actives": both lines closed, the box
    // unchecked; the reason goes to the status pane instead of a box.
    try {
        ApdComPortA->setOpen(false);
        ApdComPortB->setOpen(false);
    } catch (const std::exception &) {
    }
    chkComOpened->setChecked(false);
    setStatusText(LinkLostStatus.arg(letter));
}

void TMainForm::chkComOpenedClick()
{
    SetLinkActive(chkComOpened->isChecked());
}

void TMainForm::ApdComPortAPortOpen()
{
    edComA->setEnabled(false);
    ApdSLControllerA->setMonitoring(true);
}

void TMainForm::ApdComPortBPortOpen()
{
    edComB->setEnabled(false);
    ApdSLControllerB->setMonitoring(true);
}

void TMainForm::ApdComPortAPortClose()
{
    edComA->setEnabled(true);
    ApdSLControllerA->setMonitoring(false);
}

void TMainForm::ApdComPortBPortClose()
{
    edComB->setEnabled(true);
    ApdSLControllerB->setMonitoring(false);
}

void TMainForm::SendCommand(TApdComPort *port, const QByteArray &text)
{
    const QString letter = port == ApdComPortA ? QStringLiteral("A") : QStringLiteral("B");
    // Logged first, so the line is there even when the send fails.
    consoleLine(QString::fromLatin1(protocol::TxFormat), {letter, QString::fromLatin1(text)});
    port->SendText(text);
}
