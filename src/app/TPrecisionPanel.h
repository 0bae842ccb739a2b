// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/precision.h"
#include "positioning/precisionrun.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

// The "Précision" tool window, a view of a run of readings: its figures and,
// once the operator has typed where the target really stands, how far off
// they are. It stands beside the main window without
// taking the focus from it, so the keys keep driving the readings; only the
// two true-position fields take the focus, when clicked into.
class TPrecisionPanel : public QWidget
{
    Q_OBJECT

public:
    TPrecisionPanel(TPrecisionRun &run, QWidget *parent);

    const std::vector<PrecisionReading> &readings() const { return m_run.readings(); }
    const PrecisionSummary &summary() const { return m_run.summary(); }
    // Set when both fields hold a number.
    std::optional<QPointF> truePositionMm() const;
    // Every line of the panel, as "Copier" puts it on the clipboard.
    QString panelText() const;

Q_SIGNALS:
    // After every change of the run and every true-position edit.
    void changed();
    // The operator closed the window.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *makeMillimetreField(const char *name);
    void refresh();
    std::optional<BiasRms> bias() const;

    TPrecisionRun &m_run;

    QLabel *lblCount = nullptr;
    QLabel *lblMean = nullptr;
    QLabel *lblSd = nullptr;
    QLabel *lblEllipse = nullptr;
    QLabel *lblAngles = nullptr;
    QLineEdit *edTrueX = nullptr;
    QLineEdit *edTrueY = nullptr;
    QLabel *lblBias = nullptr;
    QPushButton *btnRestart = nullptr;
    QPushButton *btnCopy = nullptr;
};
