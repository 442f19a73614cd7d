// operator new and delete of the benchmark program, counting inside HeapCount's window.
#include "heap_count.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

bool counting = false;
int64_t allocations = 0, liveBytes = 0, peakBytes = 0;

void* Allocate(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    if (counting) {
        ++allocations;
        liveBytes += static_cast<int64_t>(malloc_usable_size(p));
        peakBytes = std::max(peakBytes, liveBytes);
    }
    return p;
}

void Free(void* p) {
    if (p != nullptr && counting) liveBytes -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, size_t) noexcept {
    Free(p);
}

namespace kbench {

void HeapCount::Start() {
    allocations = liveBytes = peakBytes = 0;
    counting = true;
}

HeapUse HeapCount::Stop() {
    counting = false;
    return {allocations, peakBytes};
}

}  // namespace kbench
