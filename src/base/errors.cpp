// SPDX-License-Identifier: MIT
#include "base/errors.h"

// Encodes the text once, after m_message is set, so what() needs no conversion.
EAppError::EAppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{}
