// The library's messages: one row each, read by the message table the host looks texts up in
// (K_G_zref) and by the reporter. A row holds the message's name, its number in the host's string
// table (the key "$$$/QV/K/LStr/NNNN"), the code whose report it formats (K_ErrNone for a message
// reported by its site or used as the context of another), what fills its placeholder, the level
// of that report, and the English text the host shows when it has no translation. Every number
// keeps its place, used or not; row 0 also formats every code without a row of its own.
#pragma once

#include <cstdint>

#include "K/frame.h"

// clang-format off
#define K_MESSAGE_TABLE(X)                                                                         \
    X(kMsgUnknownError,            "0000", K_ErrNone,               kCode,    kLevelError,     "unknown error (%d).")                           \
    X(kMsgUnderflow,               "0001", K_ErrUnderflow,          kContext, kLevelUnderflow, "underflow %s.")                                 \
    X(kMsgOverflow,                "0002", K_ErrOverflow,           kContext, kLevelError,     "overflow %s.")                                  \
    X(kMsgDivideByZero,            "0003", K_ErrDivideByZero,       kContext, kLevelError,     "divide by zero %s.")                            \
    X(kMsgTrigTableInit,           "0004", K_ErrNone,               kNone,    kLevelError,     "trig table initialization.")                    \
    X(kMsgGaussianTableInit,       "0005", K_ErrNone,               kNone,    kLevelError,     "Gaussian table initialization.")                \
    X(kMsgFastTableName,           "0006", K_ErrNone,               kNone,    kLevelError,     "FCM/D table")                                   \
    X(kMsgUnrequestedService,      "0007", K_ErrUnrequestedService, kContext, kLevelError,     "attempt to use unrequested math service (%s).") \
    X(kMsgFastCharMathUnavailable, "0008", K_ErrNone,               kNone,    kLevelError,     "fast character math will be unavailable.")      \
    X(kMsgFcmdUnprepare,           "0009", K_ErrNone,               kNone,    kLevelError,     "FCMD unprepare without prepare.")               \
    X(kMsgZeroDenominator,         "0010", K_ErrZeroDenominator,    kContext, kLevelError,     "zero denominator %s.")                          \
    X(kCtxRatioAddition,           "0011", K_ErrNone,               kNone,    kLevelError,     "in ratio addition")                             \
    X(kCtxRatioSubtraction,        "0012", K_ErrNone,               kNone,    kLevelError,     "in ratio subtraction")                          \
    X(kCtxRatioMultiply,           "0013", K_ErrNone,               kNone,    kLevelError,     "in ratio multiply")                             \
    X(kCtxConvertingDenominators,  "0014", K_ErrNone,               kNone,    kLevelError,     "converting ratio denominators")                 \
    X(kCtxComparingRatios,         "0015", K_ErrNone,               kNone,    kLevelError,     "comparing ratios")                              \
    X(kMsgInvalidRationalRange,    "0016", K_ErrNone,               kNone,    kLevelError,     "invalid rational range")                        \
    X(kCtxRatioSpan,               "0017", K_ErrNone,               kNone,    kLevelError,     "in ratio span")                                 \
    X(kCtxFastCharMath,            "0018", K_ErrNone,               kNone,    kLevelError,     "fast char math")                                \
    X(kCtxFixedMultiply,           "0019", K_ErrNone,               kNone,    kLevelError,     "in fixed multiply")                             \
    X(kCtxFixedDivide,             "0020", K_ErrNone,               kNone,    kLevelError,     "in fixed divide")                               \
    X(kCtxFix24Multiply,           "0021", K_ErrNone,               kNone,    kLevelError,     "in fix24 multiply")                             \
    X(kCtxFix24Divide,             "0022", K_ErrNone,               kNone,    kLevelError,     "in fix24 divide")                               \
    X(kCtxMatrixConversion,        "0023", K_ErrNone,               kNone,    kLevelError,     "in matrix conversion")                          \
    X(kMsgCannotInvert,            "0024", K_ErrCannotInvert,       kNone,    kLevelError,     "unable to invert matrix.")                      \
    X(kCtxFixedPointTransformation,"0025", K_ErrNone,               kNone,    kLevelError,     "in fixed point transformation")                 \
    X(kCtxPointTransformation,     "0026", K_ErrNone,               kNone,    kLevelError,     "in point transformation")                       \
    X(kCtxFixedVectorTransformation,"0027",K_ErrNone,               kNone,    kLevelError,     "in fixed vector transformation")                \
    X(kMsgUnimplemented,           "0028", K_ErrNone,               kNone,    kLevelError,     "unimplemented on this platform")                \
    X(kCtxRatioDivide,             "0029", K_ErrNone,               kNone,    kLevelError,     "in ratio divide")                               \
    X(kMsgTrigTableName,           "0030", K_ErrNone,               kNone,    kLevelError,     "Trig table")                                    \
    X(kCtxFastTrig,                "0031", K_ErrNone,               kNone,    kLevelError,     "fast trig")                                     \
    X(kMsgFastTrigUnavailable,     "0032", K_ErrNone,               kNone,    kLevelError,     "fast trig will be unavailable.")                \
    X(kMsgFastTrigUnprepare,       "0033", K_ErrNone,               kNone,    kLevelError,     "Fast Trig unprepare without prepare.")          \
    X(kMsgCannotDecompose,         "0034", K_ErrCannotDecompose,    kNone,    kLevelError,     "unable to decompose matrix.")                   \
    X(kMsgCannotBuildRotation,     "0035", K_ErrNone,               kNone,    kLevelError,     "unable to build rotation matrix.")              \
    X(kMsgCannotCalcNormal,        "0036", K_ErrCannotCalcNormal,   kNone,    kLevelError,     "unable to calculate normal vector.")            \
    X(kMsgCannotIntersectPlane,    "0037", K_ErrCannotIntersectPlane, kNone,  kLevelError,     "unable to intersect plane.")                    \
    X(kMsgCannotNormalizeZero,     "0038", K_ErrNone,               kNone,    kLevelError,     "cannot normalize zero vector")                  \
    X(kCtxVectorDivide,            "0039", K_ErrNone,               kNone,    kLevelError,     "in vector divide")                              \
    X(kMsgHomogeneousWZero,        "0040", K_ErrNone,               kNone,    kLevelError,     "homogeneous point has W=0")                     \
    X(kMsgNormalizeHomogeneous,    "0041", K_ErrNone,               kNone,    kLevelError,     "attempt to normalize a homegeneous point")
// clang-format on

namespace K {

// The message rows' names, numbered in the order of the table.
enum Message : int16_t {
#define K_MESSAGE_NAME(name, number, code, argument, level, text) name,
    K_MESSAGE_TABLE(K_MESSAGE_NAME)
#undef K_MESSAGE_NAME
        kMessageCount
};

}  // namespace K
