// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>

class QAction;
class QGroupBox;
class QLabel;
class QMainWindow;
class QObject;
class QSpinBox;
class QWidget;
class TApdStatusLight;
class TGlyphCheckBox;
class TPaintBox;
class TRzStatusBar;
class TShape;
class TTerrainPanel;
class TqvConsole;

// The main window's classic controls, by their names, and how they are laid
// out: their places, sizes, colours and fonts. The window holds them as its
// own and adds the behaviour.
class TMainFormUi
{
public:
    // The smallest client area at which every command can still be reached.
    static QSize usableClientSize();

protected:
    // Builds every control in `window`; the six actions exist already, for
    // the command buttons.
    void setupUi(QMainWindow *window);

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
    QGroupBox *RzGroupBox2 = nullptr;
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

    // Actions, shown by the command buttons.
    QObject *ActionList = nullptr;
    QAction *actInitBeacons = nullptr;
    QAction *actStartSweaping = nullptr;
    QAction *actStopSweaping = nullptr;
    QAction *actReadSingle = nullptr;
    QAction *actReadAutoStart = nullptr;
    QAction *actReadAutoStop = nullptr;

private:
    void buildTerrain(QWidget *parent);
    void buildControlColumn(QWidget *parent);
    void buildCommunicationsGroup(QGroupBox *group);
    void buildCommandsGroup(QGroupBox *group);
    void nameForScreenReaders();
};
