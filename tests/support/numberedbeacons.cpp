// SPDX-License-Identifier: MIT
#include "support/numberedbeacons.h"

#include "ptypair.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr quint8 EndMarker = 0xFF;
constexpr int PollMs = 2;

struct Reply
{
    Clock::time_point due;
    std::string bytes;
};

// One beacon's side: its requests, its schedule of faults, its replies due.
class Beacon
{
public:
    Beacon(int masterFd, quint64 seed) : m_fd(masterFd), m_random(seed) {}

    int fd() const { return m_fd; }
    int requests() const { return m_requests; }

    void take(const char *bytes, ssize_t count)
    {
        for (ssize_t i = 0; i < count; ++i)
            if (bytes[i] == '?')
                plan(Clock::now());
    }

    // Writes every reply whose time has come, whatever the order of their
    // requests.
    void sendDue(Clock::time_point now)
    {
        for (auto reply = m_due.begin(); reply != m_due.end();) {
            if (reply->due > now) {
                ++reply;
                continue;
            }
            // A pty master takes a few bytes at once.
            [[maybe_unused]] const ssize_t written =
                ::write(m_fd, reply->bytes.data(), reply->bytes.size());
            reply = m_due.erase(reply);
        }
    }

private:
    void plan(Clock::time_point now)
    {
        const int request = ++m_requests;
        const std::string angle(1, char(NumberedBeacons::numberedAngle(request)));
        const std::string whole = angle + char(EndMarker);
        std::uniform_real_distribution<double> draw(0.0, 1.0);
        const double fate = draw(m_random);
        std::uniform_int_distribution<int> sound(4, 16);
        std::uniform_int_distribution<int> late(80, 120);
        if (fate < 0.9)
            m_due.push_back({now + milliseconds(sound(m_random)), whole});
        else if (fate < 0.9 + 0.1 / 3)
            return; // silent
        else if (fate < 0.9 + 0.2 / 3)
            m_due.push_back({now + milliseconds(sound(m_random)), angle});
        else
            m_due.push_back({now + milliseconds(late(m_random)), whole});
    }

    int m_fd;
    std::mt19937_64 m_random;
    int m_requests = 0;
    std::vector<Reply> m_due;
};
} // namespace

NumberedBeacons::NumberedBeacons(quint64 seed)
    : m_a(std::make_unique<beacons::PtyPair>()), m_b(std::make_unique<beacons::PtyPair>())
{
    m_thread = std::thread([this, seed] { run(seed); });
}

NumberedBeacons::~NumberedBeacons()
{
    m_stop = true;
    m_thread.join();
}

QString NumberedBeacons::devicePathA() const
{
    return m_a->slavePath();
}

QString NumberedBeacons::devicePathB() const
{
    return m_b->slavePath();
}

void NumberedBeacons::run(quint64 seed)
{
    std::array<Beacon, 2> sides = {Beacon(m_a->masterFd(), seed * 2 + 1),
                                   Beacon(m_b->masterFd(), seed * 2 + 2)};
    while (!m_stop) {
        std::array<pollfd, 2> watched = {pollfd{sides[0].fd(), POLLIN, 0},
                                         pollfd{sides[1].fd(), POLLIN, 0}};
        const int ready = ::poll(watched.data(), watched.size(), PollMs);
        if (ready < 0 && errno != EINTR)
            return;
        for (std::size_t side = 0; side < sides.size(); ++side) {
            if (!(watched[side].revents & POLLIN))
                continue;
            char bytes[256];
            const ssize_t count = ::read(sides[side].fd(), bytes, sizeof bytes);
            if (count > 0)
                sides[side].take(bytes, count);
        }
        const Clock::time_point now = Clock::now();
        for (Beacon &beacon : sides)
            beacon.sendDue(now);
        m_requestsA = sides[0].requests();
    }
}
