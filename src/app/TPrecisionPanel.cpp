// SPDX-License-Identifier: MIT
#include "app/TPrecisionPanel.h"

#include "base/guard.h"
#include "positioning/precisiontext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// A window onto a TPrecisionRun held by reference, which must outlive it; the panel stores no
// figures of its own. A change of the run or an edit of a true-position field leads to refresh(),
// which works the labels out again, and then to changed(). The bias needs both the run's readings
// and a complete true position, so it comes and goes with the two fields. The clipboard text is
// built by the same line functions as the labels, not read back from them. The work of the signal
// handlers goes through guard::run.
const QString Title = QStringLiteral("Précision");
const QString RestartText = QStringLiteral("Recommencer");
const QString CopyText = QStringLiteral("Copier");
// Up to ten kilometres, to the micrometre; the sign for a target left of
// beacon A or behind the baseline.
const QString MillimetrePattern = QStringLiteral("-?[0-9]{0,7}([.,][0-9]{0,3})?");
constexpr int MillimetreFieldWidth = 70;

QLabel *makeLine(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Left to itself, a label guesses whether its text is rich text; the figures must be shown as
    // written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // A click leaves the keyboard with the main window.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TPrecisionPanel::TPrecisionPanel(TPrecisionRun &run, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_run(run)
{
    setObjectName(QStringLiteral("PrecisionPanel"));
    setWindowTitle(Title);
    setAttribute(Qt::WA_ShowWithoutActivating);

    lblCount = makeLine(this, "lblCount");
    lblMean = makeLine(this, "lblMean");
    lblSd = makeLine(this, "lblSd");
    lblEllipse = makeLine(this, "lblEllipse");
    lblAngles = makeLine(this, "lblAngles");
    edTrueX = makeMillimetreField("edTrueX");
    edTrueY = makeMillimetreField("edTrueY");
    lblBias = makeLine(this, "lblBias");
    btnRestart = makeButton(this, "btnRestart", RestartText);
    btnCopy = makeButton(this, "btnCopy", CopyText);

    auto *truePosition = new QHBoxLayout;
    truePosition->addWidget(new QLabel(QStringLiteral("Position réelle : x"), this));
    truePosition->addWidget(edTrueX);
    truePosition->addWidget(new QLabel(QStringLiteral("mm, y"), this));
    truePosition->addWidget(edTrueY);
    truePosition->addWidget(new QLabel(QStringLiteral("mm"), this));
    truePosition->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRestart);
    buttons->addWidget(btnCopy);

    // The layout is installed on the panel itself, and the two rows built above become part of it.
    // The bias line sits under the fields it depends on.
    auto *lines = new QVBoxLayout(this);
    for (QWidget *line : {lblCount, lblMean, lblSd, lblEllipse, lblAngles})
        lines->addWidget(line);
    lines->addLayout(truePosition);
    lines->addWidget(lblBias);
    lines->addLayout(buttons);

    // Restarting forgets the readings; the true position stays, for the next
    // run at the same place.
    connect(btnRestart, &QPushButton::clicked, this,
            [this] { guard::run([this] { m_run.restart(); }); });
    // This is the only way a change of the run reaches the labels, including a restart asked for
    // by the button above. The labels are renewed before changed() goes out, so a listener finds
    // the panel up to date.
    connect(&m_run, &TPrecisionRun::changed, this, [this] {
        guard::run([this] {
            refresh();
            emit changed();
        });
    });
    connect(btnCopy, &QPushButton::clicked, this,
            [this] { guard::run([this] { QGuiApplication::clipboard()->setText(panelText()); }); });
    // Either field triggers the same work, because clearing just one of them is enough to take the
    // bias away.
    for (QLineEdit *field : {edTrueX, edTrueY}) {
        connect(field, &QLineEdit::textChanged, this, [this] {
            guard::run([this] {
                refresh();
                emit changed();
            });
        });
    }
    // Comes last because refresh() uses the labels and, through bias(), both fields: they must all
    // exist by now.
    refresh();
}

QLineEdit *TPrecisionPanel::makeMillimetreField(const char *name)
{
    auto *field = new QLineEdit(this);
    field->setObjectName(QString::fromLatin1(name));
    // The pattern lets through an empty text or a lone "-", so a text it accepts is not yet a
    // number; millimetresFromText() settles that. "1234,5" fits, while a fourth decimal cannot be
    // typed. The field owns the validator.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(MillimetrePattern), field));
    field->setFixedWidth(MillimetreFieldWidth);
    // Not by Tab from elsewhere, only where the operator clicks.
    field->setFocusPolicy(Qt::ClickFocus);
    return field;
}

// Read from the fields at each call. A half-typed position counts as none: with x at "12,5" and y
// empty the result is nullopt, not a point with y at zero.
std::optional<QPointF> TPrecisionPanel::truePositionMm() const
{
    const std::optional<double> x = millimetresFromText(edTrueX->text());
    const std::optional<double> y = millimetresFromText(edTrueY->text());
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

// Worked out from the run's individual readings at each call, so it follows both new readings and
// edits without anything to invalidate.
std::optional<BiasRms> TPrecisionPanel::bias() const
{
    const std::optional<QPointF> truePoint = truePositionMm();
    if (!truePoint)
        return std::nullopt;
    return biasAndRms(m_run.readings(), *truePoint);
}

// The figures come first, then the true position, which the window shows only as its two fields,
// then the bias. Without a complete true position the last two lines are left out.
QString TPrecisionPanel::panelText() const
{
    QStringList lines = precisionLines(m_run.summary());
    if (const std::optional<QPointF> truePoint = truePositionMm())
        lines << truePositionLine(*truePoint);
    if (const std::optional<BiasRms> off = bias())
        lines << biasLine(*off);
    return lines.join(QLatin1Char('\n'));
}

void TPrecisionPanel::refresh()
{
    const QStringList lines = precisionLines(m_run.summary());
    // The order here ties each line to its label, so precisionLines() must give no more than these
    // five, in the same order.
    QLabel *const labels[] = {lblCount, lblMean, lblSd, lblEllipse, lblAngles};
    for (int i = 0; i < lines.size(); ++i)
        labels[i]->setText(lines[i]);
    const std::optional<BiasRms> off = bias();
    lblBias->setText(off ? biasLine(*off) : QString());
    // Hidden rather than just blank, so that the layout keeps no room for it.
    lblBias->setVisible(off.has_value());
}

// The base class deals with the event before closed() tells the listeners.
void TPrecisionPanel::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    guard::run([this] { emit closed(); });
}
