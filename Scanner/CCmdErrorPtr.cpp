#include "CCmdErrorPtr.h"
