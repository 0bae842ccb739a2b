// SPDX-License-Identifier: MIT
#pragma once

namespace beacons {

// The orvela-beacons program: creates the application, prints the two
// devices ("A /dev/pts/5", "B /dev/pts/6"), answers on them until SIGINT or
// SIGTERM and returns 0; returns 2 on a bad option or a failed set-up.
//
//   --config DIR        point lines 7 and 8 at the beacons in DIR/QV/Orvela.conf
//   --path fixed|loop   target path (default loop)
//   --target X,Y        fixed target in field units (default 0.5,0.5)
//   --delay MS          reply delay (default 20)
//   --fault NAME        none, no-answer, no-end, extra-angles, after-end,
//                       burst, late, close, or random (see FaultSchedule);
//                       random prints "seed N" after the devices, then
//                       "fault A 12 no-end" for each fault shown and the
//                       device line again when a closed line comes back
//   --seed N            seed of --fault random (default: from the clock)
//   --fault-on A|B|AB   which beacons show the fault (default AB)
//   --burst N           bytes in a burst (default 16)
int runBeaconProgram(int argc, char **argv);

} // namespace beacons
