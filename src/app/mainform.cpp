// SPDX-License-Identifier: MIT
#include "app/mainform.h"

#include "app/errorhold.h"
#include "app/fieldmenu/fieldextras.h"
#include "app/fieldmenu/readrateview.h"
#include "app/generalerrorbox.h"
#include "app/lines/consolefeed.h"
#include "app/lines/consolemenu.h"
#include "app/lines/devicemenus.h"
#include "app/placement/RzFormState.h"
#include "app/sessions/sessionrecorditem.h"
#include "app/sessions/sessionreplay.h"
#include "base/guard.h"
#include "field/TPaintBox.h"
#include "field/TTerrainPanel.h"
#include "link/devicechoice.h"
#include "positioning/readingfeed.h"
#include "session/sessionrecorder.h"
#include "settings/RzRegIniFile.h"
#include "settings/settingsnames.h"
#include "tracking/trackingstage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>

namespace {
constexpr int ClientWidth = 652;
constexpr int ClientHeight = 671;
// The layout's place, a default of the placement restore only.
constexpr int DesignLeft = 424;
constexpr int DesignTop = 193;

QString name(QLatin1StringView text)
{
    return QString(text);
}
} // namespace

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent), RzRegIniFile(std::make_unique<TRzRegIniFile>()),
      RzFormState(
          std::make_unique<TRzFormState>(*RzRegIniFile, name(settingsnames::SectionMainForm))),
      m_errors(new TErrorHold(this)), m_deviceChoice(std::make_unique<TDeviceChoice>(*RzRegIniFile))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("MainForm"));
    buildActions();
    setupUi(this);
    buildLink();
    buildCommands();
    buildExtras();
    buildSessions();
    guard::setMainWindow(this);
    RzFormState->setUsableClientSize(usableClientSize());
    resize(ClientWidth, ClientHeight);
    move(DesignLeft, DesignTop);
}

TMainForm::~TMainForm()
{
    guard::run([this] { FormDestroy(); });
}

void TMainForm::buildExtras()
{
    new TConsoleMenu(*qvConsole, *m_errors, this);
    m_deviceMenus = new TDeviceMenus(*edComA, *edComB, *m_deviceChoice, *m_link, *m_errors, this);
    m_fieldExtras = new TFieldExtras(
        *pnlTerrain, *shTarget, *RzRegIniFile, *m_errors, *this,
        [this](const QString &text) { setStatusText(text); }, this);
    m_feed = &m_fieldExtras->feed();
    connect(&m_fieldExtras->trackingStage(), &TTrackingStage::tracked, this,
            [this](const TTrackedReading &reading) { guard::run([&] { showTarget(reading); }); });
    m_readRate = new TReadRateView(*pnlTerrain, *m_feed, *TimerRead, this);
    m_readRate->setPeriodMs(TimerRead->interval());
    // One handler per resize of the field: the overlays have followed it
    // already, the baseline is worked out once, and the extras follow that.
    connect(pnlTerrain, &TTerrainPanel::resized, this,
            [this] { guard::run([this] { pnlTerrainResize(); }); });
}

void TMainForm::startUp()
{
    // A failed saved-placement check skips the whole of FormCreate.
    bool checked = false;
    guard::run([&] {
        m_savedPlacement = RzFormState->CheckSaved();
        checked = true;
    });
    if (checked)
        guard::run([this] { FormCreate(); });

    guard::run([this] { RzFormState->RestoreState(this); });
    if (!m_savedPlacement)
        centreOnScreen();
    show();
    // Before it is shown the window has no frame yet, and centring it by its
    // client alone leaves it off centre by half the frame. Where the frame is
    // known at once (offscreen, Windows) centre again now; under X11 the
    // window manager adds it later, and the first move that brings it does.
    if (!m_savedPlacement) {
        centreOnScreen();
        m_centreWhenFramed = frameGeometry() == geometry();
    }
}

bool TMainForm::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize) {
        guard::run([this, type] {
            RzFormState->noteWindowFrame(this);
            if (m_centreWhenFramed && type == QEvent::Move && frameGeometry() != geometry()) {
                m_centreWhenFramed = false;
                centreOnScreen();
            }
        });
    }
    return handled;
}

void TMainForm::centreOnScreen()
{
    QScreen *target = screen();
    if (!target)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(target->availableGeometry().center());
    move(frame.topLeft());
}

void TMainForm::FormCreate()
{
    setWindowTitle(QString::fromUtf16(guard::ApplicationTitle));
    geometryBaselineStep();
    geometryOriginStep();
    loadLineNumbers();
    loadReadPeriod();
    PaintBox->raise();
    m_fieldExtras->load(fieldGeometry());
}

void TMainForm::loadLineNumbers()
{
    // The spin edits show a number outside 1 to 8 as the nearer bound.
    edComA->setValue(RzRegIniFile->ReadInt(name(settingsnames::SectionParms),
                                           name(settingsnames::KeyBeaconAComPort), 1));
    edComB->setValue(RzRegIniFile->ReadInt(name(settingsnames::SectionParms),
                                           name(settingsnames::KeyBeaconBComPort), 2));
    m_deviceMenus->showDevices();
}

void TMainForm::storeLineNumbers()
{
    RzRegIniFile->WriteInt(name(settingsnames::SectionParms),
                           name(settingsnames::KeyBeaconAComPort), edComA->value());
    RzRegIniFile->WriteInt(name(settingsnames::SectionParms),
                           name(settingsnames::KeyBeaconBComPort), edComB->value());
}

void TMainForm::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    SetLinkActive(false);
    storeLineNumbers();
}

void TMainForm::pnlTerrainResize()
{
    geometryBaselineStep();
    // A new size erases the bearing lines, as any repaint of the field did on
    // the classic canvas; the target marker stays where it is.
    PaintBox->clearLines();
    m_fieldExtras->setGeometry(fieldGeometry());
}

void TMainForm::setStatusText(const QString &text)
{
    StatusPane->setText(text);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // A refused write shows the "Erreur" box; the window closes all the same.
    guard::run([this] {
        try {
            RzFormState->SaveState(this);
        } catch (const EStoreError &e) {
            guard::showErrorDialog(this, e.message());
        }
    });
    // A paused played reading never ends by itself and would keep the
    // process alive; a recording left open would read as cut short.
    guard::run([this] { m_sessionReplay->stop(); });
    guard::run([this] { m_sessionRecordItem->stop(); });
    event->accept();
}
