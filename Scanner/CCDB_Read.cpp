/*
 * Starts a READ(10) block: opcode 0x28 at byte 0, all other fields zero.
 */
#include "CCDB_Read.h"

namespace
{
const BYTE kTemplate[10] = {0x28, 0, 0, 0, 0, 0, 0, 0, 0, 0};
} // namespace

CCDB_Read::CCDB_Read() : CCDB(kTemplate, int(sizeof(kTemplate))) {}

CCDB_Read::~CCDB_Read() = default;
