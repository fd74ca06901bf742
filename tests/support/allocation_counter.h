// Counts heap allocations made by the calling thread while counting is on. Its definition
// (allocation_counter.cpp) replaces the C allocator, so link it into a test binary of its own.
// Under AddressSanitizer, whose allocator must stay in place, it counts through the sanitizer's
// allocation hooks instead; operator new ends in the same allocator either way.
#pragma once

namespace allocation_counter {

void Start();  // resets the count and starts counting on this thread
long Stop();   // stops counting; returns what was counted since Start
bool Counting();
long Count();

}  // namespace allocation_counter
