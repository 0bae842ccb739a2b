// SPDX-License-Identifier: MIT
#pragma once

#include "base/filewriter.h"
#include "console/qvPrefixType.h"

#include <QPlainTextEdit>
#include <QTimer>
#include <QVariant>

// A read-only log pane: one line per event, trimmed to MaxLines by dropping
// the oldest, optionally prefixed with the time, optionally copied to a file.
class TqvConsole : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TqvConsole(QWidget *owner = nullptr);
    ~TqvConsole() override;

    // Appends one line; raises EInOutError when the recording file fails
    // (the line is in the view by then).
    void AddLine(const QString &text, bool noPrefix = false);
    // Formats with "%s" (a string) and "%.2x" (an integer, upper-case hex,
    // at least two digits) and appends the result.
    void AddLineFmt(const QString &format, const QVariantList &args, bool noPrefix = false);

    int MaxLines() const;
    void setMaxLines(int maxLines); // a negative count is refused: the old value stays
    TPrefixType Prefix() const;
    void setPrefix(TPrefixType prefix);
    QString RecordToFile() const;
    void setRecordToFile(const QString &path);
    bool Recording() const;
    void setRecording(bool recording); // raises EAppError / EInOutError

    // The lines in view, oldest first.
    QStringList lines() const;
    // Brings the lines queued so far into the view now, to be drawn with
    // whatever else changes in this pass of the event loop.
    void flush() { flushPending(); }
    // How long queued lines wait for more before they are drawn: about a
    // frame by default; longer where their owner flushes them sooner.
    static constexpr int DefaultBatchDelayMs = 16;
    void setBatchDelayMs(int ms);
    // Empties the view; the recording file, if any, keeps every line.
    void Clear();
    // The file that recording writes into, once a switch-on has opened it;
    // empty before. It stays the same for the console's whole life.
    QString recordingFilePath() const { return m_openedPath; }

    // The text control's own clear() and setPlainText() would let queued
    // lines come back and skip the line count; these hide them.
public slots:
    // Same as Clear().
    void clear();
    // Replaces the lines in view with those of `text`, one per line break,
    // keeping the newest MaxLines; an empty text leaves no line. Queued lines
    // are dropped, and nothing reaches the recording file.
    void setPlainText(const QString &text);

private:
    // Lines reach the document in batches: AddLine queues them, and a frame
    // later, or at flush() or the next reader, they all move at once. Each
    // line put into the document alone costs a layout, a scroll-bar pass
    // and a drawing of the view.
    void queueLine(const QString &line);
    void flushPending();
    int documentLineCount() const;
    void appendToDocument(const QStringList &newLines);
    // Drops the oldest lines until at most `keep` remain.
    void keepNewestLines(int keep);

    int m_maxLines = 1000;
    TPrefixType m_prefix = ptTime;
    QString m_recordToFile;
    bool m_recording = false;
    // The newest lines not yet in the document, at most MaxLines of them.
    QStringList m_pending;
    QTimer *m_flushTimer;
    // Opened by the first switch-on and kept to the end: later switch-ons
    // resume it whatever RecordToFile says by then.
    TFileWriter m_file;
    QString m_openedPath;
};
