// SPDX-License-Identifier: MIT
#pragma once

#include "base/guard.h"

#include <QObject>
#include <QStringList>

// Where the extras' errors go. A reading waits for its replies in the event
// loop, and a box there would stop it until OK is clicked; so an error raised
// by an operator's choice while a reading waits (a refused file, a refused
// setting) is held here and shown when the reading is over, one box per
// error, in the order they came. Outside a reading it shows as any handler's.
class TErrorHold : public QObject
{
    Q_OBJECT

public:
    explicit TErrorHold(QObject *parent = nullptr);

    // Set while a reading waits.
    void setHolding(bool holding);
    bool holding() const { return m_holding; }

    // Runs a handler's body like guard::run; while a reading waits, its error
    // is held instead of shown.
    template <typename Body>
    void run(Body &&body) noexcept
    {
        guard::run([&] {
            try {
                body();
            } catch (const EAppError &e) {
                if (!m_holding)
                    throw;
                hold(e.message());
            } catch (const std::exception &e) {
                if (!m_holding)
                    throw;
                hold(QString::fromLocal8Bit(e.what()));
            }
        });
    }

    // An error already caught where it arose: shown once the handler, or the
    // reading, is over.
    void report(const QString &message);

private:
    void hold(const QString &message);
    void showLater();
    void showHeld();

    QStringList m_held;
    bool m_holding = false;
};
