// SPDX-License-Identifier: MIT
#pragma once

// Kind of prefix put in front of each console line.
enum TPrefixType { ptNone = 0, ptTime = 1, ptDateTime = 2 };
