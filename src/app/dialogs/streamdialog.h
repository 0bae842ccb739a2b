// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

class QLineEdit;
class QSpinBox;

// Asks where the live stream of positions goes: a host (an address, a
// broadcast or multicast one too, or a name) and a port. Opened, not run,
// and deleted once closed; `chosen` follows an accepted answer.
class TStreamDialog : public QDialog
{
    Q_OBJECT

public:
    TStreamDialog(QWidget &window, const QString &host, quint16 port);

Q_SIGNALS:
    void chosen(const QString &host, quint16 port);

private:
    QLineEdit *m_host;
    QSpinBox *m_port;
};
