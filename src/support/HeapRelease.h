#pragma once

#include <malloc.h>

// Hands the memory that freed objects leave in the C library's free lists
// (every thread's) back to the system, so that it leaves the resident figure.
// Costs a walk of the heap: for after a big release, not for every free.
namespace HeapRelease {

inline void now() {
    malloc_trim(0);
}

} // namespace HeapRelease
