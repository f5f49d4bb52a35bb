#pragma once
// How many processors this process may run on: the affinity mask, not the machine's count,
// so a process pinned to two of sixteen processors plans for two.

// At least 1.
unsigned ProcessorsAvailable();
