/*
 * Gives the 16-bit scroll bar's destructor its one out-of-line definition.
 */
#include "CWordDataScrollBar.h"

CWordDataScrollBar::~CWordDataScrollBar() = default;
