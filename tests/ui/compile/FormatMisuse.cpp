// Must not compile: a CString given for %s is caught by the compiler.
#include "CString.h"

void Misuse()
{
    CString name("scanner"), line;
    line.Format("%s", name);
}
