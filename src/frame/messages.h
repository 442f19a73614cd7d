// Indices into the library's message table. Every index keeps its place, used or not.
#pragma once

#include <cstdint>

namespace K {

enum Message : int16_t {
    kMsgUnknownError = 0,        // "unknown error (%d)."
    kMsgUnderflow = 1,           // "underflow %s."
    kMsgOverflow = 2,            // "overflow %s."
    kMsgDivideByZero = 3,        // "divide by zero %s."
    kMsgTrigTableInit = 4,       // unused
    kMsgGaussianTableInit = 5,   // Gaussian table service
    kMsgFastTableName = 6,       // name of the fast table blocks
    kMsgUnrequestedService = 7,  // "attempt to use unrequested math service (%s)."
    kMsgFastCharMathUnavailable = 8,
    kMsgFcmdUnprepare = 9,     // unbalanced K_UnprepareFCMD
    kMsgZeroDenominator = 10,  // "zero denominator %s."
    kCtxRatioAddition = 11,
    kCtxRatioSubtraction = 12,
    kCtxRatioMultiply = 13,
    kCtxConvertingDenominators = 14,
    kCtxComparingRatios = 15,
    kMsgInvalidRationalRange = 16,
    kCtxRatioSpan = 17,
    kCtxFastCharMath = 18,
    kCtxFixedMultiply = 19,  // unused
    kCtxFixedDivide = 20,    // unused
    kCtxFix24Multiply = 21,
    kCtxFix24Divide = 22,
    kCtxMatrixConversion = 23,  // unused
    kMsgCannotInvert = 24,
    kCtxFixedPointTransformation = 25,
    kCtxPointTransformation = 26,
    kCtxFixedVectorTransformation = 27,  // unused
    kMsgUnimplemented = 28,              // unused
    kCtxRatioDivide = 29,
    kMsgTrigTableName = 30,  // unused
    kCtxFastTrig = 31,
    kMsgFastTrigUnavailable = 32,
    kMsgFastTrigUnprepare = 33,  // unbalanced K_UnprepareFTrig
    kMsgCannotDecompose = 34,
    kMsgCannotBuildRotation = 35,
    kMsgCannotCalcNormal = 36,
    kMsgCannotIntersectPlane = 37,
    kMsgCannotNormalizeZero = 38,  // unused
    kCtxVectorDivide = 39,         // unused
    kMsgHomogeneousWZero = 40,
    kMsgNormalizeHomogeneous = 41,  // unused
    kMessageCount = 42,
};

}  // namespace K
