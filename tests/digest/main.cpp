// k_digest: runs the battery over every family and prints, per family, the number of outputs and
// their SHA-256. With --write DIR it records the digests and the outputs that pass through the C
// library's elementary functions; with --check DIR it compares against them: an exact family must
// match bit for bit, an elementary one is reported with how many results differ and by how many
// units in the last place.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "WTest.h"
#include "sha256.h"
#include "sink.h"

namespace kdigest {
namespace {

std::string digestOf(const std::vector<Item>& items) {
    Sha256 sha;
    for (const Item& item : items) {
        uint8_t bytes[9] = {static_cast<uint8_t>(item.kind)};
        for (int i = 0; i < 8; ++i)
            bytes[1 + i] = static_cast<uint8_t>(item.bits >> (8 * i));
        sha.update(bytes, sizeof bytes);
    }
    return sha.finishHex();
}

std::vector<Sink> runBattery() {
    const std::pair<const char*, void (*)(Family&)> families[] = {
        {"frame", frameBattery},         {"scalar", scalarBattery},
        {"rect", rectBattery},           {"matrix", matrixBattery},
        {"transform", transformBattery}, {"geometry", geometryBattery},
        {"layerpoly", layerpolyBattery},
    };
    std::vector<Sink> sinks;
    for (const auto& [name, battery] : families) {
        WTest_ClearReports();
        WTest_ResetAllocations();
        Family family(name);
        battery(family);
        sinks.push_back(std::move(family.exact));
        if (!family.elementary.items().empty()) sinks.push_back(std::move(family.elementary));
    }
    return sinks;
}

bool isElementary(const std::string& name) {
    return name.find(".elementary") != std::string::npos;
}

// Distance in units in the last place between two finite doubles of the same kind.
uint64_t ulps(uint64_t a, uint64_t b) {
    const auto ordered = [](uint64_t bits) {
        return (bits >> 63) != 0 ? static_cast<int64_t>(0x8000000000000000u - bits)
                                 : static_cast<int64_t>(bits);
    };
    const int64_t x = ordered(a), y = ordered(b);
    return x > y ? static_cast<uint64_t>(x) - static_cast<uint64_t>(y)
                 : static_cast<uint64_t>(y) - static_cast<uint64_t>(x);
}

int write(const std::string& dir, const std::vector<Sink>& sinks) {
    std::ofstream digests(dir + "/digests.txt"), values(dir + "/elementary.txt");
    digests << "# family outputs sha256 (k_digest --write)\n";
    values << "# per family with elementary outputs: its name and count, then each output as its\n"
              "# kind digit and its bits in hex (k_digest --write)\n";
    for (const Sink& sink : sinks) {
        digests << sink.name() << ' ' << sink.items().size() << ' ' << digestOf(sink.items())
                << '\n';
        if (!isElementary(sink.name())) continue;
        values << sink.name() << ' ' << sink.items().size() << '\n';
        for (const Item& item : sink.items()) {
            char line[32];
            std::snprintf(line, sizeof line, "%d%" PRIx64 "\n", static_cast<int>(item.kind),
                          item.bits);
            values << line;
        }
    }
    return digests && values ? 0 : 1;
}

int check(const std::string& dir, const std::vector<Sink>& sinks) {
    std::map<std::string, std::string> expected;
    std::ifstream digests(dir + "/digests.txt");
    for (std::string line; std::getline(digests, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, count, digest;
        fields >> name >> count >> digest;
        expected[name] = count + ' ' + digest;
    }
    std::map<std::string, std::vector<Item>> reference;
    std::ifstream values(dir + "/elementary.txt");
    std::vector<Item>* family = nullptr;
    for (std::string line; std::getline(values, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.find(' ') != std::string::npos) {
            family = &reference[line.substr(0, line.find(' '))];
            continue;
        }
        if (family == nullptr) break;
        family->push_back(
            {static_cast<Kind>(line[0] - '0'), std::stoull(line.substr(1), nullptr, 16)});
    }
    if (expected.empty()) {
        std::printf("no digests in %s\n", dir.c_str());
        return 1;
    }
    int failures = 0;
    for (const Sink& sink : sinks) {
        const std::string actual =
            std::to_string(sink.items().size()) + ' ' + digestOf(sink.items());
        const auto found = expected.find(sink.name());
        if (found != expected.end() && found->second == actual) {
            std::printf("%-22s same bits (%zu outputs)\n", sink.name().c_str(),
                        sink.items().size());
            continue;
        }
        const auto& ref = reference[sink.name()];
        if (!isElementary(sink.name()) || ref.size() != sink.items().size()) {
            std::printf("%-22s DIFFERS: %s, expected %s\n", sink.name().c_str(), actual.c_str(),
                        found == expected.end() ? "nothing" : found->second.c_str());
            ++failures;
            continue;
        }
        // Differing doubles by distance: 1 ulp, 2 to 16, 17 to 2^20, farther (a sign or a
        // special value apart); then the other outputs (codes, integers, floats).
        size_t differing = 0, byUlps[4] = {}, otherKinds = 0;
        for (size_t i = 0; i < ref.size(); ++i) {
            const Item& a = ref[i];
            const Item& b = sink.items()[i];
            if (a.kind == b.kind && a.bits == b.bits) continue;
            ++differing;
            if (a.kind != Kind::Double || b.kind != Kind::Double) {
                ++otherKinds;
                continue;
            }
            const uint64_t distance = ulps(a.bits, b.bits);
            ++byUlps[distance <= 1 ? 0 : distance <= 16 ? 1 : distance <= (1u << 20) ? 2 : 3];
        }
        std::printf(
            "%-22s %zu of %zu outputs differ: doubles by 1 ulp %zu, 2-16 ulps %zu, "
            "17 ulps-2^20 %zu, farther %zu; other outputs %zu (the C library's "
            "elementary functions)\n",
            sink.name().c_str(), differing, ref.size(), byUlps[0], byUlps[1], byUlps[2], byUlps[3],
            otherKinds);
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace kdigest

int main(int argc, char** argv) {
    // The digest itself first, on the message "abc" of FIPS 180-4's examples.
    kdigest::Sha256 known;
    known.update("abc", 3);
    if (known.finishHex() != "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad") {
        std::fprintf(stderr, "k_digest: SHA-256 gives a wrong digest for \"abc\"\n");
        return 3;
    }
    const std::vector<kdigest::Sink> sinks = kdigest::runBattery();
    const std::string option = argc == 3 ? argv[1] : "";
    if (option == "--write") return kdigest::write(argv[2], sinks);
    if (option == "--check") return kdigest::check(argv[2], sinks);
    if (argc != 1) {
        std::fprintf(stderr, "usage: k_digest [--write DIR | --check DIR]\n");
        return 2;
    }
    for (const kdigest::Sink& sink : sinks)
        std::printf("%-22s %8zu %s\n", sink.name().c_str(), sink.items().size(),
                    kdigest::digestOf(sink.items()).c_str());
    return 0;
}
