// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

// The colour of a pane's flat frame: the system's shadow colour.
QColor flatFrameColor(const QPalette &palette);

// The message pane: navy text inside a flat frame of the shadow colour.
class TRzStatusPane : public QLabel
{
    Q_OBJECT

public:
    explicit TRzStatusPane(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The bar along the bottom: the operator's message pane, the version pane
// ("Version" then the program's file version) and an empty pane holding the
// size grip.
class TRzStatusBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int BarHeight = 19;

    explicit TRzStatusBar(const QString &versionText, QWidget *parent = nullptr);

    QLabel *StatusPane() const { return m_statusPane; }
    QWidget *VersionPane() const { return m_versionPane; }

private:
    QLabel *m_statusPane;
    QWidget *m_versionPane;
};
