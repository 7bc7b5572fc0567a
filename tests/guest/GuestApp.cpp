// The tool's own start-up on a real unit: the application object from login (the key file beside
// this program, the code file that SXH_ACCESS_CODES names) through the device loop to the main
// dialog, with no simulated unit in this process, so the scanner it finds is the one that the
// kernel presents as /dev/sgN. The unit is first given a serial number and a total count of its
// own; the main dialog must show them. One result line goes to the file given.
//
// sxh_guest_app RESULT_FILE CONTROL_SOCKET
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "AccessCodes.h"
#include "GuestControl.h"
#include "CZeltoToolApp.h"
#include "SxhTestDriver.h"
#include "resource.h"
#include "WinTestHooks.h"

namespace
{
const char kSerial[] = "GX480-31B";
const unsigned kTotal = 271828;

// The unit's identity, set through its control socket; true when it answered "ok".
bool SetIdentity(const char* control)
{
    return GuestControlRequest(control, "identity " + std::string(kSerial) + " " + std::to_string(kTotal));
}

std::string Run(const char* control)
{
    if (std::getenv("SXH_SIMULATOR"))
        return "SXH_SIMULATOR is set: this run is for real units only";
    if (!SetIdentity(control))
        return "the unit did not take its identity";

    SxhTestDriver driver;
    driver.SetModalTimeout(60000);
    std::string productLine, total;
    bool configShown = false;
    driver.OnModal(IDD_ZELTOTOOL_DIALOG, [&](CDialog& dlg) {
        productLine = driver.GetText(dlg, IDC_PRODUCT_LINE);
        total = driver.GetText(dlg, IDC_TOTAL_COUNT);
        driver.Click(dlg, IDC_CLOSE);
    });
    // No unit found: the tool asks for its configuration.
    driver.OnModal(IDD_CONFIG, [&](CDialog& dlg) {
        configShown = true;
        driver.Close(dlg.m_hWnd);
    });
    SetAccessCodeFilePathForTest(std::getenv("SXH_ACCESS_CODES"));
    CZeltoToolApp app;
    app.InitInstance();
    app.ExitInstance();

    std::printf("GUEST-TEXT: main dialog product line \"%s\", total count \"%s\"\n", productLine.c_str(),
                total.c_str());
    for (const auto& box : driver.MessageBoxes())
        std::printf("GUEST-TEXT: message box \"%s\"\n", box.text.c_str());
    if (configShown)
        return "the tool found no unit and asked for its configuration";
    if (driver.OpenedDialogs().empty() || driver.OpenedDialogs().back() != IDD_ZELTOTOOL_DIALOG)
        return "the main dialog did not open";
    if (productLine.find("SX-H480") == std::string::npos)
        return "the product line is not the unit's INQUIRY: \"" + productLine + "\"";
    if (productLine.find("Serial No : " + std::string(kSerial)) == std::string::npos)
        return "the product line lacks the unit's serial number: \"" + productLine + "\"";
    if (total != std::to_string(kTotal))
        return "the total count is not the unit's: \"" + total + "\"";
    if (!driver.Failures().empty())
        return driver.Failures().front();
    return {};
}
} // namespace

int main(int argc, char** argv)
{
    SxhAllowTestHooks();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s RESULT_FILE CONTROL_SOCKET\n", argv[0]);
        return 2;
    }
    const std::string failure = Run(argv[2]);
    const std::string line = failure.empty() ? "GUEST-APP: PASS the main dialog shows the unit on /dev/sg0"
                                             : "GUEST-APP: FAIL " + failure;
    std::printf("%s\n", line.c_str());
    if (FILE* f = std::fopen(argv[1], "w"))
    {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
    return failure.empty() ? 0 : 1;
}
