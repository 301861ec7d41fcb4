// The position report interval dialog under Xvfb: its opening value and the checks of OK.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "cwinapp.h"
#include "admin/dlggpsinterval.h"
#include "langfile.h"
#include "ownerwindow.h"
#include "pump.h"
#include "windowtext.h"

namespace {
// Collects the alerts instead of showing them, so OK can be tested with nobody there to close a
// message box.
class ProbeInterval : public CDlgGpsInterval {
public:
    std::vector<std::wstring> alerts;

protected:
    int Alert(LPCWSTR text) override
    {
        alerts.push_back(text);
        return IDOK;
    }
};

// Texts "tN", but 64003 with places for its two numbers.
class GpsIntervalDialog : public testing::Test {
protected:
    TestLanguage language{{10001, 10003, 64000, 64001, 64002, 64004}, {{64003, "from %d to %d"}}};
};
}  // namespace

TEST_F(GpsIntervalDialog, OpensAtTenSeconds)
{
    ProbeInterval dlg;
    ASSERT_TRUE(dlg.Create(CDlgGpsInterval::IDD, nullptr));
    // The item is read as unsigned and without a success flag; text that is no number would give 0
    // and fail the comparison too.
    EXPECT_EQ(GetDlgItemInt(dlg.m_hWnd, 1196, nullptr, FALSE), 10u);
    const std::wstring caption = ::WindowText(dlg.m_hWnd);
    EXPECT_EQ(std::wstring(caption), L"t64004");
    // ES_NUMBER keeps anything but digits from being typed, but SetDlgItemTextW bypasses it, and
    // the range is left for OK to check.
    EXPECT_NE(GetWindowLongW(GetDlgItem(dlg.m_hWnd, 1196), GWL_STYLE) & ES_NUMBER, 0);
    dlg.DestroyWindow();
}

TEST_F(GpsIntervalDialog, OpensCentredOnItsOwner)
{
    COwnerWindow owner;
    ProbeInterval dlg;
    ASSERT_TRUE(dlg.Create(CDlgGpsInterval::IDD, CWnd::FromHandle(owner.Handle())));
    owner.ExpectCentres(dlg.m_hWnd);
    dlg.DestroyWindow();
}

// An empty field has its own text, 64002, while a number outside 1 to 3600 gets 64003 with both
// limits filled in. "99999999999" does not fit in 32 bits and must still count as too large, and
// "0042" is read as decimal 42, not as octal 34.
TEST_F(GpsIntervalDialog, OkChecksTheRange)
{
    struct Case {
        const wchar_t* typed;
        const wchar_t* alert;
        int interval;  // after OK; 10 when it stayed open
    } cases[] = {
        {L"", L"t64002", 10},
        {L"0", L"from 1 to 3600", 10},
        {L"3601", L"from 1 to 3600", 10},
        {L"99999999999", L"from 1 to 3600", 10},
        {L"1", nullptr, 1},
        {L"3600", nullptr, 3600},
        {L"0042", nullptr, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ProbeInterval dlg;
        ASSERT_TRUE(dlg.Create(CDlgGpsInterval::IDD, nullptr));
        SetDlgItemTextW(dlg.m_hWnd, 1196, c.typed);
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        Pump();
        // Stops the test on a wrong count, because alerts[0] is read next.
        ASSERT_EQ(dlg.alerts.size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(dlg.alerts[0], c.alert);
        }
        // Read from the object, since the window may already be gone after an accepted OK.
        EXPECT_EQ(dlg.GetInterval(), c.interval);
        if (dlg.m_hWnd)
            dlg.DestroyWindow();
    }
}
