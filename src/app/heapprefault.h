#pragma once
// Start-up writes to some 10 MB of fresh memory before its first frame (the
// window's backing store, the fonts' tables, the widgets). Each page written
// for the first time costs a page fault, and in a virtual machine a fault
// costs far more than the page: start-up has the kernel map that much heap
// in one call instead, before anything else allocates, and hands it to
// malloc for what follows.
#include <cstddef>

namespace heapprefault {

// Whether run() maps heap ahead in this build: Linux with glibc's own malloc
// (a sanitizer's allocator has heaps of its own).
bool supported();

// Linux with glibc: maps `bytes` (at most 32 MB, the largest block glibc
// adapts its thresholds to) of heap at once. Elsewhere, and on kernels that
// refuse the advice (before 5.14), nothing.
void run(std::size_t bytes = std::size_t(12) << 20);

} // namespace heapprefault
