#include "CPageData.h"

CPageData::~CPageData() = default;
