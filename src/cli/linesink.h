// SPDX-License-Identifier: MIT
#pragma once

#include "base/errors.h"
#include "base/filewriter.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Standard output was closed at its other end (the reader of a pipe has
// gone): the run ends quietly, with nobody left to tell.
class EOutputGone : public EAppError
{
public:
    EOutputGone();
};

// Where the run's lines go: standard output, or a file that it replaces.
// Each line is handed to the system as it is written, so a reader following
// the output sees every reading as it ends.
class TLineSink
{
public:
    // Empty: standard output. Raises EAppError naming the file.
    explicit TLineSink(const QString &path);
    ~TLineSink();

    // Raises EAppError, or EOutputGone.
    void write(const QByteArray &bytes);
    // Raises what the system kept back of a write until now.
    void close();

private:
    QString m_path;
    std::unique_ptr<TFileWriter> m_file;
};
