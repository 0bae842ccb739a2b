// TEMPORARY until the console lands
#include "console/qvConsole.h"
// Backs the console with a plain read-only text edit: both ways of adding text append it straight
// to the document, the settings keep fixed values, and the list of lines is the document's text
// split at line feeds.
TqvConsole::TqvConsole(QWidget *o) : QPlainTextEdit(o) { setReadOnly(true); }
TqvConsole::~TqvConsole() = default;
void TqvConsole::AddLine(const QString &t, bool) { appendPlainText(t); }
void TqvConsole::AddLineFmt(const QString &f, const QVariantList &, bool) { appendPlainText(f); }
int TqvConsole::MaxLines() const { return 1000; }
void TqvConsole::setMaxLines(int) {}
TPrefixType TqvConsole::Prefix() const { return ptNone; }
void TqvConsole::setPrefix(TPrefixType) {}
QString TqvConsole::RecordToFile() const { return {}; }
void TqvConsole::setRecordToFile(const QString &) {}
bool TqvConsole::Recording() const { return false; }
void TqvConsole::setRecording(bool) {}
QStringList TqvConsole::lines() const { return toPlainText().split(QLatin1Char('\n')); }
