// The device status list: its rows by feature bit 7, the value texts and the rule that an unchanged
// cell is never written again (LVM_SETITEMTEXT counted on the list window).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include "devices/devlistenerregistry.h"
#include "devtesthelpers.h"
#include "devtreefakes.h"
#include "devices/dlgdevlist.h"

using namespace DevTest;
using DevTreeFake::Narrow;

namespace {
// Global, like the saved procedure below, because a window procedure is a plain function without
// an object. Open() sets both anew for every test.
int g_textWrites = 0;
WNDPROC g_listProc = nullptr;

// Counts the message and still passes it on, so the list behaves as usual. Both the wide and the
// ANSI message are counted, so the check does not depend on which one the writer uses.
LRESULT CALLBACK CountingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == LVM_SETITEMTEXTW || message == LVM_SETITEMTEXTA)
        ++g_textWrites;
    return CallWindowProcW(g_listProc, hWnd, message, wParam, lParam);
}

class DevListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DevTreeFake::UseTestLanguage();
        m_host.Install();
        CDevStore::GetInstance().DeleteAll();
        DevInfoRecord mdvr = MakeRecord(1, "M1", "Bus", 1, 1, 1, 3);
        PutText(&mdvr, 0, "", 0);
        // Devices 1 and 3 are in group 3, which exists as North. Device 2 names group 42, which no
        // record defines, so its group cell must fall back to the text All.
        MergeRecords(CDevStore::GetInstance(),
                     {mdvr, MakeRecord(2, "P2", "Phone", 2, 1, 0, 42), MakeRecord(3, "D3", "Gate", 3, 1, 1, 3)},
                     {MakeGroup(3, "North", 0)});
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, L"panel", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
    }
    void TearDown() override
    {
        if (m_dlg.GetSafeHwnd())
            m_dlg.DestroyWindow();
        m_parent.DestroyWindow();
        // The host is a member of this fixture, so it is taken out of use before it is destroyed,
        // and after the dialog, which may still ask it.
        CDevTreeHost::Install(nullptr);
        CDevStore::GetInstance().DeleteAll();
    }
    void Open()
    {
        ASSERT_TRUE(m_dlg.Create(CDlgDevList::IDD, &m_parent));
        // The list is hooked after the dialog is created, so the labels written during creation
        // are not counted.
        HWND list = m_dlg.GetList().GetSafeHwnd();
        g_listProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
        g_textWrites = 0;
    }
    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> out;
        for (int row = 0; row < m_dlg.GetList().GetItemCount(); ++row)
            out.push_back(Narrow(m_dlg.GetList().GetItemText(row, column)));
        return out;
    }
    CDevBase* Device(int id) { return CDevStore::GetInstance().FindById(id); }

    DevTreeFake::RecordingRoles m_host;
    CWnd m_parent;
    CDlgDevList m_dlg;
};

TEST_F(DevListTest, RowsAndValuesByFeatureBitSeven)
{
    Open();
    EXPECT_EQ(std::vector<std::string>(
                  {"Type:", "Vehicle", "Number", "Company", "Group", "State", "Time", "Address", "Speed", "Value"}),
              Column(0));
    m_dlg.SetDevice(1);
    std::vector<std::string> values = Column(1);
    ASSERT_EQ(10u, values.size());
    EXPECT_EQ("MDVR", values[0]);
    EXPECT_EQ("Bus", values[1]);
    EXPECT_EQ("M1", values[2]);
    EXPECT_EQ("North", values[4]);
    EXPECT_EQ("Online", values[5]);
    EXPECT_EQ("None", values[9]);

    // A mobile device after an MDVR: its own type text, no company, unknown group, offline.
    Device(1)->SetAlarmFlag(1);
    // Moves from device 1 to 2 without a reset in between, so a cell left over from the MDVR would
    // show up here.
    m_dlg.SetDevice(2);
    values = Column(1);
    EXPECT_EQ("Moblie", values[0]);
    EXPECT_EQ("", values[3]);
    EXPECT_EQ("All", values[4]);
    EXPECT_EQ("Offline", values[5]);
    m_host.valueText = L"12 V";
    m_dlg.SetDevice(3);
    values = Column(1);
    EXPECT_EQ("DVR", values[0]);
    EXPECT_EQ("12 V", values[9]);
    // The alarm flag was set while device 1 was online, and Alarm takes the place of Online in the
    // state cell.
    m_dlg.SetDevice(1);
    EXPECT_EQ("Alarm", Column(1)[5]);
    // An unknown device leaves the list as it is.
    m_dlg.SetDevice(99);
    EXPECT_EQ("Bus", Column(1)[1]);
}

TEST_F(DevListTest, FeatureBitSevenDropsTheTypeRow)
{
    // Must be set before Open(), since the row labels are already there once the dialog is
    // created.
    m_host.feature7 = true;
    Open();
    std::vector<std::string> labels = Column(0);
    ASSERT_EQ(9u, labels.size());
    EXPECT_EQ("Name", labels[0]);
    m_dlg.SetDevice(3);
    // With the type row gone every value moves up by one, so the name is in row 0 and not in row
    // 1.
    EXPECT_EQ("Gate", Column(1)[0]);
}

TEST_F(DevListTest, UnchangedDeviceWritesNoCell)
{
    Open();
    m_dlg.SetDevice(1);
    // Shows that the counter really sees the writes, without which the zero below would prove
    // nothing.
    EXPECT_GT(g_textWrites, 0);
    g_textWrites = 0;
    // Sent and not left to the real timer, so the refresh has finished when the call returns.
    m_dlg.SendMessage(WM_TIMER, CDlgDevList::kTimerRefresh, 0);
    m_dlg.SendMessage(WM_TIMER, CDlgDevList::kTimerRefresh, 0);
    EXPECT_EQ(0, g_textWrites);
    Device(1)->SetOnline(0);
    m_dlg.SendMessage(WM_TIMER, CDlgDevList::kTimerRefresh, 0);
    // Only the state cell differs after the device goes offline, so exactly one write is allowed.
    EXPECT_EQ(1, g_textWrites);
    EXPECT_EQ("Offline", Column(1)[5]);
}
}
