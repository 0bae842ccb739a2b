// SPDX-License-Identifier: MIT
#pragma once

// What the six commands' rules look at.
struct TCommandState
{
    // With all four flags at their defaults no command is available: five rules need this one, and
    // stopping automatic reading needs autoRead.
    bool linkActive = false;
    bool beaconsInitialised = false;
    bool sweeping = false;
    bool autoRead = false;
};

// Whether each command is available in that state.
struct TCommandRules
{
    bool initBeacons = false;
    bool startSweaping = false;
    bool stopSweaping = false;
    bool readSingle = false;
    bool readAutoStart = false;
    bool readAutoStop = false;

    bool operator==(const TCommandRules &o) const
    {
        // Compares field by field, so a rule added to the struct must be added here too; otherwise
        // two results differing only in it would count as equal.
        return initBeacons == o.initBeacons && startSweaping == o.startSweaping &&
               stopSweaping == o.stopSweaping && readSingle == o.readSingle &&
               readAutoStart == o.readAutoStart && readAutoStop == o.readAutoStop;
    }
};

bool actInitBeaconRule(const TCommandState &s);
bool actStartSweapingRule(const TCommandState &s);
bool actStopSweapingRule(const TCommandState &s);
bool actReadSingleRule(const TCommandState &s);
bool actReadAutoStartRule(const TCommandState &s);
bool actReadAutoStopRule(const TCommandState &s);

TCommandRules evaluateRules(const TCommandState &s);
