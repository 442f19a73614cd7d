#include "frame/messages.h"

#include "K/frame.h"

namespace {

// The closing entry is what the string cache stops at: a null key and all-ones in the next two
// words.
constexpr uint64_t kAllOnes = ~uint64_t{0};

K_MessageTableEntry gEntries[K::kMessageCount + 1] = {
#define K_MESSAGE_ENTRY(name, number, code, argument, level, text) \
    {"$$$/QV/K/LStr/" number "=" text, {}},
    K_MESSAGE_TABLE(K_MESSAGE_ENTRY)
#undef K_MESSAGE_ENTRY
        {nullptr, {kAllOnes, kAllOnes, 0}},
};

// A row's number is written out for the key; it must be the row's place.
constexpr bool NumberIsPlace(const char* number, int place) {
    int value = 0;
    for (int i = 0; i < 4; ++i)
        value = value * 10 + (number[i] - '0');
    return number[4] == '\0' && value == place;
}
#define K_MESSAGE_PLACE(name, number, code, argument, level, text) \
    static_assert(NumberIsPlace(number, K::name), #name "'s number is not its place");
K_MESSAGE_TABLE(K_MESSAGE_PLACE)
#undef K_MESSAGE_PLACE

K_MessageTable gTable = {"K", K::kMessageCount + 1, gEntries, 0};

}  // namespace

extern "C" {
K_VISIBLE K_MessageTable* K_G_zref = &gTable;
}
