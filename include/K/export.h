// Export macros. K_API marks the flat face (C linkage, exported); K_CPP_API marks the typed face
// (C++ linkage, exported). Everything else in libK.so stays hidden.
//
// Every flat header reads the same in C11 and in C++17: typedef'd struct records, constants as
// macros with the type of what they go with, and what only C++ can say (templates, overloads,
// references) behind __cplusplus in the same header.
#pragma once

#define K_VISIBLE __attribute__((visibility("default")))

// `extern` in both languages: an exported datum (Kp_G, K_G_zref) is declared here and defined
// once, inside libK.so, never in every C file that includes a header.
#ifdef __cplusplus
#define K_API extern "C" K_VISIBLE
#else
#define K_API extern K_VISIBLE
#endif

#define K_CPP_API K_VISIBLE

// On a function whose result depends on its arguments alone (it reads and writes no memory):
// a caller's compiler may keep its own values in registers across the call and fold repeated
// calls with the same arguments.
#define K_VALUE_ONLY __attribute__((const))
