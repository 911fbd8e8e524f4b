#pragma once

#include "host/HostRegistry.h"

#include <span>

namespace tolvik {

// The hosts of this build, the parallel port first: the one list that the
// command line's --host, its boards command and the window's Options offer.
// A host joins it with one entry in Hosts.cpp.
std::span<const THostEntry* const> BuiltInHosts();

// The parallel port's entry.
const THostEntry& LptHost();
// The FTDI host's entry, in a build that carries it (TOLVIK_HAS_FTDI).
const THostEntry& FtdiHostEntry();

} // namespace tolvik
