/*
 * Starts the adjust data page from a 40-byte zero template through CPageData.
 */
#include "CCDB_AdjustData.h"

namespace
{
const BYTE kTemplate[40] = {};
} // namespace

CCDB_AdjustData::CCDB_AdjustData() : CPageData(kTemplate, int(sizeof(kTemplate))) {}

CCDB_AdjustData::~CCDB_AdjustData() = default;
