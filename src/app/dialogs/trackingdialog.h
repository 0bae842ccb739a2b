// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

class QDoubleSpinBox;

// Asks for the tracker's agility and each beacon's lag. Opened, not run: a
// reading in progress goes on pumping the one event loop while it is on
// screen. It deletes itself once closed; `chosen` follows an accepted answer.
class TTrackingDialog : public QDialog
{
    Q_OBJECT

public:
    TTrackingDialog(QWidget &window, double agility, double lagMsA, double lagMsB);

Q_SIGNALS:
    void chosen(double agility, double lagMsA, double lagMsB);

private:
    QDoubleSpinBox *m_agility;
    QDoubleSpinBox *m_lagA;
    QDoubleSpinBox *m_lagB;
};
