/*
 * Holds the out-of-line destructor of the byte-bound scroll bar.
 */
#include "CByteDataScrollBar.h"

CByteDataScrollBar::~CByteDataScrollBar() = default;
