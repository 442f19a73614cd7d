// The benchmark program's malloc, calloc, realloc and free, counting inside HeapCount's window.
// Replacing them at this level (glibc keeps its own under __libc_ names) sees every heap block:
// operator new's, the peers', and those the library takes through the host's allocator.
#include "heap_count.h"

#include <malloc.h>

#include <algorithm>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}

namespace {

bool counting = false;
int64_t allocations = 0, liveBytes = 0, peakBytes = 0;

void Note(void* p) {
    if (!counting || p == nullptr) return;
    ++allocations;
    liveBytes += static_cast<int64_t>(malloc_usable_size(p));
    peakBytes = std::max(peakBytes, liveBytes);
}

void Forget(void* p) {
    if (counting && p != nullptr) liveBytes -= static_cast<int64_t>(malloc_usable_size(p));
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
    void* p = __libc_malloc(size);
    Note(p);
    return p;
}

void* calloc(size_t count, size_t size) {
    void* p = __libc_calloc(count, size);
    Note(p);
    return p;
}

void* realloc(void* p, size_t size) {
    const int64_t before = (counting && p != nullptr) ? malloc_usable_size(p) : 0;
    void* q = __libc_realloc(p, size);
    if (q != nullptr || size == 0) {
        liveBytes -= before;
        Note(q);
    }
    return q;
}

void free(void* p) {
    Forget(p);
    __libc_free(p);
}

}  // extern "C"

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
