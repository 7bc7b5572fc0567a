// The program from start to its main dialog and out again, for timing from outside the process
// (for example with /usr/bin/time -v): the simulated scanner, the key file beside this program,
// the access-code file that SXH_ACCESS_CODES names (for this test program only; the tool reads the
// table beside it), and a user who closes the main dialog at once.
#include <cstdio>
#include <cstdlib>

#include "AccessCodes.h"
#include "CZeltoToolApp.h"
#include "SxhTestDriver.h"
#include "resource.h"
#include "WinTestHooks.h"

int main()
{
    SxhAllowTestHooks();
    SxhTestDriver driver;
    bool shown = false;
    driver.OnModal(IDD_ZELTOTOOL_DIALOG, [&](CDialog& dlg) {
        shown = true;
        driver.Click(dlg, IDC_CLOSE);
    });
    SetAccessCodeFilePathForTest(std::getenv("SXH_ACCESS_CODES"));
    CZeltoToolApp app;
    app.InitInstance();
    if (!shown)
        std::fprintf(stderr, "the main dialog did not open\n");
    return shown ? 0 : 1;
}
