// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

// What the tool sends to the beacons, what they answer, how the traffic reads
// in the console, and the timings around it.
namespace protocol {

// Commands, sent as raw bytes with no terminator.
inline constexpr char InitText[] = "UUUUU";
inline constexpr char StartSweepA[] = ">";
inline constexpr char StartSweepB[] = "<";
inline constexpr char StopSweep[] = "!";
inline constexpr char PositionRequest[] = "?";

// Reply to a position request: angle bytes 0..254, then the end marker.
inline constexpr quint8 EndMarker = 0xFF;
// An angle byte counts steps of 1/800 of a turn (200 steps = 90 degrees).
inline constexpr int AngleStepsPerTurn = 800;

// Console lines of the traffic: the beacon letter and the command text, or
// one received byte in upper-case hexadecimal.
inline constexpr char TxFormat[] = "[Tx%s] %s";
inline constexpr char RxAFormat[] = "[RxA] %.2x";
inline constexpr char RxBFormat[] = "[RxB] %.2x";
inline constexpr char TimeoutLine[] = "*** timeout***";

// Automatic reading asks for a position every 2000 ms; a reading gives up on
// the replies two seconds after its requests.
inline constexpr int ReadingPeriodMs = 2000;
inline constexpr int ReadingDeadlineMs = 2000;

// The TX lights are checked on ticks of 55 ms.
inline constexpr int LightTickMs = 55;

} // namespace protocol
