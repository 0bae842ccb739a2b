// SPDX-License-Identifier: MIT
#include "commands/rules.h"

// Decides which of six commands are available, each from the flags of one state passed in.
// evaluateRules() asks every rule and gathers the answers; nothing is kept between calls, so equal
// states give equal results.
bool actInitBeaconRule(const TCommandState &s)
{
    return s.linkActive;
}

bool actStartSweapingRule(const TCommandState &s)
{
    // With the link active and the beacons initialised, this is true until sweeping is set, when
    // actStopSweapingRule() becomes true instead.
    return s.linkActive && s.beaconsInitialised && !s.sweeping;
}

bool actStopSweapingRule(const TCommandState &s)
{
    return s.linkActive && s.sweeping;
}

bool actReadSingleRule(const TCommandState &s)
{
    return s.linkActive && s.sweeping && !s.autoRead;
}

bool actReadAutoStartRule(const TCommandState &s)
{
    return s.linkActive && s.sweeping && !s.autoRead;
}

// Automatic reading can always be stopped, with the link open or not.
bool actReadAutoStopRule(const TCommandState &s)
{
    return s.autoRead;
}

TCommandRules evaluateRules(const TCommandState &s)
{
    TCommandRules r;
    r.initBeacons = actInitBeaconRule(s);
    r.startSweaping = actStartSweapingRule(s);
    r.stopSweaping = actStopSweapingRule(s);
    r.readSingle = actReadSingleRule(s);
    r.readAutoStart = actReadAutoStartRule(s);
    r.readAutoStop = actReadAutoStopRule(s);
    return r;
}
