// Heap use of the code between Start() and Stop(): the number of heap blocks allocated and the
// peak of the bytes allocated since Start() and not yet freed (usable sizes as malloc reports
// them). Counting is off outside that window; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kbench {

struct HeapUse {
    int64_t allocations = 0;
    int64_t peakBytes = 0;
};

class HeapCount {
public:
    static void Start();
    static HeapUse Stop();
};

}  // namespace kbench
