// SPDX-License-Identifier: MIT
#pragma once

#include "base/errors.h"

#include <exception>
#include <utility>

// Runs steps that do not depend on one another, each whether the one before
// failed or not, and raises the first failure once all have run: one
// unreadable setting leaves the others in force, and the operator reads of
// it once.
class TFirstFailure
{
public:
    template <typename Step>
    void run(Step &&step)
    {
        try {
            step();
        } catch (const EAppError &) {
            if (!m_failure)
                m_failure = std::current_exception();
        }
    }

    bool failed() const { return bool(m_failure); }
    // Raises the first failure, if any; then holds none.
    void raise()
    {
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
    }

private:
    std::exception_ptr m_failure;
};
