// SPDX-License-Identifier: MIT
#include "app/fieldmenu/baselinechoice.h"

#include "app/dialogs/integerquestion.h"
#include "app/errorhold.h"
#include "base/errors.h"

#include <QAction>
#include <QInputDialog>

namespace {
// Lets the operator change the distance between the beacons and tells the listeners the old and
// the new value. The action opens a question, its answer goes to set(), and set() stores it and
// emits changed(). Both handlers run under the error hold, so a failure during a reading waits for
// its end.
const QString BaselineText = QStringLiteral("Distance entre les balises…");
const QString BaselinePrompt = QStringLiteral("Distance entre les centres des balises (mm) :");
} // namespace

TBaselineChoice::TBaselineChoice(TRzRegIniFile &store, TErrorHold &errors, QWidget &window,
                                 QObject *parent)
    : QObject(parent), m_setting(store), m_errors(errors), m_window(window),
      m_action(new QAction(BaselineText, this))
{
    m_action->setObjectName(QStringLiteral("actBaseline"));
    connect(m_action, &QAction::triggered, this, [this] { m_errors.run([this] { ask(); }); });
}

int TBaselineChoice::mm()
{
    try {
        return m_setting.mm();
    } catch (const EStoreError &e) {
        // The report does not stop the caller, who still gets a distance; this second read is
        // outside the try, so an error from it would pass through.
        m_errors.report(e.message());
        return m_setting.mm();
    }
}

void TBaselineChoice::ask()
{
    QInputDialog *dialog = askInteger(m_window, QStringLiteral("BaselineDialog"), BaselinePrompt,
                                      baselinemm::Minimum, baselinemm::Maximum, mm());
    connect(dialog, &QInputDialog::intValueSelected, this,
            [this](int chosen) { m_errors.run([&] { set(chosen); }); });
}

void TBaselineChoice::set(int chosen)
{
    // The new distance applies at once; a refused write only loses it for
    // the next start, and raises after everything has followed it.
    const int before = mm();
    // The old distance must be read before this call: going from 3000 to 2500 has to emit
    // changed(3000, 2500).
    try {
        m_setting.setMm(chosen);
    } catch (...) {
        Q_EMIT changed(before, mm());
        throw;
    }
    Q_EMIT changed(before, mm());
}
