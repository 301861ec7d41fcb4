// The disk dialogs in a test host, driven by a second thread through their controls while the host's
// thread runs them: refused saves with their texts and nothing written, a good save closing the
// dialog and putting its values in force, the embedded panel, and the network-drive dialog.
#include <commctrl.h>
#include <atomic>
#include <utility>
#include <thread>
#include "civaultkeepapp.h"
#include "dlgdiskpanel.h"
#include "dlgnetdisk.h"
#include "listcell.h"
#include "netdiskentry.h"
#include "protectedtext.h"
#include "vaultfixture.h"
#include "vaultkeepres.h"
#include "vaultmessage.h"
#include "waitfor.h"
#include "windowtext.h"

namespace {

// The dialog runs on the test thread while a second thread presses its buttons, so the messages
// the program raises are recorded in one thread and polled from the other. That is why the fields
// below are reached under m_messageLock alone once a test is running.
class VaultDialogTest : public VaultTableTest {
protected:
    void SetUp() override
    {
        VaultTableTest::SetUp();
        // The observer keeps each message's id in order, but just the latest fill, the text put
        // into the message.
        SetVaultMessageFillObserver([this](int id, const std::wstring& fill) {
            CAutoLock guard(&m_messageLock);
            m_messages.push_back(id);
            m_lastFill = fill;
        });
        // Sizes are in MB, free space before total. The limits and cells expected in the tests are
        // worked out from these numbers: C has 9000 free of 300000, D has 8000 free of 200000.
        m_drives.Set({Fixed(L'C', 9000, 300000), Fixed(L'D', 8000, 200000)});
        CIVaultkeepApp::Get().Initialize(nullptr, SettingsFile().c_str(), 0);
        ASSERT_TRUE(CIDiskCtrl::Instance()->SetDelPath(L"VaultkeepTestNoRecordings"));
        // The captions are compared with their English texts, so the language is fixed here.
        CIVaultkeepApp::Get().SetLanguage(L"english");
    }
    void TearDown() override
    {
        // The first test switches the answer to No; it is put back to Yes so that the next test
        // does not inherit the refusal.
        SetVaultAnswer(true);
        SetVaultMessageObserver(nullptr);
        VaultTableTest::TearDown();
    }
    size_t MessageCount()
    {
        CAutoLock guard(&m_messageLock);
        return m_messages.size();
    }
    std::wstring LastFill()
    {
        CAutoLock guard(&m_messageLock);
        return m_lastFill;
    }
    // Gives 0 while no message has been raised.
    int LastMessage()
    {
        CAutoLock guard(&m_messageLock);
        return m_messages.empty() ? 0 : m_messages.back();
    }
    // Sets the panel's controls from any thread: the reserve text, the check of each row, the space-short entry.
    static void Fill(HWND panel, const wchar_t* reserve, std::vector<bool> checks, int shortIndex)
    {
        ::SendDlgItemMessageW(panel, IDC_RESERVE_EDIT, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(reserve));
        HWND list = ::GetDlgItem(panel, IDC_DISK_LIST);
        // Rows past the end of checks keep the state they had.
        for (size_t row = 0; row < checks.size(); ++row) {
            LVITEMW item = {};
            // The mask limits the change to the check box image, leaving selection and focus of
            // the row alone. Image 1 is the empty box and image 2 the ticked one.
            item.stateMask = LVIS_STATEIMAGEMASK;
            item.state = INDEXTOSTATEIMAGEMASK(checks[row] ? 2 : 1);
            ::SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
        }
        ::SendDlgItemMessageW(panel, IDC_SHORT_LIST, CB_SETCURSEL, shortIndex, 0);
    }
    std::wstring Cell(HWND panel, int row, int column)
    {
        return ListCellText(::GetDlgItem(panel, IDC_DISK_LIST), row, column);
    }
    // ReadSetting gives "(none)" for a key that is absent, so this holds just as long as no save
    // has gone through in the test.
    bool NothingWritten()
    {
        for (const wchar_t* key : {L"LEFTSIZE", L"AUTODEL", L"DISK_C", L"DISK_D", L"DISKTYPE_C"})
            if (ReadSetting(key) != L"(none)")
                return false;
        return true;
    }

    CLock m_messageLock;
    std::vector<int> m_messages;
    std::wstring m_lastFill;
};

TEST_F(VaultDialogTest, DiskManageRefusesBadInputAndClosesOnAGoodSave)
{
    HWND dialog = nullptr;
    std::atomic<bool> checked{false};
    // VAULTKEEP_DiskManage does not return until its dialog closes, so the thread that operates
    // the dialog has to be started before the call.
    std::thread operatorThread([&] {
        if (!WaitFor([&] {
                return dialog && ::IsWindow(dialog) &&
                       ::FindWindowExW(::GetDlgItem(dialog, IDC_MANAGE_GROUP), nullptr, nullptr, nullptr);
            }))
            return;
        // The panel is found as the first child of the group box. The 15 awaited next is the
        // length of "Disk management", the caption compared in full further down.
        HWND panel = ::FindWindowExW(::GetDlgItem(dialog, IDC_MANAGE_GROUP), nullptr, nullptr, nullptr);
        // The dialog's start ends with its caption.
        EXPECT_TRUE(WaitFor([&] { return ::GetWindowTextLengthW(dialog) == 15; }));
        EXPECT_EQ(::SendDlgItemMessageW(panel, IDC_DISK_LIST, LVM_GETITEMCOUNT, 0, 0), 2);
        // The columns are letter, total, used and free: for C, 300000 - 9000 = 291000 used.
        EXPECT_EQ(Cell(panel, 0, 0), L"C");
        EXPECT_EQ(Cell(panel, 0, 1), L"300000");
        EXPECT_EQ(Cell(panel, 0, 2), L"291000");
        EXPECT_EQ(Cell(panel, 1, 3), L"8000");
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(panel, IDC_ADD_NET_DISK)));
        // No caption of the template's own (Chinese) is left for another language.
        for (const auto& item : {std::make_pair(IDC_ADD_NET_DISK, L"Add network drive..."),
                                 std::make_pair(IDC_PANEL_GROUP, L"Disk management"),
                                 std::make_pair(IDC_RESERVE_LABEL, L"Reserved space"),
                                 std::make_pair(IDC_RESERVE_UNIT, L"MB")}) {
            const std::wstring text = ::ItemText(panel, item.first);
            EXPECT_STREQ(text.c_str(), item.second) << item.first;
        }
        const std::wstring caption = ::WindowText(dialog);
        EXPECT_STREQ(caption.c_str(), L"Disk management");
        // The upper limit depends on the ticked drives, so 200000 is out of range for D but merely
        // unreachable for C. The last row sits on the edge: 3881 plus the 5120 MB to spare is
        // 9001, one more than C has free.
        struct {
            const wchar_t* reserve;
            std::vector<bool> checks;
            int text;
        } const refused[] = {
            {L"1023", {true, true}, IDS_RESERVE_RANGE}, {L"", {true, true}, IDS_RESERVE_RANGE},
            {L"12a", {true, true}, IDS_RESERVE_RANGE},  {L"300001", {true, true}, IDS_RESERVE_RANGE},
            {L"-1", {true, true}, IDS_RESERVE_RANGE},   {L"2048", {false, false}, IDS_NO_DISK_CHECKED},
            // D alone (200000 MB) cannot keep 200000 MB free with room to spare; C could.
            {L"200000", {false, true}, IDS_RESERVE_RANGE},
            // C has 9000 MB free and no recordings: the operator is asked, and says No.
            {L"200000", {true, false}, IDS_RESERVE_UNREACHABLE},
            {L"3881", {true, false}, IDS_RESERVE_UNREACHABLE},
        };
        // With Yes, the two unreachable rows would be saved and the dialog would close in the
        // middle of the loop.
        SetVaultAnswer(false);
        for (auto& c : refused) {
            // Counted before the click is posted. Several rows expect the same text, so a new
            // message is recognised by the count growing, not by its id.
            size_t before = MessageCount();
            Fill(panel, c.reserve, c.checks, 1);
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            EXPECT_TRUE(WaitFor([&] { return MessageCount() > before; })) << "no refusal";
            EXPECT_EQ(LastMessage(), c.text);
            EXPECT_TRUE(::IsWindow(dialog));
            EXPECT_TRUE(NothingWritten());
        }
        // The last question quotes what C can offer: its 9000 MB free, with no recordings to add
        // to it.
        EXPECT_EQ(LastFill(), L"9000");
        SetVaultAnswer(true);
        // One MB less than the last refusal: 3880 + 5120 is exactly 9000, so the reserve fits.
        Fill(panel, L"3880", {true, false}, 0);
        // The click posted next can destroy the dialog at any moment, so it is the thread's last
        // act and the flag is set ahead of it.
        checked = true;
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    // The handle arrives through the second argument while the call is still running, which is how
    // the other thread finds the dialog.
    EXPECT_EQ(VAULTKEEP_DiskManage(0, &dialog), 0);
    // The thread uses this function's locals by reference, so it must end before they are read or
    // go out of scope.
    operatorThread.join();
    ASSERT_TRUE(checked);
    EXPECT_FALSE(::IsWindow(dialog));
    EXPECT_EQ(ReadSetting(L"DISK_C"), L"1");
    EXPECT_EQ(ReadSetting(L"DISK_D"), L"0");
    EXPECT_EQ(ReadSetting(L"DISKTYPE_C"), L"0");
    EXPECT_EQ(ReadSetting(L"DISKTYPE_D"), L"0");
    EXPECT_EQ(ReadSetting(L"LEFTSIZE"), L"3880");
    EXPECT_EQ(ReadSetting(L"AUTODEL"), L"0");
    // Both start at values other than the expected ones, so an export that leaves its argument
    // untouched is noticed.
    int reserve = 0, autoDelete = 1;
    VAULTKEEP_GetReservedSpace(&reserve);
    VAULTKEEP_GetDiskNoSpaceOperateType(&autoDelete);
    EXPECT_EQ(reserve, 3880);
    EXPECT_EQ(autoDelete, 0);
    // Here 0 is the answer for the ticked drive and 1 for the one left unticked.
    EXPECT_EQ(VAULTKEEP_IsDiskWrite(L'C'), 0);
    EXPECT_EQ(VAULTKEEP_IsDiskWrite(L'D'), 1);
}

// The embedded panel has no modal loop of its own, so this test needs no second thread: it pumps
// the messages itself and calls the save export directly.
TEST_F(VaultDialogTest, EmbeddedPanelKeepsEnterAndSavesThroughTheExport)
{
    HWND host = ::CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 600, 420, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    HWND panel = nullptr;
    ASSERT_EQ(VAULTKEEP_ShowDiskManage(host, &panel), 0);
    ASSERT_TRUE(::IsWindow(panel));
    EXPECT_EQ(::GetParent(panel), host);
    const std::wstring frame = ::ItemText(panel, IDC_PANEL_GROUP);
    EXPECT_STREQ(frame.c_str(), L"Disk management");

    HWND edit = ::GetDlgItem(panel, IDC_RESERVE_EDIT);
    ::SetFocus(edit);
    // In an ordinary dialog Enter and Escape act as OK and Cancel. Inside a host they must neither
    // close the panel nor start a save.
    for (UINT key : {VK_RETURN, VK_ESCAPE}) {
        ::PostMessageW(edit, WM_KEYDOWN, key, 0);
        ::PostMessageW(edit, WM_CHAR, key, 0);
        ::PostMessageW(edit, WM_KEYUP, key, 0xC0000001);
        // The host's loop, with the layer's pre-translation walk as the recording component runs it.
        MSG msg;
        // PeekMessageW ends the loop once the queue is empty, where GetMessageW would block.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A message the walk has consumed must not be dispatched as well.
            if (!CWnd::WalkPreTranslateTree(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }
    EXPECT_TRUE(::IsWindow(panel));
    EXPECT_TRUE(NothingWritten());
    EXPECT_EQ(MessageCount(), 0u);

    // D has 8000 MB free: 4096 leaves less than 5120 MB spare, and the operator saves it all the same.
    Fill(panel, L"4096", {false, true}, 1);
    // 8000 - 4096 leaves 3904 MB, so the question is raised; the answer in force is Yes and the
    // export reports 0 for a completed save.
    EXPECT_EQ(VAULTKEEP_SaveDiskConfig(panel), 0);
    EXPECT_EQ(LastMessage(), IDS_RESERVE_UNREACHABLE);
    EXPECT_EQ(ReadSetting(L"LEFTSIZE"), L"4096");
    EXPECT_EQ(ReadSetting(L"DISK_D"), L"1");
    // A value out of range is refused outright, whatever the answer, and the export returns 1.
    Fill(panel, L"100", {false, true}, 1);
    EXPECT_EQ(VAULTKEEP_SaveDiskConfig(panel), 1);
    EXPECT_EQ(LastMessage(), IDS_RESERVE_RANGE);

    ::DestroyWindow(host);
    // Destroying the host takes its child panel along. The stale handle, a null panel and a null
    // host are then each turned down with 1.
    EXPECT_FALSE(::IsWindow(panel));
    EXPECT_EQ(VAULTKEEP_SaveDiskConfig(panel), 1);
    EXPECT_EQ(VAULTKEEP_SaveDiskConfig(nullptr), 1);
    EXPECT_EQ(VAULTKEEP_ShowDiskManage(nullptr, &panel), 1);
}

TEST_F(VaultDialogTest, NetDiskDialogStoresItsKeysProtected)
{
    CDlgNetDisk net;
    std::atomic<HWND> window{nullptr};
    std::thread operatorThread([&] {
        // Finding the window is not enough: the share field must exist too, which tells this
        // dialog from others of the standard class and shows that its controls have been created.
        if (!WaitFor([&] {
                return (window = ::FindWindowW(L"#32770", L"")) != nullptr && ::GetDlgItem(window, IDC_NET_SHARE);
            }))
            return;
        HWND dialog = window;
        for (const auto& label : {std::make_pair(IDC_NET_LETTER_LABEL, L"Drive letter"),
                                  std::make_pair(IDC_NET_SHARE_LABEL, L"Share name"), std::make_pair(IDOK, L"OK"),
                                  std::make_pair(IDCANCEL, L"Cancel")}) {
            const std::wstring text = ::ItemText(dialog, label.first);
            EXPECT_STREQ(text.c_str(), label.second) << label.first;
        }
        auto set = [&](int id, const wchar_t* text) {
            ::SendDlgItemMessageW(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        };
        ::SendDlgItemMessageW(dialog, IDC_NET_LETTER, CB_SETCURSEL, 2, 0);  // E:
        set(IDC_NET_USER, L"op");
        set(IDC_NET_PASSWORD, L"pw77");
        set(IDC_NET_ADDRESS, L"10.1.2.3\\x");
        set(IDC_NET_SHARE, L"rec");
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // The backslash in the address gets the entry refused. The dialog stays open with its
        // other fields filled, so correcting the address alone is enough for the second OK.
        EXPECT_TRUE(WaitFor([&] { return MessageCount() == 1; }));
        EXPECT_EQ(LastMessage(), IDS_NET_DISK_INCOMPLETE);
        EXPECT_EQ(ReadSetting(L"DISKNETIP_E"), L"(none)");
        set(IDC_NET_ADDRESS, L"10.1.2.3");
        ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(net.DoModal(), IDOK);
    operatorThread.join();
    EXPECT_EQ(ReadSetting(L"DISKNETUSER_E"), L"op");
    EXPECT_EQ(ReadSetting(L"DISKNETIP_E"), L"10.1.2.3");
    EXPECT_EQ(ReadSetting(L"DISKNETNAME_E"), L"rec");
    std::wstring plain;
    // User, address and share are stored as typed, but the password is kept as protected hex text,
    // so it is turned back before being compared.
    EXPECT_TRUE(UnprotectHexText(ReadSetting(L"DISKNETPSW_E"), plain));
    EXPECT_EQ(plain, L"pw77");
}

}  // namespace
