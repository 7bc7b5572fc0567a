/*
 * Builds the page from a zero-filled 128-byte template; the header reads the fields.
 */
#include "CServiceUserData.h"

namespace
{
const BYTE kTemplate[128] = {};
} // namespace

CServiceUserData::CServiceUserData() : CPageData(kTemplate, int(sizeof(kTemplate))) {}

CServiceUserData::~CServiceUserData() = default;
