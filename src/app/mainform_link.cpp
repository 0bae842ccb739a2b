// SPDX-License-Identifier: MIT
// Opening and closing the two beacon lines together, and every command's way out.
#include "app/mainform.h"

#include "app/errorhold.h"
#include "app/generalerrorbox.h"
#include "app/lines/consolefeed.h"
#include "app/readingwait.h"
#include "app/widgets/TApdStatusLight.h"
#include "app/widgets/TGlyphCheckBox.h"
#include "base/guard.h"
#include "link/TApdComPort.h"
#include "link/TApdSLController.h"
#include "link/TBeaconLink.h"
#include "link/TPositionReader.h"
#include "link/devicechoice.h"
#include "session/sessionrecorder.h"

#include <QLabel>
#include <QSpinBox>

namespace {
const QString LinkOpenedStatus = QStringLiteral("Communications activées.");
const QString LinkClosedStatus = QStringLiteral("Communications fermées.");
} // namespace

void TMainForm::buildLink()
{
    m_consoleFeed = std::make_unique<TConsoleFeed>(*qvConsole, *m_errors);
    m_link = new TBeaconLink(
        *m_consoleFeed, [this](int lineNumber) { return m_deviceChoice->devicePathOf(lineNumber); },
        this);
    ApdComPortA = m_link->portA();
    ApdComPortB = m_link->portB();

    const struct
    {
        TApdComPort *port;
        TApdStatusLight *light;
        TApdSLController *&controller;
        const char *name;
        void (TMainForm::*opened)();
        void (TMainForm::*closed)();
    } lines[] = {
        {ApdComPortA, ledTxA, ApdSLControllerA, "ApdSLControllerA", &TMainForm::ApdComPortAPortOpen,
         &TMainForm::ApdComPortAPortClose},
        {ApdComPortB, ledTxB, ApdSLControllerB, "ApdSLControllerB", &TMainForm::ApdComPortBPortOpen,
         &TMainForm::ApdComPortBPortClose},
    };
    for (const auto &line : lines) {
        line.controller = new TApdSLController(line.port, this);
        line.controller->setObjectName(QString::fromLatin1(line.name));
        connect(line.controller, &TApdSLController::TxdLitChanged, line.light,
                &TApdStatusLight::setLit);
        connect(line.port, &TApdComPort::PortOpen, this,
                [this, opened = line.opened] { guard::run([&] { (this->*opened)(); }); });
        connect(line.port, &TApdComPort::PortClose, this,
                [this, closed = line.closed] { guard::run([&] { (this->*closed)(); }); });
    }
    connect(m_link, &TBeaconLink::lineLost, this,
            [this](const QString &letter) { guard::run([&] { lineLost(letter); }); });
    connect(chkComOpened, &QCheckBox::toggled, this,
            [this] { guard::run([this] { chkComOpenedClick(); }); });

    // The reading and the commands go through the link's tap: every byte is
    // stamped, and recorded while a session is.
    m_recorder = new TSessionRecorder(this);
    m_link->setTap(*m_recorder);
    m_reader = new TPositionReader(m_link->lineA(), m_link->lineB(), *m_consoleFeed, this);
    m_reader->setClock(m_recorder);
    showReadingWait(*m_reader, *m_errors);
}

bool TMainForm::LinkActive() const
{
    return m_link->active();
}

void TMainForm::SetLinkActive(bool active)
{
    if (active == LinkActive())
        return;

    if (!active) {
        // Closing goes as far as it can; a failure ends it silently.
        try {
            m_link->close();
            setStatusText(LinkClosedStatus);
        } catch (const std::exception &) {
        }
        return;
    }

    try {
        m_link->open(edComA->value(), edComB->value());
        // The readings of this opening are a time line of their own.
        m_reader->setReadingClock(TReadingClock::live());
        setStatusText(LinkOpenedStatus);
    } catch (const ESamePort &e) {
        chkComOpened->setChecked(false);
        guard::showErrorDialog(this, e.message());
    } catch (const ELineOpenError &e) {
        // Line A stays open while B's failure is on screen.
        guard::showErrorDialog(this, lineOpenFailureText(e));
        try {
            m_link->close();
        } catch (const std::exception &) {
        }
        chkComOpened->setChecked(false);
    }
}

void TMainForm::lineLost(const QString &letter)
{
    // As if the operator had unchecked "actives"; the reason goes to the
    // status pane instead of a box.
    chkComOpened->setChecked(false);
    setStatusText(lineLostText(letter));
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
    m_link->SendCommand(port, text);
}
