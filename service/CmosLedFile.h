// The image sensor monitor's LED file ("ledAdjustment.txt" in the temporary folder): pairs of
// lines, a key then its decimal value, for the current group's gains and offsets and the LED words
// in use.
#pragma once

#include "CStdioFile.h"
#include "CString.h"
#include "tagSETTING.h"

// Every pair in the order the monitor saves them.
CString FormatLedFile(const tagSETTING& s);
// Sets the field of each known key from the line after it, to the end of the open file; unknown
// keys are passed over.
void ReadLedFile(CStdioFile& file, tagSETTING& s);
