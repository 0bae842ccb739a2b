#pragma once

#include <QWidget>

class QLabel;

// The bar along the bottom: the operator's message pane, the version pane
// ("Version" then the program's file version) and an empty pane holding the
// size grip.
class TRzStatusBar : public QWidget
{
    Q_OBJECT

public:
    explicit TRzStatusBar(const QString &versionText, QWidget *parent = nullptr);

    QLabel *StatusPane() const { return m_statusPane; }
    QWidget *VersionPane() const { return m_versionPane; }

private:
    QLabel *m_statusPane;
    QWidget *m_versionPane;
};
