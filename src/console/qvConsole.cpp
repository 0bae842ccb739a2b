// SPDX-License-Identifier: MIT
#include "console/qvConsole.h"

#include "base/errors.h"
#include "base/guard.h"
#include "console/qvFormat.h"
#include "console/qvLinePrefix.h"
#include "console/qvWindows1252.h"

#include <QDateTime>
#include <QLocale>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <QTextDocument>
#include <algorithm>

#include <utility>

namespace {

const QString ConsoleFontFamily = QStringLiteral("Liberation Mono");
const QByteArray LineEnd = QByteArrayLiteral("\r\n");

// Marks a block that holds a line. An empty document still has one block, so
// the mark tells "one empty line" from "no line at all".
constexpr int LineBlockState = 1;
constexpr int NoState = -1;

// Suspends redrawing for a scope and restores it on every way out. Given the
// view of the text, not the whole control: taking updates back draws the
// widget again whole, and the frame and scroll bars have not changed.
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

TqvConsole::TqvConsole(QWidget *owner) : QPlainTextEdit(owner), m_flushTimer(new QTimer(this))
{
    // About one frame: the lines of a burst, such as one reading's, reach
    // the view together and are drawn once.
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(DefaultBatchDelayMs);
    connect(m_flushTimer, &QTimer::timeout, this,
            [this] { guard::run([this] { flushPending(); }); });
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

// m_file closes the recording file; a failure then only reaches the warning log.
TqvConsole::~TqvConsole() = default;

void TqvConsole::AddLine(const QString &text, bool noPrefix)
{
    const QString prefix =
        noPrefix ? QString() : linePrefix(m_prefix, QDateTime::currentDateTime(), QLocale());
    const QString line = prefix + text;
    queueLine(line);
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
    flushPending();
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
        m_file.open(m_recordToFile, FileWriteMode::Truncate);
        m_openedPath = m_recordToFile;
    }
    m_recording = recording;
}

QStringList TqvConsole::lines() const
{
    // Reading brings the queued lines in first; the console looks the same
    // to a reader either way, so this stays a const read.
    const_cast<TqvConsole *>(this)->flushPending();
    QStringList result;
    const int count = documentLineCount();
    result.reserve(count);
    QTextBlock block = document()->firstBlock();
    for (int i = 0; i < count; ++i, block = block.next())
        result.append(block.text());
    return result;
}

void TqvConsole::Clear()
{
    m_pending.clear();
    keepNewestLines(0);
}

void TqvConsole::clear()
{
    Clear();
}

void TqvConsole::setPlainText(const QString &text)
{
    m_pending.clear();
    if (text.isEmpty()) {
        keepNewestLines(0);
        return;
    }
    const TRedrawSuspension suspension(viewport());
    QPlainTextEdit::setPlainText(text);
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        block.setUserState(LineBlockState);
    keepNewestLines(m_maxLines);
}

void TqvConsole::queueLine(const QString &line)
{
    if (m_maxLines == 0)
        return; // it would be dropped at once
    m_pending.append(line);
    // Lines that a full batch pushes out never reach the document.
    if (m_pending.size() > m_maxLines)
        m_pending.removeFirst();
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

void TqvConsole::setBatchDelayMs(int ms)
{
    m_flushTimer->setInterval(std::max(ms, 0));
}

void TqvConsole::flushPending()
{
    m_flushTimer->stop();
    if (m_pending.isEmpty())
        return;
    const QStringList newLines = std::exchange(m_pending, {});
    QScrollBar *bar = verticalScrollBar();
    // A view that shows its last line keeps showing it, as the text control
    // does when it appends.
    const bool followsEnd = isVisible() && bar->value() == bar->maximum();
    {
        const TRedrawSuspension suspension(viewport());
        // One edit: the document tells its layout once, so a full view that
        // gains as many lines as it loses keeps its scroll bar as it was,
        // and the bar is not drawn again.
        QTextCursor batch(document());
        batch.beginEditBlock();
        appendToDocument(newLines);
        keepNewestLines(m_maxLines);
        batch.endEditBlock();
    }
    if (followsEnd)
        bar->setValue(bar->maximum());
}

int TqvConsole::documentLineCount() const
{
    const QTextDocument *doc = document();
    if (doc->blockCount() == 1 && doc->isEmpty() && doc->firstBlock().userState() != LineBlockState)
        return 0;
    return doc->blockCount();
}

void TqvConsole::appendToDocument(const QStringList &newLines)
{
    QTextDocument *doc = document();
    const int linesBefore = documentLineCount();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    // One insertion for the whole batch: the document lays out and resizes
    // once. Every line break becomes a block of its own.
    QString text = newLines.join(QLatin1Char('\n'));
    if (linesBefore > 0)
        text.prepend(QLatin1Char('\n'));
    cursor.insertText(text);
    for (QTextBlock block = linesBefore > 0 ? doc->findBlockByNumber(linesBefore)
                                            : doc->firstBlock();
         block.isValid(); block = block.next())
        block.setUserState(LineBlockState);
}

void TqvConsole::keepNewestLines(int keep)
{
    const int count = documentLineCount();
    if (count <= keep)
        return;
    const TRedrawSuspension suspension(viewport());
    QTextDocument *doc = document();
    QTextCursor cursor(doc);
    if (keep == 0) {
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        doc->firstBlock().setUserState(NoState);
        return;
    }
    // One removal from the top to the first line kept: the document edits
    // its block list once, however many lines go. Inside an edit block the
    // cursor skips laying out the new first line to find its own x.
    cursor.beginEditBlock();
    cursor.setPosition(doc->findBlockByNumber(count - keep).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
}
