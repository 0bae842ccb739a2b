// SPDX-License-Identifier: MIT
#pragma once

#include "positioning/precision.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

// The "Précision" tool window: the figures of the readings gathered since
// the last restart and, once the operator has typed where the target really
// stands, how far off they are. It stands beside the main window without
// taking the focus from it, so the keys keep driving the readings; only the
// two true-position fields take the focus, when clicked into.
class TPrecisionPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TPrecisionPanel(QWidget *parent);

    void addReading(const PrecisionReading &reading);
    // Forgets the readings; the true position stays, for the next run at the
    // same place.
    void restart();
    // The distance between the beacons changed: every position of the run
    // scales with it, the angles stay.
    void rescale(double factor);

    const std::vector<PrecisionReading> &readings() const { return m_readings; }
    const PrecisionSummary &summary() const { return m_summary; }
    // Set when both fields hold a number.
    std::optional<QPointF> truePositionMm() const;
    // Every line of the panel, as "Copier" puts it on the clipboard.
    QString panelText() const;

Q_SIGNALS:
    // After every reading added, restart and true-position edit.
    void changed();
    // The operator closed the window.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *makeMillimetreField(const char *name);
    void refresh();
    std::optional<BiasRms> bias() const;

    std::vector<PrecisionReading> m_readings;
    PrecisionSummary m_summary;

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
