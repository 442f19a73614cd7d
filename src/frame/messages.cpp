#include "frame/messages.h"

#include "K/frame.h"

namespace {

// The closing entry is what the string cache stops at: a null key and all-ones in the next two
// words.
constexpr uint64_t kAllOnes = ~uint64_t{0};

K_MessageTableEntry gEntries[K::kMessageCount + 1] = {
    {"$$$/QV/K/LStr/0000=unknown error (%d).", {}},
    {"$$$/QV/K/LStr/0001=underflow %s.", {}},
    {"$$$/QV/K/LStr/0002=overflow %s.", {}},
    {"$$$/QV/K/LStr/0003=divide by zero %s.", {}},
    {"$$$/QV/K/LStr/0004=trig table initialization.", {}},
    {"$$$/QV/K/LStr/0005=Gaussian table initialization.", {}},
    {"$$$/QV/K/LStr/0006=FCM/D table", {}},
    {"$$$/QV/K/LStr/0007=attempt to use unrequested math service (%s).", {}},
    {"$$$/QV/K/LStr/0008=fast character math will be unavailable.", {}},
    {"$$$/QV/K/LStr/0009=FCMD unprepare without prepare.", {}},
    {"$$$/QV/K/LStr/0010=zero denominator %s.", {}},
    {"$$$/QV/K/LStr/0011=in ratio addition", {}},
    {"$$$/QV/K/LStr/0012=in ratio subtraction", {}},
    {"$$$/QV/K/LStr/0013=in ratio multiply", {}},
    {"$$$/QV/K/LStr/0014=converting ratio denominators", {}},
    {"$$$/QV/K/LStr/0015=comparing ratios", {}},
    {"$$$/QV/K/LStr/0016=invalid rational range", {}},
    {"$$$/QV/K/LStr/0017=in ratio span", {}},
    {"$$$/QV/K/LStr/0018=fast char math", {}},
    {"$$$/QV/K/LStr/0019=in fixed multiply", {}},
    {"$$$/QV/K/LStr/0020=in fixed divide", {}},
    {"$$$/QV/K/LStr/0021=in fix24 multiply", {}},
    {"$$$/QV/K/LStr/0022=in fix24 divide", {}},
    {"$$$/QV/K/LStr/0023=in matrix conversion", {}},
    {"$$$/QV/K/LStr/0024=unable to invert matrix.", {}},
    {"$$$/QV/K/LStr/0025=in fixed point transformation", {}},
    {"$$$/QV/K/LStr/0026=in point transformation", {}},
    {"$$$/QV/K/LStr/0027=in fixed vector transformation", {}},
    {"$$$/QV/K/LStr/0028=unimplemented on this platform", {}},
    {"$$$/QV/K/LStr/0029=in ratio divide", {}},
    {"$$$/QV/K/LStr/0030=Trig table", {}},
    {"$$$/QV/K/LStr/0031=fast trig", {}},
    {"$$$/QV/K/LStr/0032=fast trig will be unavailable.", {}},
    {"$$$/QV/K/LStr/0033=Fast Trig unprepare without prepare.", {}},
    {"$$$/QV/K/LStr/0034=unable to decompose matrix.", {}},
    {"$$$/QV/K/LStr/0035=unable to build rotation matrix.", {}},
    {"$$$/QV/K/LStr/0036=unable to calculate normal vector.", {}},
    {"$$$/QV/K/LStr/0037=unable to intersect plane.", {}},
    {"$$$/QV/K/LStr/0038=cannot normalize zero vector", {}},
    {"$$$/QV/K/LStr/0039=in vector divide", {}},
    {"$$$/QV/K/LStr/0040=homogeneous point has W=0", {}},
    {"$$$/QV/K/LStr/0041=attempt to normalize a homegeneous point", {}},
    {nullptr, {kAllOnes, kAllOnes, 0}},
};

K_MessageTable gTable = {"K", K::kMessageCount + 1, gEntries, 0};

}  // namespace

extern "C" {
K_VISIBLE K_MessageTable* K_G_zref = &gTable;
}
