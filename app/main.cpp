#include "CZeltoToolApp.h"

// The one application object; its InitInstance is the whole run.
CZeltoToolApp theApp;

int main()
{
    theApp.InitInstance();
    return theApp.ExitInstance();
}
