/*
 * Only an out-of-line empty destructor; all behaviour comes from the base.
 */
#include "CGainOffsetScarollBar.h"

CGainOffsetScarollBar::~CGainOffsetScarollBar() = default;
