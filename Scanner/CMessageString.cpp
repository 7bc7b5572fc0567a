#include "CMessageString.h"

CMessageString::~CMessageString() = default;
