// sxh-sim-panel: a window beside the tool that operates its simulated unit by hand.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SimPanel.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    long pid = 0;
    // Only the form "--pid PID" is accepted. strtol gives 0 for text that is no number, which is
    // the same as giving no pid. Any other argument prints the usage and exits with 2.
    if (argc > 2 && std::strcmp(argv[1], "--pid") == 0)
        pid = std::strtol(argv[2], nullptr, 10);
    else if (argc > 1)
    {
        std::fprintf(stderr, "usage: sxh-sim-panel [--pid PID]   (the unit is found from SXH_SIMULATOR)\n");
        return 2;
    }
    const char* value = std::getenv("SXH_SIMULATOR");
    // An unset or empty value, or "0", stops the panel with exit code 2, because the unit can only
    // be found from this value.
    if (!value || !*value || std::strcmp(value, "0") == 0)
    {
        std::fprintf(
            stderr, "sxh-sim-panel: SXH_SIMULATOR is not set: give it the value the tool was started with\n");
        return 2;
    }
    SimPanel panel(value, pid);
    panel.show();
    return app.exec();
}
