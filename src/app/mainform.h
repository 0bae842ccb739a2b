// SPDX-License-Identifier: MIT
#pragma once

#include "settings/baselinesetting.h"

#include <QMainWindow>
#include <QPointer>

#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QApplication;
class QGroupBox;
class QLabel;
class QSpinBox;
class QTimer;
class QToolButton;
class TApdComPort;
class TApdSLController;
class TApdStatusLight;
class TGlyphCheckBox;
class TPaintBox;
class TRzFormState;
class TRzRegIniFile;
class TRzStatusBar;
class TShape;
class TTerrainPanel;
class TqvConsole;
struct TCommandState;
// Field extras.
class QMenu;
class TPositionLog;
class TPrecisionOverlay;
class TPrecisionPanel;
class TTrailOverlay;

// The tool's one window: the field on the left, the communications and
// commands column on the right, the status bar along the bottom. It owns every
// component and holds the operator's state. Its handlers are grouped by file,
// all in this folder:
//   mainform.cpp           start-up, shut-down, window-level handlers
//   mainform_layout.cpp    building the controls at their places
//   mainform_link.cpp      opening and closing the lines, sending commands
//   mainform_reading.cpp   the position reading and its wait
//   mainform_display.cpp   triangulated target, bearing lines, geometry
//   mainform_commands.cpp  the six actions, their rules, keys and reading timer
//   mainform_devices.cpp   the serial device menu of the spin edits
//   mainform_console.cpp   the console's menu: recording and clearing
//   mainform_field.cpp     the field's menu: position readout, trail, position log,
//                          distance between the beacons
//   mainform_precision.cpp the field's menu: the beacons' precision measured
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Application-wide set-up that comes before the window: title, style.
    static void initialiseApplication(QApplication &app);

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
    bool stopRequested() const { return FStopRequested; }
    bool autoRead() const { return FAutoRead; }
    float baseline() const { return FBaseline; }
    bool beaconsInitialised() const { return FBeaconsInitialised; }
    qint32 originX() const { return FOriginX; }
    qint32 originY() const { return FOriginY; }
    bool reading() const { return FReading; }
    bool sweeping() const { return FSweeping; }

    // The reading's wait; the program always waits 2000 ms, tests may shorten it.
    void setReadingDeadlineMs(int ms) { m_readingDeadlineMs = ms; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildLayout();
    // The smallest client area at which every command can still be reached.
    static QSize usableClientSize();
    void buildTerrain(QWidget *parent);
    void buildControlColumn(QWidget *parent);
    void buildCommunicationsGroup(QGroupBox *group);
    void buildCommandsGroup(QGroupBox *group);
    void setStatusText(const QString &text);
    void centreOnScreen();
    void loadLineNumbers();
    void storeLineNumbers();

    void buildLink();
    void showDevices();
    void lineLost(const QString &letter);
    void refuseSamePort();

    void buildCommands();
    TCommandState commandState() const;
    void applicationIdle();
    void updateActions();
    bool updateAction(QAction *action);
    void executeAction(QAction *action, void (TMainForm::*command)());

    // Logs every byte waiting on an open line, without counting it.
    void logWaitingBytes(TApdComPort *port, const QString &format);

    void geometryBaselineStep();
    void geometryOriginStep();

    // Console menu (mainform_console.cpp), keys and names for screen readers.
    void buildConsoleMenu();
    void consoleMenuRequested(const QPoint &pos);
    void switchConsoleRecording(bool on);
    // Adds a line to the console; a failing recording switches itself off
    // and says so once, after the handler (or the reading) is over.
    void consoleLine(const QString &format, const QVariantList &args = {});
    void showWhenIdle(const QString &message);
    void showHeldMessages();
    QStringList m_heldMessages;
    void buildShortcuts();
    void nameForScreenReaders();

    // Serial device menu of the spin edits (mainform_devices.cpp).
    void buildDeviceMenus();
    // The device line number n opens, as the settings store maps it.
    QString devicePathOf(int lineNumber);
    // The device text stored for a line number; empty when none or unreadable.
    QString readableStoredDevice(int lineNumber);
    bool linesClosed() const;
    void showDeviceMenu(QSpinBox *edit, const QPoint &position);
    void chooseDevice(int lineNumber, const QString &path);
    void chooseOtherDevice(int lineNumber);
    void otherDeviceChosen(int lineNumber, const QString &text);
    void useDefaultDevice(int lineNumber);

    // State fields, all false or zero when the window is created.
    bool FStopRequested = false;
    bool FAutoRead = false;
    float FBaseline = 0.0f;
    bool FBeaconsInitialised = false;
    qint32 FOriginX = 0;
    qint32 FOriginY = 0;
    bool FReading = false;
    bool FSweeping = false;

    int m_readingDeadlineMs = 2000;
    bool m_savedPlacement = false;
    bool m_centreWhenFramed = false;
    bool m_destroyed = false;

    // Field.
    TTerrainPanel *pnlTerrain = nullptr;
    TPaintBox *PaintBox = nullptr;
    TShape *shBeaconA = nullptr;
    TShape *shBeaconB = nullptr;
    TShape *shTarget = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;

    // Control column.
    QWidget *pnlUI = nullptr;
    QSpinBox *edComA = nullptr;
    QSpinBox *edComB = nullptr;
    TApdStatusLight *ledTxA = nullptr;
    TApdStatusLight *ledTxB = nullptr;
    TGlyphCheckBox *chkComOpened = nullptr;
    TApdStatusLight *ledSweaping = nullptr;
    TApdStatusLight *ledAutoRead = nullptr;
    TqvConsole *qvConsole = nullptr;
    TRzStatusBar *RzStatusBar = nullptr;
    QLabel *StatusPane = nullptr;

    // Actions and their buttons.
    QObject *ActionList = nullptr;
    QAction *actInitBeacons = nullptr;
    QAction *actStartSweaping = nullptr;
    QAction *actStopSweaping = nullptr;
    QAction *actReadSingle = nullptr;
    QAction *actReadAutoStart = nullptr;
    QAction *actReadAutoStop = nullptr;
    QTimer *TimerRead = nullptr;

    // Non-visual components.
    TApdComPort *ApdComPortA = nullptr;
    TApdComPort *ApdComPortB = nullptr;
    TApdSLController *ApdSLControllerA = nullptr;
    TApdSLController *ApdSLControllerB = nullptr;
    TRzRegIniFile *RzRegIniFile = nullptr;
    TRzFormState *RzFormState = nullptr;

    // Field extras (mainform_field.cpp): the target's readout in its tooltip,
    // the trail of past positions, the position log and the real distance
    // between the beacons, the last three from the field's context menu.
    void buildFieldExtras();
    void loadFieldSettings();
    void fieldDisplayStep(std::optional<quint8> angleA, std::optional<quint8> angleB,
                          std::optional<QPoint> placed);
    void setTrailShown(bool shown);
    void togglePositionLog();
    void stopPositionLog();
    // The distance between the beacons in millimetres, read at the first
    // need; an unreadable value is reported once, after the handler, and
    // the default stands for it.
    int baselineMm();
    TBaselineSetting &baselineSetting();
    void askBaselineMm();
    void setBaselineMm(int mm);
    // The target's tooltip for the angles it was last placed by.
    void showTargetReadout();
    QMenu *pmTerrain = nullptr;
    QAction *actShowTrail = nullptr;
    QAction *actClearTrail = nullptr;
    QAction *actPositionLog = nullptr;
    QAction *actBaseline = nullptr;
    TTrailOverlay *TrailOverlay = nullptr;
    TPositionLog *PositionLog = nullptr;
    std::unique_ptr<TBaselineSetting> BaselineSetting;
    // Rx, Ry and the angle bytes of the target's last placement.
    struct Placement
    {
        QPoint at;
        quint8 angleA;
        quint8 angleB;
    };
    std::optional<Placement> m_lastPlacement;

    // Precision measurement (mainform_precision.cpp): from the field's menu,
    // a tool window gathering every reading that places the target until it
    // is closed, and the readings' mean and 95 % ellipse drawn on the field.
    void buildPrecisionExtras();
    void openPrecisionPanel();
    void precisionDisplayStep(quint8 angleA, quint8 angleB, QPointF millimetres);
    // The distance changed from `oldMm`: the run's positions scale with it.
    void precisionBaselineChanged(int oldMm, int newMm);
    void showPrecisionOnField();
    void endPrecisionMeasurement();
    QAction *actPrecision = nullptr;
    TPrecisionOverlay *PrecisionOverlay = nullptr;
    QPointer<TPrecisionPanel> PrecisionPanel;
};
