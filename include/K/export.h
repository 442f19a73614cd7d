// Export macros. K_API marks the flat face (C linkage, exported); K_CPP_API marks the typed face
// (C++ linkage, exported). Everything else in libK.so stays hidden.
#pragma once

#define K_VISIBLE __attribute__((visibility("default")))

#ifdef __cplusplus
#define K_API extern "C" K_VISIBLE
#else
#define K_API K_VISIBLE
#endif

#define K_CPP_API K_VISIBLE
