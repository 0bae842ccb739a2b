#include "console/qvConsole.h"

#include "app/errors.h"
#include "console/qvFormat.h"
#include "console/qvLinePrefix.h"
#include "console/qvWindows1252.h"

#include <QDateTime>
#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

const QString ConsoleFontFamily = QStringLiteral("Liberation Mono");
const QByteArray LineEnd = QByteArrayLiteral("\r\n");

// Marks a block that holds a line. An empty document still has one block, so
// the mark tells "one empty line" from "no line at all".
constexpr int LineBlockState = 1;
constexpr int NoState = -1;

// Suspends redrawing for a scope and restores it on every way out.
class TRedrawSuspension
{
public:
    explicit TRedrawSuspension(QWidget *widget)
        : m_widget(widget), m_wasEnabled(widget->updatesEnabled())
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~TRedrawSuspension() { m_widget->setUpdatesEnabled(m_wasEnabled); }
    TRedrawSuspension(const TRedrawSuspension &) = delete;
    TRedrawSuspension &operator=(const TRedrawSuspension &) = delete;

private:
    QWidget *m_widget;
    bool m_wasEnabled;
};

} // namespace

TqvConsole::TqvConsole(QWidget *owner) : QPlainTextEdit(owner)
{
    QFont consoleFont = font();
    consoleFont.setFamilies({ConsoleFontFamily});
    consoleFont.setStyleHint(QFont::Monospace);
    setFont(consoleFont);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setReadOnly(true);
    // Nobody can undo in a read-only log; kept on, the undo stack would hold
    // every line ever added.
    setUndoRedoEnabled(false);
}

TqvConsole::~TqvConsole() = default; // m_file closes the recording file

void TqvConsole::AddLine(const QString &text, bool noPrefix)
{
    const QString prefix =
        noPrefix ? QString() : linePrefix(m_prefix, QDateTime::currentDateTime(), QLocale());
    const QString line = prefix + text;
    appendToView(line);
    keepNewestLines(m_maxLines);
    if (m_recording)
        m_file.write(toWindows1252(line) + LineEnd);
}

void TqvConsole::AddLineFmt(const QString &format, const QVariantList &args, bool noPrefix)
{
    AddLine(formatText(format, args), noPrefix);
}

int TqvConsole::MaxLines() const
{
    return m_maxLines;
}

void TqvConsole::setMaxLines(int maxLines)
{
    if (maxLines < 0)
        return;
    if (maxLines < m_maxLines)
        keepNewestLines(maxLines);
    m_maxLines = maxLines;
}

TPrefixType TqvConsole::Prefix() const
{
    return m_prefix;
}

void TqvConsole::setPrefix(TPrefixType prefix)
{
    m_prefix = prefix;
}

QString TqvConsole::RecordToFile() const
{
    return m_recordToFile;
}

void TqvConsole::setRecordToFile(const QString &path)
{
    m_recordToFile = path;
}

bool TqvConsole::Recording() const
{
    return m_recording;
}

void TqvConsole::setRecording(bool recording)
{
    if (recording == m_recording)
        return;
    if (recording && !m_file.isOpen()) {
        if (m_recordToFile.isEmpty())
            throw EAppError(QStringLiteral("Console recording file undefined"));
        m_file.create(m_recordToFile);
    }
    m_recording = recording;
}

QStringList TqvConsole::lines() const
{
    QStringList result;
    const int count = lineCount();
    result.reserve(count);
    QTextBlock block = document()->firstBlock();
    for (int i = 0; i < count; ++i, block = block.next())
        result.append(block.text());
    return result;
}

int TqvConsole::lineCount() const
{
    const QTextDocument *doc = document();
    if (doc->blockCount() == 1 && doc->isEmpty() && doc->firstBlock().userState() != LineBlockState)
        return 0;
    return doc->blockCount();
}

void TqvConsole::appendToView(const QString &line)
{
    QTextDocument *doc = document();
    if (doc->isEmpty() && lineCount() == 1) {
        // appendPlainText() would write into the one empty line instead of
        // adding a line after it.
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        cursor.insertText(line);
    } else {
        appendPlainText(line);
    }
    doc->lastBlock().setUserState(LineBlockState);
}

void TqvConsole::keepNewestLines(int keep)
{
    const int count = lineCount();
    if (count <= keep)
        return;
    const TRedrawSuspension suspension(this);
    QTextDocument *doc = document();
    QTextCursor cursor(doc);
    if (keep == 0) {
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        doc->firstBlock().setUserState(NoState);
        return;
    }
    // One removal from the top to the first line kept: the document edits
    // its block list once, however many lines go.
    cursor.setPosition(doc->findBlockByNumber(count - keep).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}
