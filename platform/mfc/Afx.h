// The class library for code above the platform line: everything of it without windows.
#pragma once

#include "Windows.h"

#include "CArrayT.h"
#include "CCmdTarget.h"
#include "CCriticalSection.h"
#include "CException.h"
#include "CFile.h"
#include "CFileException.h"
#include "CFileFind.h"
#include "CInvalidArgException.h"
#include "CListT.h"
#include "CObject.h"
#include "CStdioFile.h"
#include "CString.h"
#include "CSyncObject.h"
#include "CUserException.h"
#include "CWinApp.h"
#include "CWinThread.h"
