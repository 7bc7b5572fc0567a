/*
 * Defines the LED target holder's virtual destructor out of line.
 */
#include "CLight.h"

CLight::~CLight() = default;
