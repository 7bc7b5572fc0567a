// What the front end and LED adjustment sources share.
#pragma once

#include "WinTypes.h"

class CScanner;
class CSumBuf;

// The scan of every first-generation step: the given mode, 12 bits, full width, 8 lines, both
// sides on a feeder, at the X resolution in both directions.
void SetupFirstGenerationScan(CScanner& s, int mode);
// A per-pixel line split into one buffer per side; colour lines are plane-ordered.
void SplitSides(const CSumBuf& line, BOOL colour, CSumBuf& front, CSumBuf& back);
[[noreturn]] void ThrowAdjustmentFailed();

// The first-generation gain search gives up after this many passes.
constexpr int kGainSearchPasses = 16;
