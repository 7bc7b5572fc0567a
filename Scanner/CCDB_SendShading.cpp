/*
 * Starts the shading block as WRITE(10): opcode 0x2A at byte 0, every other byte zero.
 */
#include "CCDB_SendShading.h"

namespace
{
const BYTE kTemplate[10] = {0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0};
} // namespace

CCDB_SendShading::CCDB_SendShading() : CCDB(kTemplate, int(sizeof(kTemplate))) {}

CCDB_SendShading::~CCDB_SendShading() = default;
