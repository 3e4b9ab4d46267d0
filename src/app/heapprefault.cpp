#include "heapprefault.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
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

void run(std::size_t bytes)
{
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_POPULATE_WRITE) && LUMIE_OWN_MALLOC
    // A block this large is mapped apart from the heap. Freeing it raises
    // glibc's dynamic thresholds (mallopt(3)): from then on blocks up to its
    // size come from the heap, and twice as much free heap is kept instead
    // of being given back. (volatile: the pair must not be optimised away.)
    void *volatile large = std::malloc(bytes);
    std::free(large);
    // So a block a little smaller grows the heap: map all its pages at once
    // and give it back to malloc, which hands them out from then on.
    const std::size_t size = bytes - bytes / 16;
    void *volatile block = std::malloc(size);
    if (block) {
        const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
        const auto start = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
        const std::uintptr_t end = (start + size) & ~(page - 1);
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
    }
    std::free(block);
#else
    (void)bytes;
#endif
}

} // namespace heapprefault
