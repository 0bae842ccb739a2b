// SPDX-License-Identifier: MIT
#include "app/widgets/mainformui.h"

#include "app/widgets/TApdStatusLight.h"
#include "app/widgets/TBevel.h"
#include "app/widgets/TEmblemImage.h"
#include "app/widgets/TGlyphCheckBox.h"
#include "app/widgets/TRzGroupBox.h"
#include "app/widgets/TRzLabel.h"
#include "app/widgets/TRzStatusBar.h"
#include "app/widgets/classicparts.h"
#include "console/qvConsole.h"
#include "field/TPaintBox.h"
#include "field/TShape.h"
#include "field/TTerrainPanel.h"
#include "version.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds the main window's controls at fixed pixel places and stores those the window needs in the
// form's members. setupUi() puts a stretching terrain beside a fixed-width control column, with
// the status bar below both. The column stacks two groups of controls, a console and a picture,
// each group being filled by its own function. Naming for screen readers comes last, since it uses
// pointers that the other steps set.
constexpr int TerrainDesignWidth = 467;
constexpr int TerrainDesignHeight = 652;
// Outer width, bevel and border included: 185 - 2 * (1 + 3) leaves 177 pixels for the groups
// inside.
constexpr int ColumnWidth = 185;
constexpr int ColumnBevel = 1;
constexpr int ColumnBorder = 3;
constexpr int CommunicationsHeight = 137;
constexpr int CommandsHeight = 243;
constexpr int ImageHeight = 92;
constexpr int ConsoleBorder = 3;

} // namespace

using namespace classic;

void TMainFormUi::setupUi(QMainWindow *window)
{
    // Controls that set no font of their own inherit this one from the window.
    window->setFont(sansFont(11));
    auto *client = new QWidget(window);
    client->setObjectName(QStringLiteral("ClientArea"));
    auto *rows = new QVBoxLayout(client);
    // Like the classic form, the window may be made smaller than its
    // controls: they are cut off instead of setting a minimum size.
    rows->setSizeConstraint(QLayout::SetNoConstraint);
    // One pixel rather than zero: Qt takes a zero minimum as unset and would fall back on the
    // layout's size hint.
    client->setMinimumSize(1, 1);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto *columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    // The stretch of 1 gives all spare height to the columns; the status bar, added without
    // stretch, stays at the bottom.
    rows->addLayout(columns, 1);

    buildTerrain(client);
    // Only the terrain stretches sideways, as the control column has a fixed width.
    columns->addWidget(pnlTerrain, 1);
    buildControlColumn(client);
    columns->addWidget(pnlUI);

    RzStatusBar = new TRzStatusBar(QStringLiteral(ORVELA_VERSION_TEXT), client);
    StatusPane = RzStatusBar->StatusPane();
    StatusPane->setFont(sansFont(11));
    rows->addWidget(RzStatusBar);

    window->setCentralWidget(client);
    nameForScreenReaders();
}

// Gives a width of 185 and a height of 2 * 3 + 137 + 243 = 386 plus the status bar. The console
// and the picture are not counted, so they are what a window of this size gives up. Changing a
// group's height constant changes this result too.
QSize TMainFormUi::usableClientSize()
{
    // The whole control column, its two groups of controls and the status bar.
    return {ColumnWidth,
            2 * ColumnBorder + CommunicationsHeight + CommandsHeight + TRzStatusBar::BarHeight};
}

void TMainFormUi::buildTerrain(QWidget *parent)
{
    pnlTerrain = new TTerrainPanel(parent);
    pnlTerrain->setObjectName(QStringLiteral("pnlTerrain"));
    pnlTerrain->resize(TerrainDesignWidth, TerrainDesignHeight);
    pnlTerrain->setMinimumSize(0, 0);

    // Created in painting order: later ones are drawn over earlier ones.
    shBeaconA = makeBeaconMarker(pnlTerrain, "shBeaconA", 8);
    shBeaconB = makeBeaconMarker(pnlTerrain, "shBeaconB", 409);
    shTarget = new TShape(pnlTerrain);
    shTarget->setObjectName(QStringLiteral("shTarget"));
    shTarget->setBounds(96, 100, 29, 29);
    shTarget->setBrushColor(clRed);
    shTarget->setPen(clBlack, 1);
    // An explicit hide() lasts when the window is shown: the target stays out of sight until
    // something shows it by name.
    shTarget->hide();
    Label2 = makeBeaconLetter(pnlTerrain, "Label2", QStringLiteral("A"), QRect(22, 12, 19, 32));
    Label3 = makeBeaconLetter(pnlTerrain, "Label3", QStringLiteral("B"), QRect(423, 13, 20, 32));

    PaintBox = new TPaintBox(pnlTerrain);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    pnlTerrain->addOverlay(PaintBox);

    // The places of B's marker and letter were given for a terrain 467 pixels wide, so that width
    // goes with them. The marker ends at 409 + 45 = 454, which is 13 pixels from the right edge.
    pnlTerrain->anchorTopRight(shBeaconB, TerrainDesignWidth);
    pnlTerrain->anchorTopRight(Label3, TerrainDesignWidth);
}

void TMainFormUi::buildControlColumn(QWidget *parent)
{
    // Held as a QFrame here because pnlUI is a plain QWidget pointer, through which the frame
    // style and line width could not be set.
    auto *column = new QFrame(parent);
    column->setObjectName(QStringLiteral("pnlUI"));
    column->setFrameStyle(QFrame::Panel | QFrame::Raised);
    column->setLineWidth(ColumnBevel);
    column->setFixedWidth(ColumnWidth);
    pnlUI = column;

    auto *stack = new QVBoxLayout(column);
    stack->setSizeConstraint(QLayout::SetNoConstraint);
    // The layout works inside the frame, so only the border is a margin.
    stack->setContentsMargins(ColumnBorder, ColumnBorder, ColumnBorder, ColumnBorder);
    stack->setSpacing(0);

    auto *communications = new TRzGroupBox(QStringLiteral(" Communications "), column);
    communications->setObjectName(QStringLiteral("RzGroupBox1"));
    communications->setFixedHeight(CommunicationsHeight);
    buildCommunicationsGroup(communications);
    stack->addWidget(communications);

    auto *commands = new TRzGroupBox(QStringLiteral(" Commandes "), column);
    commands->setObjectName(QStringLiteral("RzGroupBox2"));
    commands->setFixedHeight(CommandsHeight);
    RzGroupBox2 = commands;
    buildCommandsGroup(commands);
    stack->addWidget(commands);

    auto *consolePanel = new QWidget(column);
    consolePanel->setObjectName(QStringLiteral("Panel1"));
    auto *consoleFill = new QVBoxLayout(consolePanel);
    consoleFill->setContentsMargins(ConsoleBorder, ConsoleBorder, ConsoleBorder, ConsoleBorder);
    qvConsole = new TqvConsole(consolePanel);
    qvConsole->setObjectName(QStringLiteral("qvConsole"));
    QPalette consoleColours = qvConsole->palette();
    consoleColours.setColor(QPalette::Base, clGreen);
    consoleColours.setColor(QPalette::Text, clLime);
    qvConsole->setPalette(consoleColours);
    // The console's own monospaced font at 11 pixels: the same font it set
    // itself, so that its text is laid out and its face loaded only once.
    QFont mono = qvConsole->font();
    mono.setPixelSize(11);
    qvConsole->setFont(mono);
    qvConsole->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    qvConsole->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    qvConsole->setMaxLines(1000);
    qvConsole->setPrefix(ptNone);
    consoleFill->addWidget(qvConsole);
    // The only stretching item of the stack, so the console takes the height the fixed parts
    // leave. In a column 652 pixels high that is 652 - 8 for bevel and border - 137 - 243 - 92 =
    // 172 pixels.
    stack->addWidget(consolePanel, 1);

    auto *image = new TEmblemImage(column);
    image->setObjectName(QStringLiteral("Image1"));
    image->setFixedHeight(ImageHeight);
    stack->addWidget(image);
}

// Places are in the group's own coordinates and no layout manages them, so a control that is moved
// or enlarged does not push its neighbours. The two beacon rows are 24 pixels apart, and the
// line-shaped bevels separate the headings and the columns.
void TMainFormUi::buildCommunicationsGroup(QGroupBox *group)
{
    makeLabel(group, "Label6", QStringLiteral("COM"), {88, 24, 28, 13}, true);
    makeLabel(group, "Label1", QStringLiteral("Tx"), {150, 24, 15, 13}, true);
    auto *bevel1 = new TBevel(TBevel::TopLine, group);
    bevel1->setObjectName(QStringLiteral("Bevel1"));
    bevel1->setGeometry(16, 40, 165, 5);
    auto *bevel2 = new TBevel(TBevel::LeftLine, group);
    bevel2->setObjectName(QStringLiteral("Bevel2"));
    bevel2->setGeometry(72, 24, 9, 73);
    auto *bevel3 = new TBevel(TBevel::LeftLine, group);
    bevel3->setObjectName(QStringLiteral("Bevel3"));
    bevel3->setGeometry(136, 24, 9, 73);

    // Label and edit share a centre line: 52 + 13 / 2 and 48 + 21 / 2 both give 58.5. Moving one
    // means moving the other.
    makeLabel(group, "Label11", QStringLiteral("balise A"), {16, 52, 46, 13}, true);
    // The two edits start on different ports, 1 and 2; nothing here stops them from being set to
    // the same one.
    edComA = makeComEdit(group, "edComA", {80, 48, 47, 21}, 1);
    ledTxA = makeLight(group, "ledTxA", {152, 52});
    makeLabel(group, "Label12", QStringLiteral("balise B"), {16, 76, 46, 13}, true);
    edComB = makeComEdit(group, "edComB", {80, 72, 47, 21}, 2);
    ledTxB = makeLight(group, "ledTxB", {152, 76});

    chkComOpened = new TGlyphCheckBox(QStringLiteral("actives"), group);
    chkComOpened->setObjectName(QStringLiteral("chkComOpened"));
    chkComOpened->setGeometry(20, 108, 73, 17);

    // The calls chain: the second starts from the widget the first ended on, which gives edComA,
    // edComB, chkComOpened.
    QWidget::setTabOrder(edComA, edComB);
    QWidget::setTabOrder(edComB, chkComOpened);
}

// Each button is bound to an existing action, so the act members must be set before this runs.
void TMainFormUi::buildCommandsGroup(QGroupBox *group)
{
    // Shared by reference with makeButton, so that each call links its button after the one made
    // before. Tab order therefore follows the order of the calls, and the first button, finding
    // null, makes no link.
    QToolButton *previous = nullptr;
    auto makeButton = [&](const char *name, QAction *action, QRect place) {
        auto *button = new QToolButton(group);
        button->setObjectName(QString::fromLatin1(name));
        // The button takes its text and enabled state from the action and triggers it when
        // clicked, so no caption or connection is set here.
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setGeometry(place);
        // A tool button accepts focus only from the Tab key by default; this adds focus by click.
        button->setFocusPolicy(Qt::StrongFocus);
        if (previous)
            QWidget::setTabOrder(previous, button);
        previous = button;
    };
    makeButton("RzButton1", actInitBeacons, {12, 24, 161, 25});
    auto *sweepTitle = new TRzLabel(QStringLiteral("Balayage"), group);
    sweepTitle->setObjectName(QStringLiteral("RzLabel1"));
    sweepTitle->setGeometry(12, 60, 161, 21);
    ledSweaping = makeLight(group, "ledSweaping", {156, 64});
    makeButton("RzButton2", actStartSweaping, {12, 84, 81, 25});
    // Starts one pixel inside its neighbour, which ends at 12 + 81 = 93, so the pair ends at 92 +
    // 81 = 173, like the full-width buttons (12 + 161).
    makeButton("RzButton3", actStopSweaping, {92, 84, 81, 25});
    auto *readTitle = new TRzLabel(QStringLiteral("Lecture position"), group);
    readTitle->setObjectName(QStringLiteral("RzLabel2"));
    readTitle->setGeometry(12, 124, 161, 21);
    makeButton("RzButton4", actReadSingle, {12, 148, 161, 25});
    auto *autoTitle = new TRzLabel(QStringLiteral("Lecture automatique"), group);
    autoTitle->setObjectName(QStringLiteral("RzLabel3"));
    autoTitle->setGeometry(12, 184, 161, 21);
    ledAutoRead = makeLight(group, "ledAutoRead", {156, 188});
    makeButton("RzButton5", actReadAutoStart, {12, 208, 81, 25});
    makeButton("RzButton6", actReadAutoStop, {92, 208, 81, 25});
    // The lights lie within their titles' rectangles: (156, 64) is inside the title at 12, 60
    // sized 161 x 21. Raising them keeps them visible whatever the order of creation.
    ledSweaping->raise();
    ledAutoRead->raise();
}

// Every pointer in the table is used without a null check, so this must run after all the controls
// are built. A control added to the table must be created by then too.
void TMainFormUi::nameForScreenReaders()
{
    // The controls with no caption of their own; a spin edit would otherwise
    // be read out by its group's title.
    const std::pair<QWidget *, const char16_t *> names[] = {
        {edComA, u"Port balise A"},
        {edComB, u"Port balise B"},
        {ledTxA, u"Émission balise A"},
        {ledTxB, u"Émission balise B"},
        {ledSweaping, u"Balayage en cours"},
        {ledAutoRead, u"Lecture automatique en cours"},
        {qvConsole, u"Console"},
        {pnlTerrain, u"Terrain"},
        {shTarget, u"Cible"},
    };
    for (const auto &[widget, name] : names)
        widget->setAccessibleName(QString::fromUtf16(name));
}
