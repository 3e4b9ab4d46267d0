#pragma once
// Start-up writes to some 10 MB of fresh memory before its first frame (the
// window's backing store, the fonts' tables, the widgets). In a virtual
// machine the first write to a page costs far more than the page: the guest
// kernel maps it (a fault), and the host then maps it for this process on its
// first use (a second fault, which mapping ahead does not save). Start-up has
// the kernel map that much heap in one call, before anything else allocates,
// hands it to malloc for what follows, and has a thread of its own touch each
// page of it once, so the host's share is paid beside the window instead of
// by the thread that builds it.
#include <cstddef>
#include <thread>

namespace heapprefault {

// Whether run() maps heap ahead in this build: Linux with glibc's own malloc
// (a sanitizer's allocator has heaps of its own).
bool supported();

// Linux with glibc: keeps blocks below `bytes` on the heap and maps that much
// heap at once; the returned thread then touches it (joined when the object
// goes). Elsewhere, and on kernels that refuse the advice (before 5.14),
// nothing, and an empty thread.
std::jthread run(std::size_t bytes = std::size_t(12) << 20);

} // namespace heapprefault
