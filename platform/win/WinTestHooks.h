// The variables with which test programs steer the stand-ins: the system's version (SXH_OS_VERSION),
// the system folder and the Program Files folders of the module search (SXH_SYSTEM_DIR,
// SXH_PROGRAM_FILES_DIR), the machine's registry folder (SXH_SYSTEM_REGISTRY_DIR), the clock's scale
// (SXH_TIME_SCALE) and the file of the wireless key piece (SXH_WIRELESS_KEY_PIECE). A program reads
// them only once it has allowed them, and the tool never does: whoever starts it chooses none of the
// folders it loads from, the registry it trusts, the piece it derives keys from or the time-outs of
// its commands.
#pragma once

// The first call of a test program's main.
void SxhAllowTestHooks();
// The variable's value once the program has allowed the hooks; NULL before, always in the tool, and
// when it is not set.
const char* SxhTestHookValue(const char* name);
