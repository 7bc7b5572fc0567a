// A two-page wizard: Back, Next and Finish with the pages' activation calls.
#include <gtest/gtest.h>

#include "AfxWin.h"
#include "SxhTestDriver.h"
#include "resource.h"

namespace
{
// Each page callback appends here in call order. Every test clears it first because it outlives
// the tests, and the expected lists compare it whole.
std::vector<std::string> g_log;

// A page that logs each wizard callback under its own name. The last flag picks which buttons it
// asks for, and m_holdNext makes Next refuse to move on.
class CSamplePage : public CPropertyPage
{
public:
    CSamplePage(UINT id, const char* name, bool last) : CPropertyPage(id), m_name(name), m_last(last) {}

    // The buttons are posted, not sent, so they change only after the sheet's messages are pumped.
    // That is why the tests wait with PumpUntil after every page change.
    BOOL OnSetActive() override
    {
        g_log.push_back(m_name + ".SetActive");
        // As the check pages do: the buttons are posted to the sheet.
        GetParent()->PostMessage(PSM_SETWIZBUTTONS, 0, m_last ? PSWIZB_BACK | PSWIZB_FINISH : PSWIZB_NEXT);
        return CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override
    {
        g_log.push_back(m_name + ".KillActive");
        return CPropertyPage::OnKillActive();
    }
    // -1 keeps the sheet on this page and 0 lets it go on. The log shows Next is called before
    // KillActive, and a held Next is followed by no KillActive.
    LRESULT OnWizardNext() override
    {
        g_log.push_back(m_name + ".Next");
        return m_holdNext ? -1 : 0;
    }
    // TRUE lets the sheet close; DoModal then returns ID_WIZFINISH, and no KillActive is logged
    // for the last page.
    BOOL OnWizardFinish() override
    {
        g_log.push_back(m_name + ".Finish");
        return TRUE;
    }
    bool m_holdNext = false;

private:
    std::string m_name;
    bool m_last;
};

// Looks the button up on the sheet's window, since the wizard buttons belong to the sheet and not
// to a page.
HWND Button(CPropertySheet& s, int id)
{
    return ::GetDlgItem(s.m_hWnd, id);
}
} // namespace

// The callback runs once the sheet is up, inside DoModal, so every click and check below happens
// while the modal loop runs.
TEST(Wizard, BackNextAndFinishActivateThePagesInTurn)
{
    g_log.clear();
    SxhTestDriver d;
    CSamplePage one(IDD_SAMPLE_PAGE1, "one", false), two(IDD_SAMPLE_PAGE2, "two", true);
    CPropertySheet sheet("Sample Wizard");
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    sheet.SetWizardMode();
    d.OnPropertySheet(
        [&](CPropertySheet& s)
        {
            EXPECT_EQ(&s, &sheet);
            EXPECT_EQ(s.GetActiveIndex(), 0);
            EXPECT_EQ(one.GetParent(), &sheet);
            // On the first page the posted buttons enable Next only, so Back stays disabled and
            // Finish hidden.
            d.PumpUntil([&] { return d.IsEnabled(Button(s, ID_WIZNEXT)); }, 2000);
            EXPECT_FALSE(d.IsEnabled(Button(s, ID_WIZBACK)));
            EXPECT_FALSE(d.IsVisible(Button(s, ID_WIZFINISH)));

            one.m_holdNext = true;
            EXPECT_TRUE(d.Click(Button(s, ID_WIZNEXT)));
            EXPECT_EQ(s.GetActiveIndex(), 0); // the page kept the sheet where it was
            one.m_holdNext = false;
            EXPECT_TRUE(d.Click(Button(s, ID_WIZNEXT)));
            EXPECT_EQ(s.GetActiveIndex(), 1);
            EXPECT_FALSE(one.IsWindowVisible());
            EXPECT_TRUE(two.IsWindowVisible());
            // The last page's posted buttons: Finish in place of Next.
            d.PumpUntil([&] { return d.IsVisible(Button(s, ID_WIZFINISH)); }, 2000);
            EXPECT_FALSE(d.IsVisible(Button(s, ID_WIZNEXT)));

            // Back logs two.KillActive and then one.SetActive, with no Next call.
            EXPECT_TRUE(d.Click(Button(s, ID_WIZBACK)));
            EXPECT_EQ(s.GetActiveIndex(), 0);
            d.PumpUntil([&] { return d.IsVisible(Button(s, ID_WIZNEXT)); }, 2000);
            // Enter presses the default button, which is Next on the first page.
            d.PressKey(::GetDlgItem(one.m_hWnd, IDC_SAMPLE_PAGE_EDIT), VK_RETURN);
            EXPECT_EQ(s.GetActiveIndex(), 1);
            d.PumpUntil([&] { return d.IsVisible(Button(s, ID_WIZFINISH)); }, 2000);
            EXPECT_TRUE(d.Click(Button(s, ID_WIZFINISH)));
        });
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    EXPECT_EQ(g_log, (std::vector<std::string>{"one.SetActive", "one.Next", "one.Next", "one.KillActive",
                                               "two.SetActive", "two.KillActive", "one.SetActive", "one.Next",
                                               "one.KillActive", "two.SetActive", "two.Finish"}));
    // The pages went with the sheet.
    EXPECT_EQ(one.m_hWnd, (HWND)NULL);
    EXPECT_EQ(two.m_hWnd, (HWND)NULL);
    EXPECT_TRUE(d.Failures().empty());
}

TEST(Wizard, SetActivePageStartsAPageAgainAndCancelEndsTheSheet)
{
    g_log.clear();
    SxhTestDriver d;
    CSamplePage one(IDD_SAMPLE_PAGE1, "one", false), two(IDD_SAMPLE_PAGE2, "two", true);
    CPropertySheet sheet("Sample Wizard");
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    sheet.SetWizardMode();
    d.OnPropertySheet(
        [&](CPropertySheet& s)
        {
            s.SetActivePage(1);
            // Activating the page that is already active runs KillActive and SetActive on it
            // again, as the second two.KillActive/two.SetActive pair in the log shows.
            s.SetActivePage(1); // "Retry": the active page is activated once more
            s.SetActivePage(0);
            // Escape in the page's edit control cancels the sheet, and no KillActive is logged for
            // page one after it.
            d.PressKey(::GetDlgItem(one.m_hWnd, IDC_SAMPLE_PAGE_EDIT), VK_ESCAPE);
        });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"one.SetActive", "one.KillActive", "two.SetActive", "two.KillActive",
                                        "two.SetActive", "two.KillActive", "one.SetActive"}));
}
