// Functions whose loops set a benchmark's pace start on a 64-byte line, so that the loops keep
// their place against the processor's fetch and decode windows whatever code moves around them:
// unaligned, the same instructions were measured up to 18% slower after an unrelated change.
#pragma once

#if defined(__GNUC__)
#define K_HOT_CODE __attribute__((aligned(64)))
#else
#define K_HOT_CODE
#endif
