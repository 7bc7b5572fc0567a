// The serial number dialog on the service page, and the label codes sorted by the INI patterns.
#include <cstring>

#include "CSerialInputDlg.h"
#include "CSerialNumberDlg.h"
#include "FactoryFixture.h"
#include "LocDialog.h"
#include "resource.h"

namespace
{
class SerialNumberTest : public FactoryTest
{
protected:
    void SetUp() override { OpenScanner(); }
    std::string SerialField()
    {
        const std::vector<BYTE> page = ServicePage();
        return std::string(page.begin() + 108, page.begin() + 124);
    }
    void SetSerialField(const char* text)
    {
        // Callers pass at most 16 characters; the field is zeroed first, so a shorter serial
        // leaves NUL bytes behind it in the 128-byte page.
        std::vector<BYTE>& page = device->Store().EditBlob("service.data", 128);
        std::memset(page.data() + 108, 0, 16);
        std::memcpy(page.data() + 108, text, std::strlen(text));
    }
};

class SerialInputTest : public FactoryTest
{
protected:
    void SetUp() override
    {
        // As PatternRules shows, '#' stands for one decimal digit, '$' for one hexadecimal digit
        // of either case, '*' for any character, and other characters match only themselves;
        // lengths must agree.
        SetIni("Serial Number", "SERIAL_NUMBER", "QKR#####");
        SetIni("Serial Number", "MAC_ADDRESS", "$$$$$$$$$$$$");
        SetIni("Serial Number", "SSID", "SXH480-######");
    }
    // Each code typed into the input field and ended with Enter, as the barcode reader does.
    INT_PTR Scan(CSerialInputDlg& dlg, const std::vector<std::string>& codes, std::vector<std::string>* left)
    {
        // The handler runs once the dialog is shown modally and plays each code in turn.
        driver.OnModal(IDD_SERIAL_INPUT, [&](CDialog& d) {
            for (const std::string& code : codes)
            {
                driver.SetText(d, IDC_CODE_INPUT, code);
                driver.PressKey(SxhTestDriver::Item(d, IDC_CODE_INPUT), VK_RETURN);
                // A modal result other than -1 means the dialog has ended itself, so the remaining
                // codes are never typed and nothing more is recorded.
                if (d.m_nModalResult != -1)
                    return;
                // One entry per code that did not end the dialog: empty when the code was taken,
                // the code itself when it was left in the field.
                left->push_back(driver.GetText(d, IDC_CODE_INPUT));
            }
            // Running out of codes without the dialog ending closes it, which LocDoModal reports
            // as IDCANCEL.
            driver.Close(d.m_hWnd);
        });
        return LocDoModal(dlg, IDD_SERIAL_INPUT);
    }
};
} // namespace

TEST_F(SerialNumberTest, ShowsTheSerialAndWritesAtMostFifteenCharacters)
{
    SetSerialField("QK000001");
    const std::vector<BYTE> before = ServicePage();
    CSerialNumberDlg dlg;
    driver.OnModal(IDD_SERIAL_NUMBER, [&](CDialog& d) {
        EXPECT_EQ(driver.GetText(d, IDC_SERIAL_EDIT), "QK000001");
        driver.SetText(d, IDC_SERIAL_EDIT, "ABCDEFGHIJKLMNOPQRST");
        driver.Click(d, IDC_SET_SERIAL);
        EXPECT_TRUE(::IsWindow(d.m_hWnd)) << "the dialog stays open";
        // Twenty characters typed, fifteen stored: "ABCDEFGHIJKLMNO" and then the sixteenth byte
        // stays NUL.
        EXPECT_EQ(SerialField(), std::string("ABCDEFGHIJKLMNO") + '\0');
        driver.SetText(d, IDC_SERIAL_EDIT, "QK2");
        driver.Click(d, IDC_SET_SERIAL);
        driver.Click(d, IDCANCEL);
    });
    EXPECT_EQ(LocDoModal(dlg, IDD_SERIAL_NUMBER), IDCANCEL);
    // "QK2" plus 13 NULs fills the whole 16-byte field, so the 8-character serial written before
    // leaves no trace.
    EXPECT_EQ(SerialField(), std::string("QK2") + std::string(13, '\0')) << "no old serial bytes stay behind";
    EXPECT_EQ(std::string((LPCSTR)dlg.m_strSerial), "QK2");
    std::vector<BYTE> after = ServicePage();
    // Copying the old serial bytes over the new page leaves only the other 112 bytes to compare.
    std::memcpy(after.data() + 108, before.data() + 108, 16);
    EXPECT_EQ(after, before) << "only the serial field changes";
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(SerialNumberTest, DeviceErrorsAreShownAndLeaveTheField)
{
    SetSerialField("QK000001");
    // With this failure injected, loading shows one message box and leaves the edit empty. Writing
    // then shows a second box and stores nothing, so the field keeps "QK000001" and its 8 NULs.
    device->FailNext(0x28, 2, SimSense{2, 0x04, 0x00}, 0x8C);
    CSerialNumberDlg dlg;
    driver.OnModal(IDD_SERIAL_NUMBER, [&](CDialog& d) {
        EXPECT_EQ(driver.MessageBoxes().size(), 1u);
        EXPECT_EQ(driver.GetText(d, IDC_SERIAL_EDIT), "");
        driver.SetText(d, IDC_SERIAL_EDIT, "QK999999");
        driver.Click(d, IDC_SET_SERIAL);
        EXPECT_EQ(driver.MessageBoxes().size(), 2u);
        driver.Click(d, IDCANCEL);
    });
    LocDoModal(dlg, IDD_SERIAL_NUMBER);
    EXPECT_EQ(SerialField(), std::string("QK000001") + std::string(8, '\0'));
    EXPECT_EQ(std::string((LPCSTR)dlg.m_strSerial), "");
}

TEST_F(SerialInputTest, SortsTheCodesAndEndsOnceAllThreeAreHeld)
{
    CSerialInputDlg dlg;
    dlg.m_bWifi = TRUE;
    std::vector<std::string> left;
    // Trace: the serial is taken (""), "XYZ" matches no pattern and stays, the MAC is taken (""),
    // and the SSID completes the set and ends the dialog. Because of that, no fourth entry is
    // pushed.
    EXPECT_EQ(Scan(dlg, {"ABCDQKR00001", "XYZ", "0011aabbccdd", "SXH480-123456"}, &left), IDOK);
    EXPECT_EQ(left, (std::vector<std::string>{"", "XYZ", ""})) << "an unknown code stays in the field";
    EXPECT_EQ(std::string((LPCSTR)dlg.m_strSerialNumber), "ABCDQKR00001") << "the whole code is kept";
    EXPECT_EQ(std::string((LPCSTR)dlg.m_strMacAddress), "0011aabbccdd");
    EXPECT_EQ(std::string((LPCSTR)dlg.m_strSsid), "SXH480-123456");
}

TEST_F(SerialInputTest, WithoutWifiTheSerialAloneEndsIt)
{
    CSerialInputDlg dlg;
    std::vector<std::string> left;
    // With m_bWifi left unset, the SSID is still stored, but only the serial ends the dialog.
    EXPECT_EQ(Scan(dlg, {"SXH480-123456", "QKR00002"}, &left), IDOK);
    EXPECT_EQ(std::string((LPCSTR)dlg.m_strSerialNumber), "QKR00002");
    EXPECT_EQ(std::string((LPCSTR)dlg.m_strSsid), "SXH480-123456");
}

TEST_F(SerialInputTest, PatternRules)
{
    struct Row
    {
        const char* code;
        const char* pattern;
        BOOL match;
    } rows[] = {
        {"QK000001", "QK######", TRUE}, {"qk000001", "QK######", FALSE}, {"QK00000A", "QK######", FALSE},
        {"0aF9", "$$$$", TRUE},         {"0aG9", "$$$$", FALSE},         {"a-b", "***", TRUE},
        {"ab", "***", FALSE},           {"", "", TRUE},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CSerialInputDlg::MatchPattern(r.code, r.pattern), r.match) << r.code << " " << r.pattern;

    SetIni("Serial Number", "SERIAL_NUMBER", "$$$$$$$$");
    SetIni("Serial Number", "MAC_ADDRESS", "$$$$$$$$");
    SetIni("Serial Number", "SSID", "");
    CSerialInputDlg dlg;
    dlg.m_bWifi = TRUE;
    std::vector<std::string> left;
    // Each code fits both eight-'$' patterns and is taken as the serial. The MAC stays empty, and
    // with the SSID pattern empty the set is never complete, so the codes run out and the dialog
    // is cancelled.
    EXPECT_EQ(Scan(dlg, {"0011AABB", "0011AABC"}, &left), IDCANCEL);
    EXPECT_EQ(left, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(std::string((LPCSTR)dlg.m_strMacAddress), "") << "a code of both patterns is the serial number";
    EXPECT_FALSE(CSerialInputDlg::IsSsid("")) << "an empty pattern matches nothing";
    EXPECT_EQ(std::string((LPCSTR)dlg.m_strSerialNumber), "") << "Cancel takes the field's text as the serial";
}

TEST_F(SerialInputTest, TheOkButtonTakesACodeLikeEnterAndCancelKeepsTheField)
{
    CSerialInputDlg dlg;
    driver.OnModal(IDD_SERIAL_INPUT, [&](CDialog& d) {
        driver.SetText(d, IDC_CODE_INPUT, "0011AABBCCDD");
        driver.Click(d, IDC_CODE_OK);
        // The OK button hands the field's text to the same sorting as Enter, and the MAC code
        // shows in its own field.
        EXPECT_EQ(driver.GetText(d, IDC_MAC_CODE), "0011AABBCCDD");
        driver.SetText(d, IDC_CODE_INPUT, "typed by hand");
        driver.Close(d.m_hWnd);
    });
    EXPECT_EQ(LocDoModal(dlg, IDD_SERIAL_INPUT), IDCANCEL);
    // Cancelling takes the unsorted text left in the input field as the serial number.
    EXPECT_EQ(std::string((LPCSTR)dlg.m_strSerialNumber), "typed by hand");
}
