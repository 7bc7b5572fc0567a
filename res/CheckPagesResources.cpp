// The check wizard's pages: the sensor page with its sensor pictures, the ultrasonic, motor, CMOS,
// firmware version and final pages, and the sensor state bitmaps.
#include "ResourceTables.h"
#include "WinMessages.h"
#include "resource.h"

namespace
{
// Style sets for the items below. The anonymous namespace keeps them private to this file, so the
// same names in the other resource files do not clash.
const DWORD kChild = WS_CHILD | WS_VISIBLE;
// The tab-stop variant is used only for the three buttons, so keyboard focus cycles among them
// alone.
const DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// Pages are child controls inside a host window rather than popups, which is why there is no
// WS_POPUP or modal frame here.
const DWORD kPage = WS_CHILD | WS_CAPTION | DS_SETFONT | DS_CONTROL;
// Bitmap statics; SS_CENTERIMAGE keeps each 16 by 16 bitmap at its own size in the middle of its
// control instead of resizing to it.
const DWORD kPicture = kChild | SS_BITMAP | SS_CENTERIMAGE;
// Bordered, read-only, horizontally scrolling edits, used for the USS sonic and noise numbers.
const DWORD kReadOnly = kChild | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;

// Takes the item count from the array type at compile time, so it cannot drift when rows are added
// or removed.
template <size_t N> constexpr int Count(const SXH_DLGITEM (&)[N]) { return int(N); }

// The part every page shares: a label and a result picture for each check, status and result lines
// and the three buttons.
#define SXH_CHECK_PAGE_COMMON(fw, uss, sensor, cmos, motor) \
    {SXH_CLASS_STATIC, 0xFFFF, "Sensor Check", 7, 10, 80, 8, kChild | SS_LEFT, 0}, \
    {SXH_CLASS_STATIC, sensor, "", 90, 7, 16, 16, kPicture, 0}, \
    {SXH_CLASS_STATIC, 0xFFFF, "USS Check", 7, 30, 80, 8, kChild | SS_LEFT, 0}, \
    {SXH_CLASS_STATIC, uss, "", 90, 27, 16, 16, kPicture, 0}, \
    {SXH_CLASS_STATIC, 0xFFFF, "Motor Check", 7, 50, 80, 8, kChild | SS_LEFT, 0}, \
    {SXH_CLASS_STATIC, motor, "", 90, 47, 16, 16, kPicture, 0}, \
    {SXH_CLASS_STATIC, 0xFFFF, "CMOS Check", 7, 70, 80, 8, kChild | SS_LEFT, 0}, \
    {SXH_CLASS_STATIC, cmos, "", 90, 67, 16, 16, kPicture, 0}, \
    {SXH_CLASS_STATIC, 0xFFFF, "Firmware Version Check", 7, 90, 80, 8, kChild | SS_LEFT, 0}, \
    {SXH_CLASS_STATIC, fw, "", 90, 87, 16, 16, kPicture, 0}, \
    {SXH_CLASS_STATIC, IDC_CHECK_STATUS, "", 115, 7, 180, 40, kChild | SS_LEFT | WS_BORDER, 0}, \
    {SXH_CLASS_STATIC, IDC_CHECK_RESULTS, "", 115, 52, 180, 60, kChild | SS_LEFT | WS_BORDER, 0}, \
    {SXH_CLASS_BUTTON, IDC_CHECK_RETRY, "Retry", 135, 118, 50, 14, kTab | BS_PUSHBUTTON, 0}, \
    {SXH_CLASS_BUTTON, IDC_CHECK_SKIP, "Ski&p", 190, 118, 50, 14, kTab | BS_PUSHBUTTON, 0}, \
    {SXH_CLASS_BUTTON, IDC_CHECK_RETRY_ALL, "Retry All", 245, 118, 50, 14, kTab | BS_PUSHBUTTON, 0}

// Passes the shared IDC_RESULT_* ids in the macro's parameter order (firmware, USS, sensor, CMOS,
// motor), which differs from the top-to-bottom order of the rows; only the sensor page uses its
// own IDC_SENSOR_RESULT_* ids.
#define SXH_CHECK_PAGE_DEFAULT \
    SXH_CHECK_PAGE_COMMON(IDC_RESULT_FIRMWARE, IDC_RESULT_USS, IDC_RESULT_SENSOR, IDC_RESULT_CMOS, IDC_RESULT_MOTOR)

// Below the common part: one live and one seen picture per sensor.
const SXH_DLGITEM kSensorItems[] = {
    SXH_CHECK_PAGE_COMMON(IDC_SENSOR_RESULT_FIRMWARE, IDC_SENSOR_RESULT_USS, IDC_SENSOR_RESULT_SENSOR,
                          IDC_SENSOR_RESULT_CMOS, IDC_SENSOR_RESULT_MOTOR),
    {SXH_CLASS_STATIC, 1292, "", 7, 140, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1299, "", 7, 158, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1293, "", 27, 140, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1300, "", 27, 158, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1294, "", 47, 140, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1301, "", 47, 158, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1295, "", 67, 140, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1302, "", 67, 158, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1296, "", 87, 140, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1303, "", 87, 158, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1297, "", 107, 140, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1304, "", 107, 158, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1310, "", 127, 140, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1314, "", 127, 158, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1315, "", 147, 140, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1316, "", 147, 158, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1317, "", 167, 140, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1367, "", 167, 158, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1318, "", 187, 140, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, 1321, "", 187, 158, 16, 16, kPicture, 0},
};

// Adds two rows, each a label, a progress bar and a read-only number, with two pictures to their
// right; the lower row ends at y 166, inside the 180-unit page.
const SXH_DLGITEM kUssItems[] = {
    SXH_CHECK_PAGE_DEFAULT,
    {SXH_CLASS_STATIC, 0xFFFF, "Sonic", 7, 140, 30, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_PROGRESS, IDC_USSX_SONIC_BAR, "", 40, 140, 150, 10, kChild | WS_BORDER, 0},
    {SXH_CLASS_EDIT, IDC_USSX_SONIC, "", 195, 139, 20, 12, kReadOnly, 0},
    {SXH_CLASS_STATIC, 0xFFFF, "Noise", 7, 156, 30, 8, kChild | SS_LEFT, 0},
    {SXH_CLASS_PROGRESS, IDC_USSX_NOISE_BAR, "", 40, 156, 150, 10, kChild | WS_BORDER, 0},
    {SXH_CLASS_EDIT, IDC_USSX_NOISE, "", 195, 155, 20, 12, kReadOnly, 0},
    {SXH_CLASS_STATIC, IDC_USSX_DETECT_PAPER, "", 225, 140, 16, 16, kPicture, 0},
    {SXH_CLASS_STATIC, IDC_USSX_DETECT, "", 245, 140, 16, 16, kPicture, 0},
};

// The motor, CMOS and firmware pages all share this one array, so an edit here changes all three.
const SXH_DLGITEM kPlainItems[] = {SXH_CHECK_PAGE_DEFAULT};

// The verdict static spans y 138 to 198, which is why the final page is 200 units high instead of
// 180.
const SXH_DLGITEM kFinalItems[] = {
    SXH_CHECK_PAGE_DEFAULT,
    {SXH_CLASS_STATIC, IDC_FINAL_VERDICT, "", 7, 138, 288, 60, kChild | SS_LEFT, 0},
};

// A sensor that reads on: a filled amber lamp; off: a grey ring.
void PaintSensorOn(DWORD* px, int w, int h)
{
    // Fills w*h pixels row by row, so px must hold at least w*h DWORDs.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Twice the offset from the image centre, kept as an integer: for w = 16, x runs 0..15
            // and dx runs -15..15 in odd steps, symmetric about the middle.
            const int dx = 2 * x - w + 1, dy = 2 * y - h + 1;
            // Compares the squared doubled distance with w*h*3/4. At 16 by 16 that is 192, a
            // radius of about 6.9 pixels, so the disc stays inside the 8-pixel half width.
            px[y * w + x] = dx * dx + dy * dy < w * h * 3 / 4 ? 0xF0B020 : 0xF0F0F0;
        }
}

void PaintSensorOff(DWORD* px, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Uses the same doubled, centred offsets as PaintSensorOn, so the ring lines up with
            // the filled disc.
            const int dx = 2 * x - w + 1, dy = 2 * y - h + 1, r = dx * dx + dy * dy;
            // The inner bound w*h/3 is 85 at 16 by 16 under integer division, a radius of about
            // 4.6 pixels. Only the band from about 4.6 to 6.9 pixels gets the ring colour, and the
            // centre keeps the background.
            px[y * w + x] = r < w * h * 3 / 4 && r > w * h / 3 ? 0x808080 : 0xF0F0F0;
        }
}
} // namespace

// Each check page is 302 by 180 with the page style. The common rows reach x 295, and the sensor
// pictures end at y 174.
const SXH_DLGTEMPLATE g_dlgPspSensorCheck = {IDD_PSP_SENSOR_CHECK, "Sensor Check", 0, 0, 302, 180, kPage, 0,
                                             "MS Sans Serif", 8, kSensorItems, Count(kSensorItems), NULL};
const SXH_DLGTEMPLATE g_dlgPspUssCheck = {IDD_PSP_USS_CHECK, "USS Check", 0, 0, 302, 180, kPage, 0,
                                          "MS Sans Serif", 8, kUssItems, Count(kUssItems), NULL};
const SXH_DLGTEMPLATE g_dlgPspMotorCheck = {IDD_PSP_MOTOR_CHECK, "Motor Check", 0, 0, 302, 180, kPage, 0,
                                            "MS Sans Serif", 8, kPlainItems, Count(kPlainItems), NULL};
const SXH_DLGTEMPLATE g_dlgPspCmosCheck = {IDD_PSP_CMOS_CHECK, "CMOS Check", 0, 0, 302, 180, kPage, 0,
                                           "MS Sans Serif", 8, kPlainItems, Count(kPlainItems), NULL};
const SXH_DLGTEMPLATE g_dlgPspFirmwareCheck = {IDD_PSP_FIRMWARE_CHECK, "Firmware Version Check", 0, 0, 302, 180,
                                               kPage, 0, "MS Sans Serif", 8, kPlainItems, Count(kPlainItems), NULL};
// The final page is the only one with a different height (200) and a different caption from its
// label rows.
const SXH_DLGTEMPLATE g_dlgPspFinalPage = {IDD_PSP_FINAL_PAGE, "Check Result", 0, 0, 302, 200, kPage, 0,
                                           "MS Sans Serif", 8, kFinalItems, Count(kFinalItems), NULL};

// Defines one 16 by 16 bitmap resource whose pixels are produced by the given paint function.
#define SXH_SENSOR_BITMAP(name, id, paint) const SXH_BITMAPRES name = {id, 16, 16, NULL, paint}
// This list alone decides which id gets the lit disc and which the ring; both kinds share the same
// size and background.
SXH_SENSOR_BITMAP(g_bmpSensor137, 137, PaintSensorOn);
SXH_SENSOR_BITMAP(g_bmpSensor138, 138, PaintSensorOff);
SXH_SENSOR_BITMAP(g_bmpSensor139, 139, PaintSensorOff);
SXH_SENSOR_BITMAP(g_bmpSensor140, 140, PaintSensorOff);
SXH_SENSOR_BITMAP(g_bmpSensor141, 141, PaintSensorOff);
SXH_SENSOR_BITMAP(g_bmpSensor142, 142, PaintSensorOn);
SXH_SENSOR_BITMAP(g_bmpSensor143, 143, PaintSensorOn);
SXH_SENSOR_BITMAP(g_bmpSensor144, 144, PaintSensorOn);
SXH_SENSOR_BITMAP(g_bmpSensor157, 157, PaintSensorOff);
SXH_SENSOR_BITMAP(g_bmpSensor158, 158, PaintSensorOn);
SXH_SENSOR_BITMAP(g_bmpSensor211, 211, PaintSensorOff);
SXH_SENSOR_BITMAP(g_bmpSensor212, 212, PaintSensorOn);
SXH_SENSOR_BITMAP(g_bmpSensor213, 213, PaintSensorOff);
SXH_SENSOR_BITMAP(g_bmpSensor214, 214, PaintSensorOn);
SXH_SENSOR_BITMAP(g_bmpSensor215, 215, PaintSensorOff);
SXH_SENSOR_BITMAP(g_bmpSensor216, 216, PaintSensorOn);
SXH_SENSOR_BITMAP(g_bmpSensor223, 223, PaintSensorOff);
SXH_SENSOR_BITMAP(g_bmpSensor224, 224, PaintSensorOn);
SXH_SENSOR_BITMAP(g_bmpSensor225, 225, PaintSensorOn);
SXH_SENSOR_BITMAP(g_bmpSensor226, 226, PaintSensorOff);
