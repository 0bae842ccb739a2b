// SPDX-License-Identifier: MIT
#include "app/dialogs/trackingdialog.h"

#include "base/guard.h"
#include "tracking/tracker.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace {
// A form for three tracking settings, the agility and one lag per beacon, each held in a number
// box limited by trackerlimits. Like the boxes, the explanation is laid out in a single column of
// rows, and the dialog opens itself once built. Accepting it emits chosen() with the three values;
// cancelling emits nothing. As it deletes itself on closing, it must be created with new.
const QString AgilityLabel = QStringLiteral("Agilité (m/s²) :");
const QString LagALabel = QStringLiteral("Retard de la balise A (ms) :");
const QString LagBLabel = QStringLiteral("Retard de la balise B (ms) :");
const QString Explanation =
    QStringLiteral("L'agilité dit de combien la vitesse de la cible peut changer en une seconde ; "
                   "le retard de chaque balise, combien de temps avant sa réponse son balayage "
                   "a rencontré la cible.");

// The settings are applied in an order that matters: the box rounds its range and value to its
// decimals, and clamps the value to its range. With the toolkit's default maximum of 99.99, a
// value of 150 set before the range would be lost. With one decimal, 1.26 becomes 1.3.
QDoubleSpinBox *numberBox(QWidget *parent, const QString &name, double minimum, double maximum,
                          int decimals, double value)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    // French decimals whatever the user's locale, like every number shown.
    box->setLocale(QLocale(QLocale::French, QLocale::France));
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    // A step of 0.1 would be rounded away in a box without decimals, so such a box moves by whole
    // units.
    box->setSingleStep(decimals == 0 ? 1.0 : 0.1);
    box->setValue(value);
    return box;
}
} // namespace

// The boxes can take this dialog as parent in the initialiser list because the QDialog base is
// already built. A setting outside its limits opens at the nearest one.
TTrackingDialog::TTrackingDialog(QWidget &window, double agility, double lagMsA, double lagMsB)
    : QDialog(&window),
      m_agility(numberBox(this, QStringLiteral("AgilityBox"), trackerlimits::MinAgility,
                          trackerlimits::MaxAgility, 1, agility)),
      m_lagA(numberBox(this, QStringLiteral("LagABox"), trackerlimits::MinLagMs,
                       trackerlimits::MaxLagMs, 1, lagMsA)),
      m_lagB(numberBox(this, QStringLiteral("LagBBox"), trackerlimits::MinLagMs,
                       trackerlimits::MaxLagMs, 1, lagMsB))
{
    setObjectName(QStringLiteral("TrackingDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf16(guard::ApplicationTitle));
    auto *layout = new QFormLayout(this);
    auto *explanation = new QLabel(Explanation, this);
    explanation->setWordWrap(true);
    layout->addRow(explanation);
    layout->addRow(AgilityLabel, m_agility);
    layout->addRow(LagALabel, m_lagA);
    layout->addRow(LagBLabel, m_lagB);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // All three values are doubles, so the compiler would not notice two of them swapped: agility,
    // then beacon A, then beacon B.
    connect(this, &QDialog::accepted, this,
            [this] { Q_EMIT chosen(m_agility->value(), m_lagA->value(), m_lagB->value()); });
    open();
}
