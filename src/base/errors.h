// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Every failure of the tool is one of these: an exception that carries the
// text the operator will read. Handlers never let one cross the event loop;
// see guard.h.
class EAppError : public std::exception
{
public:
    explicit EAppError(QString message);

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Raised by the serial line when an operation on it fails.
class ESerialError : public EAppError
{
public:
    using EAppError::EAppError;
};

// Raised by the settings store when a value cannot be read or written.
class EStoreError : public EAppError
{
public:
    using EAppError::EAppError;
};

// Raised by the file writer and those who use it; carries the run-time's I/O code.
class EInOutError : public EAppError
{
public:
    EInOutError(int code, QString message) : EAppError(std::move(message)), m_code(code) {}
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

// Raised when the triangulation's arithmetic faults (invalid operation,
// division by zero, overflow).
class EFloatError : public EAppError
{
public:
    using EAppError::EAppError;
};
