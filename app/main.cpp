#include "CZeltoToolApp.h"

// The one application object; its InitInstance is the whole run.
CZeltoToolApp theApp;

int main()
{
#ifdef SXH_DEMONSTRATION
    // The demonstration's program reaches no real unit, so the published codes beside it may open it.
    theApp.AllowDemonstrationCodes();
#endif
    theApp.InitInstance();
    return theApp.ExitInstance();
}
