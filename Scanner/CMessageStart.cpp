#include "CMessageStart.h"

CMessageStart::~CMessageStart() = default;
