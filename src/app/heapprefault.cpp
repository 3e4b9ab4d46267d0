#include "heapprefault.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMIE_OWN_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LUMIE_OWN_MALLOC 0
#endif
#endif
#ifndef LUMIE_OWN_MALLOC
#define LUMIE_OWN_MALLOC 1
#endif

namespace heapprefault {

bool supported()
{
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    return LUMIE_OWN_MALLOC;
#else
    return false;
#endif
}

std::jthread run(std::size_t bytes)
{
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_POPULATE_WRITE) && LUMIE_OWN_MALLOC
    // Blocks below `bytes` (a window's backing store among them) come from
    // the heap, not from mappings of their own. The heap is not given back
    // while the thread below walks it, so every page it reads stays mapped.
    if (mallopt(M_MMAP_THRESHOLD, int(bytes)) == 0 || mallopt(M_TRIM_THRESHOLD, -1) == 0)
        return {};
    // A block a little smaller grows the heap; given back to malloc, it is
    // handed out from then on. (volatile: the pair must not be optimised away.)
    const std::size_t size = bytes - bytes / 16;
    void *volatile block = std::malloc(size);
    if (!block) {
        mallopt(M_TRIM_THRESHOLD, int(2 * bytes));
        return {};
    }
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + size) & ~(page - 1);
    std::free(block);
    return std::jthread([begin, end, page, bytes] {
        // In the order malloc hands the pages out, a slice at a time, so the
        // first ones are ready soonest. Reading leaves what is there as it
        // is: pages malloc has handed out meanwhile keep their contents.
        constexpr std::uintptr_t slice = std::uintptr_t(1) << 20;
        for (std::uintptr_t from = begin; from < end; from += slice) {
            const std::uintptr_t to = std::min(from + slice, end);
            if (madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) != 0)
                break; // a kernel without the advice: reading would only map the zero page
            for (std::uintptr_t at = from; at < to; at += page)
                (void)*reinterpret_cast<const volatile char *>(at);
        }
        // What glibc's own adaptation would have chosen for blocks this large.
        mallopt(M_TRIM_THRESHOLD, int(2 * bytes));
    });
#else
    (void)bytes;
    return {};
#endif
}

} // namespace heapprefault
