// SPDX-License-Identifier: MIT
#pragma once

namespace beacons {

// The orvela-beacons program: creates the application, prints the two
// devices ("A /dev/pts/5", "B /dev/pts/6"), answers on them until SIGINT or
// SIGTERM and returns 0; returns 2 on a bad option, a failed set-up or a
// truth file that cannot be written.
//
//   --config DIR        point lines 7 and 8 at the beacons in DIR/QV/Orvela.conf
//   --path PATH         target path: fixed, loop (default), or on the table in
//                       mm, timed from the program's start: circle:CX,CY,R,
//                       line:X1,Y1,X2,Y2 or jump:X1,Y1,X2,Y2,N (see MovingPath)
//   --speed M/S         speed along a circle or line (default 1.0)
//   --target X,Y        fixed target in field units (default 0.5,0.5)
//   --target-mm X,Y     fixed target on the table in millimetres (implies fixed)
//   --beacon-a X,Y      beacon A's rotation centre in mm (default 0,0)
//   --beacon-b X,Y      beacon B's rotation centre in mm (default 3000,0)
//   --offset-a STEPS    steps A reads more than the true bearing (default 0)
//   --offset-b STEPS    the same for B
//                       With any of these five the beacons stand on the table
//                       (see TableLayout) and a target or loop in field units
//                       is laid on it by TableLayout::onTable.
//   --delay MS          reply delay (default 20)
//   --delay-b MS        beacon B's reply delay (default that of --delay)
//   --lag-a MS          A's angle is that of the target this long before the
//                       reply is sent (default 0, fractions allowed)
//   --lag-b MS          the same for B
//   --fault NAME        none, no-answer, no-end, extra-angles, after-end,
//                       burst, late, close, or random (see FaultSchedule);
//                       random prints "fault A 12 no-end" for each fault shown and the
//                       device line again when a closed line comes back
//   --noise STEPS       each reply's angle moves by a whole number of steps,
//                       uniform in -STEPS..STEPS, held to 0..254 (default 0)
//   --angle-noise-deg SD  normal scatter of each bearing before the rounding
//   --outliers P        that fraction of the angles replaced by random angle bytes
//   --seed N            seed of --fault random, --noise, --angle-noise-deg and
//                       --outliers (default: from the clock); with any of them,
//                       "seed N" is printed after the devices
//   --fault-on A|B|AB   which beacons show the fault (default AB)
//   --burst N           bytes in a burst (default 16)
//   --truth FILE        the target's true position every 10 ms (see TruthFile)
//
// When standard input is not a terminal, each line of it is a command (see
// parseTargetCommand), taken while the beacons keep their devices:
//   target X,Y          the target stands at X,Y in field units, as --target
//   target-mm X,Y       the same on the table in millimetres, as --target-mm
// Either ends the loop or the path. Once applied, the command is printed back on a line
// of its own, "target-mm 500,500", for a script to wait on; a line that is no
// command is reported on stderr and changes nothing. The end of the input
// ends nothing.
int runBeaconProgram(int argc, char **argv);

} // namespace beacons
