// The upgrade prompt (template 305 from vexra.exe) run modally under Xvfb: its texts, the browser it
// hosts over frame 1376 (a fake control registered under the WebBrowser's class id, and the real one
// where this prefix can make it) and the two buttons.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "cwinapp.h"
#include "fakeolecontrol.h"
#include "langtable.h"
#include "paths.h"
#include "shell/resource.h"
#include "tempfolder.h"
#include "shell/upgradepromptdlg.h"
#include "programresources.h"
#include "windowtext.h"

namespace {

const CLSID kClsidWebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
const wchar_t kNotes[] = L"http://127.0.0.1:8080/release/notes.html?lang=english";
const UINT_PTR kSafetyTimer = 0x5afe;

// The templates come from the program itself, loaded as data.
// A language file whose text for id N is "T<N>".
struct TextsAsIds {
    TempFolder folder;
    explicit TextsAsIds(std::initializer_list<int> ids)
    {
        std::string text = "[STRING]\r\n";
        for (int id : ids)
            text += std::to_string(id) + "=T" + std::to_string(id) + "\r\n";
        TempFolder::WriteFile(folder.File(L"lang.ini"), text);
        CLangTable::ReleaseInstance();
        CLangTable::GetInstance()->SetLanguageFile(folder.File(L"lang.ini").c_str());
    }
    ~TextsAsIds() { CLangTable::ReleaseInstance(); }
};

// Once shown, notes what the prompt shows and presses one of its buttons as a user would.
class PromptProbe : public CUpgradePromptDlg {
public:
    explicit PromptProbe(int press) : m_nPress(press) {}

    std::wstring caption, okText, cancelText;
    HWND hostParent = nullptr;
    RECT hostRect = {}, frameRect = {};
    bool hostVisible = false;
    // Dispatch ids of the browser's own names, when a real browser was made.
    std::vector<DISPID> realIds;

    BOOL OnInitDialog() override
    {
        CUpgradePromptDlg::OnInitDialog();
        SetTimer(kSafetyTimer, 15000);
        caption = WindowText(m_hWnd);
        okText = WindowText(::GetDlgItem(m_hWnd, IDOK));
        cancelText = WindowText(::GetDlgItem(m_hWnd, IDCANCEL));
        HWND host = GetBrowserHost().m_hWnd;
        hostParent = ::GetParent(host);
        hostVisible = (::GetWindowLongW(host, GWL_STYLE) & WS_VISIBLE) != 0;
        ::GetClientRect(host, &hostRect);
        ::GetClientRect(::GetDlgItem(m_hWnd, IDC_UPGRADE_FRAME), &frameRect);
        if (IDispatch* browser = GetBrowserHost().GetDispatch()) {
            for (LPCWSTR name : {L"Navigate", L"Offline", L"Silent", L"RegisterAsBrowser", L"RegisterAsDropTarget",
                                 L"TheaterMode", L"AddressBar"}) {
                DISPID id = DISPID_UNKNOWN;
                LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
                browser->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
                realIds.push_back(id);
            }
        }
        ::PostMessageW(::GetDlgItem(m_hWnd, m_nPress), BM_CLICK, 0, 0);
        return TRUE;
    }
    void OnTimer(UINT_PTR id) override
    {
        if (id == kSafetyTimer)
            EndDialog(-2);
        else
            CUpgradePromptDlg::OnTimer(id);
    }

private:
    int m_nPress;
};

class UpgradePromptTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr))); }
    void TearDown() override { ::OleUninitialize(); }
    ProgramResources m_resources;
    TextsAsIds m_texts{10135, 10136, 10138};
};

}  // namespace

TEST_F(UpgradePromptTest, ShowsTheNotesInTheBrowserOverItsFrameAndEachButtonEndsWithItsResult)
{
    ASSERT_NE(nullptr, m_resources.module);
    CFakeOleControlClass browsers(kClsidWebBrowser);
    ASSERT_TRUE(browsers.IsRegistered());
    for (int press : {IDOK, IDCANCEL}) {
        PromptProbe prompt(press);
        prompt.SetAddress(kNotes);
        EXPECT_EQ(press, prompt.DoModal());
        EXPECT_EQ(L"T10138", prompt.caption);
        EXPECT_EQ(L"T10135", prompt.okText);
        EXPECT_EQ(L"T10136", prompt.cancelText);
        EXPECT_EQ(S_OK, prompt.GetBrowserResult());
        EXPECT_TRUE(prompt.hostVisible);
        EXPECT_EQ(prompt.frameRect.right, prompt.hostRect.right) << "the browser fills the frame";
        EXPECT_EQ(prompt.frameRect.bottom, prompt.hostRect.bottom);
        EXPECT_GT(prompt.hostRect.right, 100);

        CFakeOleControl* browser = browsers.Last();
        ASSERT_NE(nullptr, browser);
        struct Put {
            DISPID id;
            long value;
        } const expected[] = {{555, VARIANT_FALSE}, {550, VARIANT_FALSE}, {552, VARIANT_FALSE},
                              {553, VARIANT_FALSE}, {551, VARIANT_TRUE},  {554, VARIANT_TRUE}};
        ASSERT_EQ(7u, browser->calls.size());
        for (size_t i = 0; i < 6; ++i) {
            const CFakeOleControl::Call& call = browser->calls[i];
            EXPECT_EQ(expected[i].id, call.id) << i;
            EXPECT_EQ(DISPATCH_PROPERTYPUT, call.flags) << i;
            ASSERT_EQ(1u, call.args.size()) << i;
            EXPECT_EQ(VT_BOOL, call.args[0].vt) << i;
            EXPECT_EQ(expected[i].value, call.args[0].number) << "property " << call.id;
        }
        const CFakeOleControl::Call& navigate = browser->calls[6];
        EXPECT_EQ(104, navigate.id);
        EXPECT_EQ(DISPATCH_METHOD, navigate.flags);
        ASSERT_EQ(5u, navigate.args.size());
        EXPECT_EQ(kNotes, navigate.args[0].text);
        for (size_t i = 1; i < 5; ++i)
            EXPECT_EQ(VT_EMPTY, navigate.args[i].vt) << "no flags, frame, post data or headers";
        EXPECT_EQ("SetClientSite(null)", browser->events.back());
        EXPECT_EQ(1, browser->RefCount()) << "the prompt let go of its browser";
    }
}

// This prefix has no browser engine: the control may not be made at all, or be made and find no
// engine to show the page with. The prompt runs and both buttons end it either way.
TEST_F(UpgradePromptTest, TheSystemsBrowserOrNoneAndTheButtonsStillWork)
{
    for (int press : {IDOK, IDCANCEL}) {
        PromptProbe prompt(press);
        prompt.SetAddress(kNotes);
        EXPECT_EQ(press, prompt.DoModal());
        EXPECT_EQ(L"T10135", prompt.okText);
        HRESULT made = prompt.GetBrowserResult();
        EXPECT_NE(E_PENDING, made) << "the dialog tried";
        if (SUCCEEDED(made)) {
            // The ids the prompt uses are the browser's own.
            EXPECT_EQ((std::vector<DISPID>{104, 550, 551, 552, 553, 554, 555}), prompt.realIds);
        }
    }
}

TEST(UpgradePromptAddress, IsKeptUpTo259Characters)
{
    CUpgradePromptDlg prompt;
    EXPECT_STREQ(L"", prompt.GetAddress());
    std::wstring longAddress = L"http://host/" + std::wstring(400, L'a');
    prompt.SetAddress(longAddress.c_str());
    EXPECT_EQ(longAddress.substr(0, 259), prompt.GetAddress());
    prompt.SetAddress(nullptr);
    EXPECT_STREQ(L"", prompt.GetAddress());
}
