// The Windows loader's entry point of K.dll. K keeps no state per thread, so the loader need not
// call it for every thread the host starts and ends; nothing else runs at load or unload (the
// library starts and stops in K_Birth and K_Death, which the host calls).
#if defined(_WIN32)

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#if defined(__MINGW32__)
// The loader refuses DisableThreadLibraryCalls to a DLL with a static-TLS directory, and MinGW's
// startup code gives every DLL one by pulling in its TLS support through this pointer. K has no
// thread-local data, so the pointer is defined here, null, and the support stays out. The cost:
// the statically linked C++ runtime cannot free, at a thread's exit, the few hundred bytes it
// keeps for a thread that threw or caught an exception inside K (a typed-face error, a failed
// allocation); they are freed with the process.
extern "C" const PIMAGE_TLS_CALLBACK __dyn_tls_init_callback = nullptr;
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}

#endif
