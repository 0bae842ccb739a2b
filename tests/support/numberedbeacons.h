// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <thread>

namespace beacons {
class PtyPair;
}

// Two beacons on pseudo-terminals whose every reply says which request it
// answers: the angle byte of the n-th "?" is numberedAngle(n), the same at A
// and at B. Most replies come 4 to 16 ms after their request; a tenth of
// them, drawn from a seeded sequence of each beacon's own, is silent, lacks
// its end marker, or comes 80 to 120 ms late, after replies to later
// requests. Every other byte is taken and ignored.
class NumberedBeacons
{
public:
    explicit NumberedBeacons(quint64 seed); // throws std::runtime_error without a pty
    ~NumberedBeacons();
    NumberedBeacons(const NumberedBeacons &) = delete;
    NumberedBeacons &operator=(const NumberedBeacons &) = delete;

    QString devicePathA() const;
    QString devicePathB() const;
    // Requests taken so far by beacon A.
    int requestsA() const { return m_requestsA.load(); }

    // Never 0, so that two replies never place the target at 0/0, and the
    // same for a request at both beacons.
    static quint8 numberedAngle(int request) { return quint8(1 + request % 127); }

private:
    void run(quint64 seed);

    std::unique_ptr<beacons::PtyPair> m_a;
    std::unique_ptr<beacons::PtyPair> m_b;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requestsA{0};
    std::thread m_thread;
};
