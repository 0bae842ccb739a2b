// SPDX-License-Identifier: MIT
#include "app/sessions/sessionreplay.h"

#include "app/errorhold.h"
#include "app/readingwait.h"
#include "base/guard.h"
#include "field/TTerrainPanel.h"
#include "link/TPositionReader.h"
#include "positioning/readingfeed.h"
#include "session/sessionloader.h"
#include "session/sessionplayer.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QScopeGuard>
#include <QToolButton>

namespace {
const QString ReplayText = QStringLiteral("Rejouer une session…");
const QString DialogCaption = QStringLiteral("Rejouer une session");
const QString DialogFilter =
    QStringLiteral("Sessions (*.session);;Fichiers texte (*.txt);;Tous les fichiers (*)");
const QString PauseText = QStringLiteral("Pause");
const QString StepText = QStringLiteral("Lecture suivante");
const QString StopText = QStringLiteral("Arrêter");
const QString ProgressText = QStringLiteral("Session : lecture %1");
const QString PausedText = QStringLiteral("Session en pause : lecture %1");
const QString SettingsText =
    QStringLiteral("Enregistrée avec %1 mm entre les balises, %2, lecture toutes les %3 ms");
const QString CalibratedText = QStringLiteral("étalonnée");
const QString UncalibratedText = QStringLiteral("non étalonnée");
const QString SettingsTip = QStringLiteral(
    "Réglages en vigueur à l'enregistrement ; la session est rejouée avec les réglages actuels");
} // namespace

// A playback goes from chooseFile to play, which has the loader read the file, then through the
// loader's signal to startPlaying, which makes the player and the bar; ended takes both down
// again. The objects passed by reference must outlive this one.
TSessionReplay::TSessionReplay(TTerrainPanel &terrain, TTrafficLog &log, TErrorHold &errors,
                               QWidget &window, TReadingFeed &feed, QObject *parent)
    : QObject(parent), m_terrain(terrain), m_log(log), m_errors(errors), m_window(window),
      m_feed(feed), m_action(new QAction(ReplayText, this)), m_loader(new TSessionLoader(this))
{
    m_action->setObjectName(QStringLiteral("actSessionReplay"));
    connect(m_action, &QAction::triggered, this,
            [this] { m_errors.run([this] { chooseFile(); }); });
    // The bar is a plain child of the field with no layout to move it, so each resize has to place
    // it again.
    connect(&m_terrain, &TTerrainPanel::resized, this, [this] { placeBar(); });
    connect(m_loader, &TSessionLoader::loaded, this,
            [this](const QString &path) { m_errors.run([&] { startPlaying(path); }); });
}

void TSessionReplay::setLinkClosed(bool closed)
{
    // Set before stop and updateAction, which depend on it in effect: a file whose loaded signal
    // still arrives after the lines have opened is then turned away by startPlaying.
    m_linkClosed = closed;
    if (!closed)
        stop();
    updateAction();
}

// Nothing watches these three conditions, so whatever changes one of them has to call this
// afterwards; otherwise the menu item keeps its earlier state.
void TSessionReplay::updateAction()
{
    m_action->setEnabled(m_linkClosed && !playing() && !m_loader->loading());
}

void TSessionReplay::chooseFile()
{
    auto *dialog = new QFileDialog(&m_window, DialogCaption, QString(), DialogFilter);
    dialog->setObjectName(QStringLiteral("SessionReplayDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Queued: the playback starts once the dialog has closed.
    connect(
        dialog, &QFileDialog::fileSelected, this,
        [this](const QString &path) { m_errors.run([&] { play(path); }); }, Qt::QueuedConnection);
    dialog->open();
}

// The call arrives queued, after the dialog's own signal, so the disabled menu item is no
// protection here and the state is tested again. Whether the lines are still closed is left to
// startPlaying, since they may open while the file is being read.
void TSessionReplay::play(const QString &path)
{
    if (playing() || m_loader->loading())
        return;
    // Read away from the window, which goes on answering meanwhile.
    m_loader->load(path);
    updateAction();
}

// Runs when the loader has finished. The lines may have opened since the file was chosen; the
// session is then taken from the loader and dropped, with no player made.
void TSessionReplay::startPlaying(const QString &path)
{
    // The action comes back whether the file could be read or not.
    const auto actionState = qScopeGuard([this] { updateAction(); });
    TSession session = m_loader->take();
    if (!m_linkClosed || playing())
        return;
    m_player = new TSessionPlayer(std::move(session), m_log, this);
    m_player->setObjectName(QStringLiteral("SessionPlayer"));
    // The player calls back here for each reading that is due. The callback and the connections
    // below have to be in place before start, so that no reading or signal of the playback is
    // missed.
    m_player->setReadingDue([this] { return playReading(); });
    // Each playback has a player and a reader of its own, so the wait is connected anew each time,
    // and these connections go when the reader does.
    showReadingWait(m_player->reader(), m_errors);
    connect(m_player, &TSessionPlayer::progressed, this, [this] { showProgress(); });
    connect(m_player, &TSessionPlayer::finished, this, [this] { guard::run([this] { ended(); }); });
    // Needs m_player, whose session gives the recorded settings and whose count gives the first
    // progress text.
    buildBar();
    // The path travels with the player, so that ended can still name the file in its notes after
    // m_player has been cleared.
    m_player->setProperty("path", path);
    m_player->start();
}

// Returns false when the reading was not attempted because an error box is open. True means it was
// run, even if the reader gave no position, in which case nothing is published.
bool TSessionReplay::playReading()
{
    // As automatic reading skips its ticks while an error box is open.
    if (guard::generalErrorBoxOpen())
        return false;
    m_errors.run([this] {
        if (const std::optional<TReading> reading = m_player->reader().read())
            m_feed.publish(*reading);
    });
    return true;
}

void TSessionReplay::buildBar()
{
    m_bar = new QWidget(&m_terrain);
    m_bar->setObjectName(QStringLiteral("SessionBar"));
    TTerrainPanel::markAsControl(m_bar);
    // The field's colours would draw the bar's text in black on black: the
    // bar takes the window's, every role set so that none comes from the field.
    QPalette colours = m_window.palette();
    // Writing each brush back over itself looks idle, but setBrush also marks the role as set
    // explicitly. Qt fills the roles that are not so marked from the parent widget, here the
    // field.
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            colours.setBrush(g, r, colours.brush(g, r));
        }
    }
    m_bar->setPalette(colours);
    m_bar->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(m_bar);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(0);
    auto *layout = new QHBoxLayout;
    column->addLayout(layout);
    m_progress = new QLabel(m_bar);
    m_progress->setObjectName(QStringLiteral("SessionProgress"));
    // What the header says, for the operator to compare with what applies now.
    const TSessionSettings &recorded = m_player->session().settings;
    // Each arg call fills the lowest marker left: 800 mm, no calibration and 500 ms read
    // "Enregistrée avec 800 mm entre les balises, non étalonnée, lecture toutes les 500 ms".
    auto *settings = new QLabel(SettingsText.arg(recorded.distanceMm)
                                    .arg(recorded.calibration ? CalibratedText : UncalibratedText)
                                    .arg(recorded.periodMs),
                                m_bar);
    settings->setObjectName(QStringLiteral("SessionSettings"));
    settings->setToolTip(SettingsTip);
    m_speed = new QComboBox(m_bar);
    m_speed->setObjectName(QStringLiteral("SessionSpeed"));
    // The order has to match TSessionPlayer::Speed, because the handler below casts the row index
    // straight to it: "× 4" is row 1 and becomes Speed(1).
    m_speed->addItems(
        {QStringLiteral("× 1"), QStringLiteral("× 4"), QStringLiteral("Au plus vite")});
    m_speed->setAccessibleName(QStringLiteral("Vitesse"));
    m_pause = new QToolButton(m_bar);
    m_pause->setObjectName(QStringLiteral("SessionPause"));
    m_pause->setText(PauseText);
    m_pause->setCheckable(true);
    auto *step = new QToolButton(m_bar);
    step->setObjectName(QStringLiteral("SessionStep"));
    step->setText(StepText);
    auto *stopButton = new QToolButton(m_bar);
    stopButton->setObjectName(QStringLiteral("SessionStop"));
    stopButton->setText(StopText);
    layout->addWidget(m_progress, 1);
    layout->addWidget(m_speed);
    layout->addWidget(m_pause);
    layout->addWidget(step);
    layout->addWidget(stopButton);
    // The settings on a line of their own under the controls, wrapped if the
    // field is narrower still.
    settings->setWordWrap(true);
    column->addWidget(settings);

    // The handlers of the bar test m_player because the bar's widgets outlive it for a moment:
    // ended clears the pointer at once but leaves the widgets to deleteLater.
    connect(m_speed, &QComboBox::currentIndexChanged, this, [this](int index) {
        guard::run([&] {
            if (m_player)
                m_player->setSpeed(TSessionPlayer::Speed(index));
        });
    });
    connect(m_pause, &QToolButton::toggled, this, [this](bool paused) {
        guard::run([&] {
            if (m_player)
                m_player->setPaused(paused);
        });
    });
    connect(step, &QToolButton::clicked, this, [this] {
        guard::run([this] {
            if (m_player)
                m_player->step();
        });
    });
    connect(stopButton, &QToolButton::clicked, this, [this] { guard::run([this] { stop(); }); });
    // Placed and filled while still hidden, so that the bar first appears in its place with its
    // text. A child added to a window already on screen stays hidden until show is called.
    placeBar();
    showProgress();
    m_bar->show();
    m_bar->raise();
    // The field's corner boxes stand above it while it shows.
    m_terrain.setBottomControl(m_bar);
}

// Spans the field's full width and sits on its lower edge: in a field of 600 by 400 where the bar
// needs 50 pixels of height, it goes to y = 350. Does nothing while there is no bar, as resizes
// come at other times too.
void TSessionReplay::placeBar()
{
    if (!m_bar)
        return;
    // A wrapped label makes the height depend on the width.
    const int width = m_terrain.width();
    const int height =
        m_bar->hasHeightForWidth() ? m_bar->heightForWidth(width) : m_bar->sizeHint().height();
    m_bar->setGeometry(0, m_terrain.height() - height, width, height);
}

void TSessionReplay::showProgress()
{
    // m_progress and m_pause are not cleared when the bar goes, so m_bar is what tells whether
    // they may be used.
    if (!m_player || !m_bar)
        return;
    m_progress->setText(
        (m_player->paused() ? PausedText : ProgressText).arg(m_player->readingsPlayed()));
    // The button follows the player's own state. Without the blocker, setChecked would emit
    // toggled and send setPaused back to the player that is being shown.
    const QSignalBlocker blocker(m_pause);
    m_pause->setChecked(m_player->paused());
}

// Covers both stages, a file still being read and a session being played. The player and the bar
// are not taken down here but in ended, when the player reports that it has finished.
void TSessionReplay::stop()
{
    if (m_loader->loading()) {
        m_loader->cancel();
        updateAction();
    }
    if (m_player)
        m_player->stop();
}

void TSessionReplay::ended()
{
    // Cleared first, so that playing() is false for updateAction below and a second finished
    // signal finds nothing left to do.
    TSessionPlayer *player = std::exchange(m_player, nullptr);
    if (!player)
        return;
    // The reference points into the player, which deleteLater keeps alive until control is back in
    // the event loop; the notes are made from it before that.
    const TSession &session = player->session();
    const QString path = player->property("path").toString();
    const QStringList messages = sessionPlaybackNotes(session, path);
    // Its reading has returned; the bar's button may still be on the stack.
    player->deleteLater();
    // Hidden at once, so that the corner's boxes come down now.
    m_bar->hide();
    m_bar->deleteLater();
    m_bar = nullptr;
    // Comes after m_player is cleared and before the notes are reported, so the menu item is
    // already right when a message appears.
    updateAction();
    if (!messages.isEmpty())
        m_errors.report(messages.join(QStringLiteral("\n")));
}
