// A shared library loaded at run time, on Linux and on Windows: a second instance of K in the
// lifecycle tests, and the export table of a loaded DLL in the export tests.
#pragma once

#include <string>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <process.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace ktest {

#if defined(_WIN32)
inline constexpr const char* kSharedLibrarySuffix = ".dll";
#else
inline constexpr const char* kSharedLibrarySuffix = ".so";
#endif

inline std::string processId() {
#if defined(_WIN32)
    return std::to_string(::_getpid());
#else
    return std::to_string(::getpid());
#endif
}

class LoadedLibrary {
public:
    // Its own symbols bind first: a copy of libK.so must not call into the first instance.
    explicit LoadedLibrary(const std::string& path) {
#if defined(_WIN32)
        handle_ = ::LoadLibraryA(path.c_str());
#elif defined(__EMSCRIPTEN__)
        (void)path;  // WebAssembly links K in: there is no library to load
#else
        handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
#endif
    }
    ~LoadedLibrary() {
        if (handle_ == nullptr) return;
#if defined(_WIN32)
        ::FreeLibrary(handle_);
#else
        ::dlclose(handle_);
#endif
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool loaded() const {
        return handle_ != nullptr;
    }

    std::string error() const {
#if defined(_WIN32)
        return "LoadLibrary failed with error " + std::to_string(::GetLastError());
#else
        const char* text = ::dlerror();
        return text != nullptr ? text : "";
#endif
    }

    template <class F>
    F* get(const char* name) const {
#if defined(_WIN32)
        return reinterpret_cast<F*>(reinterpret_cast<void*>(::GetProcAddress(handle_, name)));
#else
        return reinterpret_cast<F*>(::dlsym(handle_, name));
#endif
    }

#if defined(_WIN32)
    HMODULE module() const {
        return handle_;
    }

private:
    HMODULE handle_ = nullptr;
#else
private:
    void* handle_ = nullptr;
#endif
};

}  // namespace ktest
