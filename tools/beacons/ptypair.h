// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace beacons {

// One pseudo-terminal pair: the master side is the beacon's end of the cable,
// the slave device is what the tool opens as its serial line. The slave stays
// open here as well, so that reading the master never fails for want of a
// reader on the other side; it is in raw mode, so every byte passes as is.
class PtyPair
{
public:
    PtyPair(); // throws std::runtime_error when the system refuses
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }
    bool isOpen() const { return m_master >= 0; }
    // Closes both ends held here: to the tool, the adapter was pulled out.
    void close();
    // A new pair in place of the old one, as an adapter plugged in again: the
    // device usually has another name. Throws std::runtime_error.
    void reopen();

private:
    void open();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};

} // namespace beacons
