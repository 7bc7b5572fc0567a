// The scanner object's small settings members that measuring and image scans and the
// configuration editor call.
#include "CScanner.h"

void CScanner::BeginReading() { StartReaderThreads(); }

void CScanner::FillConfigList(CScannerCfgList& list) { (void)list; }
