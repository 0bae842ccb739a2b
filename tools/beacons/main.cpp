// SPDX-License-Identifier: MIT
// orvela-beacons: a pair of virtual laser beacons on pseudo-terminals, for
// demonstrating the tool without the hardware.

#include "beaconprogram.h"

int main(int argc, char **argv)
{
    return beacons::runBeaconProgram(argc, argv);
}
