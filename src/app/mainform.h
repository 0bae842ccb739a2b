// SPDX-License-Identifier: MIT
#pragma once

#include "app/application.h"
#include "app/widgets/mainformui.h"
#include "link/reading.h"
#include "positioning/fieldgeometry.h"
#include "session/session.h"

#include <QMainWindow>

#include <memory>
#include <optional>

class QAction;
class QApplication;
class QGroupBox;
class QLabel;
class QSpinBox;
class QTimer;
class TApdComPort;
class TApdSLController;
class TApdStatusLight;
class TBeaconLink;
class TConsoleFeed;
class TDeviceChoice;
class TDeviceMenus;
class TErrorHold;
class TFieldExtras;
struct TTrackedReading;
class TGlyphCheckBox;
class TPaintBox;
class TPositionReader;
class TReadPeriodChoice;
class TReadRateView;
class TRzFormState;
class TRzRegIniFile;
class TRzStatusBar;
class TSessionRecordItem;
class TSessionRecorder;
class TSessionReplay;
class TShape;
class TTerrainPanel;
class TReadingFeed;
class TqvConsole;
struct TCommandState;
struct TPlacedReading;

// The tool's one window: the field on the left, the communications and
// commands column on the right, the status bar along the bottom. It holds the
// specified components and handlers, and composes the parts that do the work:
// the pair of lines (TBeaconLink), the reading (TPositionReader), and the
// extras of the console, the spin edits and the field. Its files:
//   mainform.cpp           start-up, shut-down, window-level handlers, the extras
//   mainform_link.cpp      opening and closing the lines, sending commands
//   mainform_reading.cpp   a reading handed to the reader, and its display step
//   mainform_commands.cpp  the six actions, their rules, keys and reading timer,
//                          the reading period
//   mainform_sessions.cpp  recording and replaying sessions
// The controls themselves are laid out by TMainFormUi (widgets/mainformui.cpp).
class TMainForm : public QMainWindow, private TMainFormUi
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Application-wide set-up that comes before the window (application.h).
    static void initialiseApplication(QApplication &app) { ::initialiseApplication(app); }

    // The creation step (saved-placement check, FormCreate), then the window
    // shown at its saved placement or centred.
    void startUp();

    // Window-level handlers.
    void FormCreate();
    void FormDestroy();
    void pnlTerrainResize();

    // Link.
    bool LinkActive() const;
    void SetLinkActive(bool active);
    void chkComOpenedClick();
    void ApdComPortAPortOpen();
    void ApdComPortBPortOpen();
    void ApdComPortAPortClose();
    void ApdComPortBPortClose();
    void SendCommand(TApdComPort *port, const QByteArray &text);

    // Positioning.
    void ReadPosition();
    void ShowPosition(std::optional<quint8> angleA, std::optional<quint8> angleB);
    // The display step of a whole reading: placed once and published, with
    // the reply times and how it ended.
    void ShowPosition(const TReading &reading);
    void DrawBearingLine(TShape *from, TShape *to);

    // Commands.
    void SetSweeping(bool on);
    void SetAutoRead(bool on);
    void TimerReadTimer();
    void actInitBeaconsExecute();
    void actStartSweapingExecute();
    void actStopSweapingExecute();
    void actReadSingleExecute();
    void actReadAutoStartExecute();
    void actReadAutoStopExecute();
    void actInitBeaconUpdate(QAction *action);
    void actStartSweapingUpdate(QAction *action);
    void actStopSweapingUpdate(QAction *action);
    void actReadSingleUpdate(QAction *action);
    void actReadAutoStartUpdate(QAction *action);
    void actReadAutoStopUpdate(QAction *action);

    // State, read-only for the world outside.
    bool stopRequested() const;
    bool autoRead() const { return FAutoRead; }
    float baseline() const { return FBaseline; }
    bool beaconsInitialised() const { return FBeaconsInitialised; }
    qint32 originX() const { return FOriginX; }
    qint32 originY() const { return FOriginY; }
    bool reading() const;
    bool sweeping() const { return FSweeping; }

    // The reading's wait; the program always waits two seconds, tests may
    // shorten it.
    void setReadingDeadlineMs(int ms);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    // One row per action: its names, key and handlers.
    struct ActionRow;
    static const ActionRow ActionRows[];

    void buildActions();
    void buildLink();
    void buildCommands();
    void buildExtras();
    void buildSessions();
    // The settings in force, as a recorded session notes them.
    TSessionSettings sessionSettings();

    void setStatusText(const QString &text);
    void centreOnScreen();
    void loadLineNumbers();
    void storeLineNumbers();
    void lineLost(const QString &letter);
    // The display step as the target marker and its lines show it.
    // The marker at the target, the tracker's while it runs, and the
    // bearing lines along the raw angles.
    void showTarget(const TTrackedReading &reading);

    TCommandState commandState() const;
    void applicationIdle();
    bool updateAction(QAction *action);
    // The reading timer's interval and the reading's deadline follow the
    // period: the stored one at start, then the operator's choice.
    void loadReadPeriod();
    void applyReadPeriod(int ms);

    TFieldGeometry fieldGeometry() const;
    void geometryBaselineStep();
    void geometryOriginStep();

    // State fields, all false or zero when the window is created; the reading
    // keeps its own two, FReading and FStopRequested.
    bool FAutoRead = false;
    float FBaseline = 0.0f;
    bool FBeaconsInitialised = false;
    qint32 FOriginX = 0;
    qint32 FOriginY = 0;
    bool FSweeping = false;

    bool m_savedPlacement = false;
    bool m_centreWhenFramed = false;
    bool m_destroyed = false;

    // The settings store comes first: everything after it may read it.
    std::unique_ptr<TRzRegIniFile> RzRegIniFile;
    std::unique_ptr<TRzFormState> RzFormState;
    TErrorHold *m_errors = nullptr;

    // The reading timer and the period it keeps.
    QTimer *TimerRead = nullptr;
    TReadPeriodChoice *m_readPeriod = nullptr;
    TReadRateView *m_readRate = nullptr;

    // The lines and the reading.
    std::unique_ptr<TConsoleFeed> m_consoleFeed;
    std::unique_ptr<TDeviceChoice> m_deviceChoice;
    TBeaconLink *m_link = nullptr;
    TApdComPort *ApdComPortA = nullptr;
    TApdComPort *ApdComPortB = nullptr;
    TApdSLController *ApdSLControllerA = nullptr;
    TApdSLController *ApdSLControllerB = nullptr;
    // Every byte of the lines passes it, so that a session can be recorded.
    TSessionRecorder *m_recorder = nullptr;
    TPositionReader *m_reader = nullptr;
    // Where every reading, live or played, is placed and published.
    TReadingFeed *m_feed = nullptr;

    // Extras.
    TDeviceMenus *m_deviceMenus = nullptr;
    TFieldExtras *m_fieldExtras = nullptr;
    TSessionRecordItem *m_sessionRecordItem = nullptr;
    TSessionReplay *m_sessionReplay = nullptr;
};
