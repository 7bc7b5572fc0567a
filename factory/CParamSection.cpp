/*
 * A heading row's value text is always empty, since it has no field to show.
 */
#include "CParamSection.h"

CParamSection::~CParamSection() = default;

CString CParamSection::GetValueText() const { return CString(); }
