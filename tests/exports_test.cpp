// The dynamic symbol table of libK.so: every export present, nothing of the host's libraries,
// nothing else of ours.
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support.h"

namespace {

std::string demangle(const std::string& name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0 || text == nullptr) return name;
    std::string result(text);
    std::free(text);
    return result;
}

// Defined dynamic symbols of a shared object, demangled.
std::set<std::string> definedSymbols(const std::string& library) {
    const std::string command = "nm -D --defined-only --format=posix '" + library + "'";
    std::set<std::string> symbols;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return symbols;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const std::string s(line);
        symbols.insert(demangle(s.substr(0, s.find(' '))));  // "<name> <type> <value> <size>"
    }
    pclose(pipe);
    return symbols;
}

std::set<std::string> expectedExports() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(K_EXPORT_LISTS_DIR)) {
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line[0] != '#') names.insert(line);
        }
    }
    return names;
}

bool startsOurs(const std::string& name) {
    return name.rfind("K_", 0) == 0 || name.rfind("Kp_", 0) == 0 ||
           name.rfind("framekit::", 0) == 0;
}

// An instance of a function template is printed with its return type first
// ("int K_IsFloatPointInConcavePoly<...>(...)"): the name is the last word before the first '<'
// or '('.
bool isOurs(const std::string& name) {
    const std::string head = name.substr(0, name.find_first_of("<("));
    return startsOurs(name) || startsOurs(head.substr(head.rfind(' ') + 1));
}

// Instances of standard templates that the compiler emits with default visibility, and the
// sanitizers' own markers.
bool isToolchainSymbol(const std::string& name) {
    for (const char* prefix :
         {"std::", "void std::", "typeinfo for std::", "typeinfo name for std::",
          "vtable for std::", "__gnu_cxx::", "__odr_asan", "__asan", "__ubsan"}) {
        if (name.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

TEST(Exports, EveryFlatAndTypedExportIsInTheDynamicSymbolTable) {
    const auto symbols = definedSymbols(K_LIBRARY_PATH);
    ASSERT_FALSE(symbols.empty()) << "nm found nothing in " << K_LIBRARY_PATH;
    for (const auto& name : expectedExports())
        EXPECT_EQ(symbols.count(name), 1u) << name;
}

TEST(Exports, NothingOfTheHostLibrariesIsCompiledIn) {
    const auto ours = definedSymbols(K_LIBRARY_PATH);
    for (const char* host : {K_W_LIBRARY_PATH, K_JRNL_LIBRARY_PATH}) {
        const auto theirs = definedSymbols(host);
        ASSERT_FALSE(theirs.empty()) << host;
        for (const auto& name : theirs) {
            if (isToolchainSymbol(name)) continue;
            EXPECT_EQ(ours.count(name), 0u) << name << " of " << host;
        }
    }
}

TEST(Exports, OnlyTheLibrarysOwnNamesAreVisible) {
    for (const auto& name : definedSymbols(K_LIBRARY_PATH)) {
        EXPECT_TRUE(isOurs(name) || isToolchainSymbol(name)) << name;
    }
}

}  // namespace
