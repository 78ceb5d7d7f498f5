#pragma once
// After a large scene load: the program's code back into the caches.
//
// A load that makes tens of thousands of objects reads and writes far more memory than the caches
// hold, and what it leaves there is its own data. The first frames after it then fetch the code of
// everything a frame runs (the loop, each subsystem, the behaviours, physics) from memory, a few
// microseconds more than a settled frame, on top of meeting the level for the first time. Reading
// every executable page of the process once (a few megabytes, about a tenth of a millisecond) puts
// that code in the outer caches first; what a subsystem reads for its own first frames it reads
// after this (the physics world does, with the same signal), so it stays nearest.

namespace engine::detail {

/// Loads that took at least this long (seconds) are followed by ReadProgramCode.
inline constexpr double kLargeLoadSeconds = 0.004;

/// Reads one byte of every cache line of every executable segment of the process (the program and
/// the shared objects it has loaded). Changes nothing.
void ReadProgramCode();

}  // namespace engine::detail
