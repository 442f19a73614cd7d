// The table services, each described once, for the lifecycle that starts and stops them and for
// the prepare and unprepare calls that hand their tables out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "K/frame.h"
#include "frame/messages.h"
#include "frame/sites.h"

namespace K {

// The plain result of a table service that cannot get its memory.
inline constexpr int32_t kTableUnavailable = 4;

inline constexpr int kMaxTables = 2;

struct TableService {
    uint32_t bit;                                     // the service bit of K_Birth
    int tableCount;                                   // handles used in `handles`
    void** K_Globals::*handles[kMaxTables];           // where the globals block keeps each handle
    uint16_t K_Globals::*prepareCount;                // outstanding prepares
    size_t tableBytes;                                // the size of each table
    void (*fill)(void* const (&tables)[kMaxTables]);  // writes every table's contents
    Site allocateSite;    // the allocator reports a failure at birth here
    Site prepareSite;     // the prepare's reports
    Site unprepareSite;   // the unprepare's reports
    Message context;      // the context of "unrequested math service"
    Message unavailable;  // a prepare that cannot hand the tables out
    Message unbalanced;   // an unprepare without a prepare
};

extern const TableService kFastTrigService;
extern const TableService kFastCharMathService;

// Allocates and fills the service's tables into g's handles: 0, or kTableUnavailable with the
// handles null and nothing left allocated.
int32_t StartTables(const TableService& service, K_Globals& g);

// Frees the tables whose handles are not null and nulls the handles.
void StopTables(const TableService& service, K_Globals& g);

// Nulls the handles without freeing: the tables now belong to whoever holds a copy of g.
void ForgetTables(const TableService& service, K_Globals& g);

}  // namespace K
