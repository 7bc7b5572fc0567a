/*
 * Only an out-of-line empty destructor; all behaviour comes from the base.
 */
#include "CLEDScrollBar.h"

CLEDScrollBar::~CLEDScrollBar() = default;
