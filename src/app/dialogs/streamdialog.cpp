// SPDX-License-Identifier: MIT
#include "app/dialogs/streamdialog.h"

#include "base/guard.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {
// A small form that asks for a host and a port and opens itself at the end of its constructor. It
// deletes itself on closing, so it must be created with new. OK leads through accept() to chosen()
// with both values, while Cancel closes it without that signal. The caller connects to chosen()
// after construction, which is in time because open() returns without waiting for the answer.
const QString HostLabel = QStringLiteral("Adresse :");
const QString PortLabel = QStringLiteral("Port UDP :");
const QString Explanation = QStringLiteral(
    "Chaque lecture part en un datagramme UDP : un objet JSON par ligne. L'adresse peut être "
    "celle d'une machine, de diffusion (broadcast) ou de groupe (multicast).");
} // namespace

TStreamDialog::TStreamDialog(QWidget &window, const QString &host, quint16 port)
    : QDialog(&window), m_host(new QLineEdit(host, this)), m_port(new QSpinBox(this))
{
    setObjectName(QStringLiteral("StreamDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf16(guard::ApplicationTitle));
    m_host->setObjectName(QStringLiteral("StreamHostEdit"));
    m_port->setObjectName(QStringLiteral("StreamPortBox"));
    // The range must come before the value: a spin box starts with 0 to 99, so a port of 5000 set
    // first would be cut to 99. A port of 0 becomes 1.
    m_port->setRange(1, 65535);
    m_port->setValue(port);
    auto *layout = new QFormLayout(this);
    auto *explanation = new QLabel(Explanation, this);
    explanation->setWordWrap(true);
    layout->addRow(explanation);
    layout->addRow(HostLabel, m_host);
    layout->addRow(PortLabel, m_port);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Diffuser"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Spaces around a pasted address are dropped. The cast loses nothing, since the box stops at
    // 65535.
    connect(this, &QDialog::accepted, this,
            [this] { Q_EMIT chosen(m_host->text().trimmed(), quint16(m_port->value())); });
    open();
}
