// The dynamic symbol table of libK.so, or the export table of K.dll: our names are exactly the
// listed exports, nothing of the host's libraries is in it, and nothing else of ours.
#include <cxxabi.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "loaded_library.h"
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

#if defined(_WIN32)
// A directory of a loaded module's image (exports, imports), read in place; null if it has none.
template <class Entry>
const Entry* imageDirectory(HMODULE module, int which) {
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[which];
    if (directory.Size == 0) return nullptr;
    return reinterpret_cast<const Entry*>(base + directory.VirtualAddress);
}

// The names in a DLL's export table, demangled: the library is loaded (or found loaded) and its
// export directory read in place.
std::set<std::string> definedSymbols(const std::string& library) {
    std::set<std::string> symbols;
    const ktest::LoadedLibrary loaded(library);
    if (!loaded.loaded()) return symbols;
    const auto* base = reinterpret_cast<const unsigned char*>(loaded.module());
    const auto* exports =
        imageDirectory<IMAGE_EXPORT_DIRECTORY>(loaded.module(), IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (exports == nullptr) return symbols;
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        symbols.insert(demangle(reinterpret_cast<const char*>(base + names[i])));
    return symbols;
}
#else
// Defined dynamic symbols of a shared object, demangled, without their version ("@@K_0.1"); the
// version node itself, an absolute symbol, is no name of ours.
std::set<std::string> definedSymbols(const std::string& library) {
    const std::string command = "nm -D --defined-only --format=posix '" + library + "'";
    std::set<std::string> symbols;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return symbols;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const std::string s(line);  // "<name>[@@<version>] <type> <value> <size>"
        const std::string field = s.substr(0, s.find(' '));
        if (s.compare(field.size(), 3, " A ") == 0) continue;
        symbols.insert(demangle(field.substr(0, field.find('@'))));
    }
    pclose(pipe);
    return symbols;
}
#endif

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

// A class's typeinfo name is a symbol of its own in an ELF library; a DLL exports the class's
// typeinfo, which holds the name, and keeps the name inside.
bool exportedOnThisPlatform(const std::string& name) {
#if defined(_WIN32)
    return name.rfind("typeinfo name for ", 0) != 0;
#else
    (void)name;
    return true;
#endif
}

// Both directions: a listed export that is missing, and one of our names that nobody listed (an
// internal helper that lost its hidden visibility, or a new export without its line).
TEST(Exports, TheLibrarysNamesAreExactlyTheListedExports) {
    const auto symbols = definedSymbols(K_LIBRARY_PATH);
    ASSERT_FALSE(symbols.empty()) << "nm found nothing in " << K_LIBRARY_PATH;
    const auto listed = expectedExports();
    for (const auto& name : listed) {
        if (!exportedOnThisPlatform(name)) continue;
        EXPECT_EQ(symbols.count(name), 1u) << "listed but not exported: " << name;
    }
    for (const auto& name : symbols) {
        if (!isOurs(name)) continue;
        EXPECT_EQ(listed.count(name), 1u) << "exported but not listed: " << name;
    }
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

#if defined(_WIN32)
// K.dll carries the compiler's runtime inside itself: a host loads it beside its own W.dll and
// JRNL.dll with nothing of MinGW, only the system's DLLs.
TEST(Exports, TheDllImportsOnlyTheSystemAndTheHostsLibraries) {
    const ktest::LoadedLibrary loaded(K_LIBRARY_PATH);
    ASSERT_TRUE(loaded.loaded()) << loaded.error();
    const auto* base = reinterpret_cast<const unsigned char*>(loaded.module());
    const auto* import =
        imageDirectory<IMAGE_IMPORT_DESCRIPTOR>(loaded.module(), IMAGE_DIRECTORY_ENTRY_IMPORT);
    ASSERT_NE(import, nullptr);
    std::set<std::string> imported;
    for (; import->Name != 0; ++import) {
        std::string name(reinterpret_cast<const char*>(base + import->Name));
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        imported.insert(name);
    }
    EXPECT_EQ(imported, (std::set<std::string>{"KERNEL32.DLL", "MSVCRT.DLL", "W.DLL", "JRNL.DLL"}));
}
#endif

}  // namespace
