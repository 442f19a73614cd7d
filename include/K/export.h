// Export macros. K_API marks the flat face (C linkage, exported); K_CPP_API marks the typed face
// (C++ linkage, exported). Everything else in the library stays hidden.
//
// The flat face is K's binary boundary: plain C records and C calls, which a host built with any
// compiler of its platform can call (on Windows, MSVC or clang-cl as well as MinGW). The typed
// face is C++ and its names are mangled, so it needs the compiler family K was built with: on
// Windows, a K.dll built with MinGW-w64 serves a MinGW host's C++ and every host's C.
//
// Every flat header reads the same in C11 and in C++17: typedef'd struct records, constants as
// macros with the type of what they go with, and what only C++ can say (templates, overloads,
// references) behind __cplusplus in the same header.
#pragma once

// A Windows DLL exports what is marked dllexport while it is built, and its users must see the
// same names as dllimport: a datum (Kp_G, K_G_zref) is reached through the import table only then.
#if defined(_WIN32)
#if defined(K_BUILDING_LIBRARY)
#define K_VISIBLE __declspec(dllexport)
#else
#define K_VISIBLE __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define K_VISIBLE __attribute__((visibility("default")))
#else
#define K_VISIBLE
#endif

// `extern` in both languages: an exported datum (Kp_G, K_G_zref) is declared here and defined
// once, inside the library, never in every C file that includes a header.
#ifdef __cplusplus
#define K_API extern "C" K_VISIBLE
#else
#define K_API extern K_VISIBLE
#endif

#define K_CPP_API K_VISIBLE

// On a function whose result depends on its arguments alone (it reads and writes no memory):
// a caller's compiler may keep its own values in registers across the call and fold repeated
// calls with the same arguments.
#if defined(__GNUC__)
#define K_VALUE_ONLY __attribute__((const))
#else
#define K_VALUE_ONLY
#endif

// On a record that other records' fields are read through (K_Point, the halves of a K_Rect).
#if defined(__GNUC__)
#define K_MAY_ALIAS __attribute__((may_alias))
#else
#define K_MAY_ALIAS
#endif
