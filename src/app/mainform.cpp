#include "app/mainform.h"

#include "app/guard.h"
#include "app/widgets/emblem.h"
#include "positioning/TPaintBox.h"
#include "positioning/TTerrainPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QStyleFactory>

namespace {
constexpr int ClientWidth = 652;
constexpr int ClientHeight = 671;
} // namespace

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("MainForm"));
    buildLayout();
    resize(ClientWidth, ClientHeight);
}

TMainForm::~TMainForm()
{
    guard::run([this] { FormDestroy(); });
}

void TMainForm::initialiseApplication(QApplication &app)
{
    app.setApplicationName(QStringLiteral("Orvela"));
    app.setOrganizationName(QStringLiteral("QV"));
    app.setApplicationDisplayName(QString());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(QIcon(beaconEmblem()));
    // Liberation Sans stands in for the classic 8-point desktop font.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
}

void TMainForm::startUp()
{
    guard::run([this] { FormCreate(); });
    show();
}

void TMainForm::FormCreate()
{
    setWindowTitle(QString::fromUtf16(guard::ApplicationTitle));
    geometryBaselineStep();
    geometryOriginStep();
    PaintBox->raise();
}

void TMainForm::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
}

void TMainForm::pnlTerrainResize()
{
    geometryBaselineStep();
}

void TMainForm::setStatusText(const QString &text)
{
    StatusPane->setText(text);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (!m_savedPlacement) {
        if (QScreen *screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    event->accept();
}
