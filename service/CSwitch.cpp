/*
 * Holds only the out-of-line destructor; the on/off behaviour lives in CMotor and the subclasses.
 */
#include "CSwitch.h"

CSwitch::~CSwitch() = default;
