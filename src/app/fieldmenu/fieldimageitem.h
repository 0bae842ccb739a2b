// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QWidget;
class TBaselineChoice;
class TErrorHold;
class TPrecisionView;
class TTableCalibration;

// The field's picture as the field's menu offers it: saved to a PNG or SVG
// file of the operator's choice, or copied to the clipboard, each with a
// caption that tells when it was taken and how the field was measured.
class TFieldImageItem : public QObject
{
    Q_OBJECT

public:
    TFieldImageItem(QWidget &field, TBaselineChoice &baseline, TTableCalibration &calibration,
                    const TPrecisionView &precision, TErrorHold &errors, QWidget &window,
                    QObject *parent = nullptr);

    QAction *saveAction() const { return m_save; }
    QAction *copyAction() const { return m_copy; }

private:
    QString caption();
    void save();
    void copy();

    QWidget &m_field;
    TBaselineChoice &m_baseline;
    TTableCalibration &m_calibration;
    const TPrecisionView &m_precision;
    TErrorHold &m_errors;
    QWidget &m_window;
    QAction *m_save;
    QAction *m_copy;
};
