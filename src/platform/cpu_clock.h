#pragma once
// The processor time the calling thread has used: what bounds a batch run's time,
// whatever else the machine is busy with.

#include <cstdint>

namespace tivelka {

// Microseconds of processor time the calling thread has used, from an arbitrary
// start; where the system keeps no such clock, a steady clock's.
uint64_t threadCpuMicroseconds();

}  // namespace tivelka
