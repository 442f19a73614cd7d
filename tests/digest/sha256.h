// SHA-256 (FIPS 180-4) over a byte stream, for the digests of the result battery.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kdigest {

class Sha256 {
public:
    Sha256();
    void update(const void* data, size_t size);
    // The digest as 64 lowercase hex digits; the object is spent afterwards.
    std::string finishHex();

private:
    void compress(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> block_{};
    size_t blockSize_ = 0;
    uint64_t totalBytes_ = 0;
};

}  // namespace kdigest
