/*
 * Starts SET WINDOW with opcode 0x24 and the window data length 0x34 (52) at byte 8.
 */
#include "CCDB_SetWindow.h"

namespace
{
const BYTE kTemplate[10] = {0x24, 0, 0, 0, 0, 0, 0, 0, 0x34, 0};
} // namespace

CCDB_SetWindow::CCDB_SetWindow() : CCDB(kTemplate, int(sizeof(kTemplate))) {}

CCDB_SetWindow::~CCDB_SetWindow() = default;
