/*
 * Starts the 176-byte light adjust block with every byte zero.
 */
#include "CCDB_LightAdjMode.h"

namespace
{
const BYTE kTemplate[176] = {};
} // namespace

CCDB_LightAdjMode::CCDB_LightAdjMode() : CPageData(kTemplate, int(sizeof(kTemplate))) {}

CCDB_LightAdjMode::~CCDB_LightAdjMode() = default;
