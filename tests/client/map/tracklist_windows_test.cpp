/*
 * Drives the real track list dialog through its own controls and checks what it deletes, which
 * name it returns and what stays on disk. A test hands its steps to Run, which opens the dialog
 * modally; the dialog posts itself a message when it is set up, and the steps run when that
 * message arrives. They click, select and read rows with sent window messages, so a result can be
 * checked on the very next line. The fixture rebuilds the folder of track files before each test,
 * so the tests do not depend on one another's deletions.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "map/dlgtracklist.h"
#include "map/gpsdatafiles.h"
#include "map/mappanelsres.h"
#include "tempfolder.h"

namespace {
const UINT kRunScript = WM_APP + 41;
const UINT kGiveUp = WM_APP + 42;
// Differs from IDOK (1) and IDCANCEL (2), so a test that expects either of them fails when its
// steps did not close the dialog.
const INT_PTR kNotEnded = 99;

// Runs the test's steps inside the dialog's own modal loop, then ends a dialog the steps left open
// with kNotEnded, so a failing step never hangs the test.
class ScriptedTrackList : public CDlgTrackList {
public:
    ScriptedTrackList(CGpsDataFiles* files, std::function<void(ScriptedTrackList&)> script)
        : CDlgTrackList(nullptr, files), m_script(std::move(script))
    {
    }
    BOOL OnInitDialog() override
    {
        CDlgTrackList::OnInitDialog();
        // Posted, not sent: the steps need the modal loop running and the dialog on the screen,
        // since they check IsOpen and end the dialog themselves.
        PostMessage(kRunScript, 0, 0);
        return TRUE;
    }
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == kRunScript) {
            m_script(*this);
            // Queued behind the steps. If they already ended the dialog, their result stands; if
            // not, this message ends it.
            PostMessage(kGiveUp, 0, 0);
            return TRUE;
        }
        if (message == kGiveUp) {
            EndDialog(static_cast<int>(kNotEnded));
            return TRUE;
        }
        return CDlgTrackList::OnAppMessage(message, wParam, lParam, pResult);
    }

    HWND List() const { return ::GetDlgItem(m_hWnd, IDC_TRACKLIST_LIST); }
    int Rows() const { return ListView_GetItemCount(List()); }
    std::wstring Name(int row) const
    {
        wchar_t text[MAX_PATH] = {};
        ListView_GetItemText(List(), row, 0, text, MAX_PATH);
        return text;
    }
    int Find(const std::wstring& name) const
    {
        // A missing name gives -1. Select(-1) then only clears the selection, so a delete click
        // after it removes nothing and the row count shows the mistake.
        for (int i = 0; i < Rows(); ++i)
            if (Name(i) == name)
                return i;
        return -1;
    }
    void Select(int row) const
    {
        // Index -1 addresses all rows at once, so the old selection is gone before the new row is
        // set and at most one row is selected.
        ListView_SetItemState(List(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        if (row >= 0)
            ListView_SetItemState(List(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    void Click(int id) const { ::SendMessageW(::GetDlgItem(m_hWnd, id), BM_CLICK, 0, 0); }
    // A real double click at a point of the list's client area.
    void DoubleClick(POINT at) const
    {
        const LPARAM where = MAKELPARAM(at.x, at.y);
        ::SendMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON, where);
        ::SendMessageW(List(), WM_LBUTTONUP, 0, where);
        ::SendMessageW(List(), WM_LBUTTONDBLCLK, MK_LBUTTON, where);
        ::SendMessageW(List(), WM_LBUTTONUP, 0, where);
    }
    POINT RowCentre(int row) const
    {
        RECT r = {};
        // The bounds span all columns, so x is capped at 100: a row from 0 to 600 has its centre
        // at 300 and gives 100, a row from 0 to 120 gives 60.
        ListView_GetItemRect(List(), row, &r, LVIR_BOUNDS);
        return {(r.left + r.right) / 2 < 100 ? (r.left + r.right) / 2 : 100, (r.top + r.bottom) / 2};
    }
    // EndDialog hides the window at once but leaves it to be destroyed later, so while the steps
    // still run it is the visibility that tells a closed dialog from an open one.
    bool IsOpen() const { return ::IsWindow(m_hWnd) && ::IsWindowVisible(m_hWnd); }

private:
    std::function<void(ScriptedTrackList&)> m_script;
};

// Two vehicles; a top-level file and a sub-folder file of the same name, each of another vehicle.
class TrackListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDevStore& store = CDevStore::GetInstance();
        // The store is one instance for the whole test program, so it is emptied before the two
        // vehicles go in and again in TearDown.
        store.DeleteAll();
        DevTest::MergeRecords(store, {DevTest::MakeRecord(41, "D41", "Bus 41", 1, 4, 1),
                                      DevTest::MakeRecord(42, "D42", "Bus 42", 1, 4, 1)});
        Fill();
    }
    // A fresh folder with the two files.
    void Fill()
    {
        // The first call finds no folder set yet and removes nothing; a later call within the same
        // test starts by removing the files of the earlier one.
        if (!m_files.GetFolder().IsEmpty())
            TempFolder::RemoveTree(m_files.GetFolder().GetString());
        m_files.PrepareFolder(m_temp.Path().c_str(), L"127.0.0.1", L"op");
        ASSERT_TRUE(CreateDirectoryW((m_files.GetFolder() + L"sub").GetString(), nullptr));
        Store(41, L"same.gps", 3);
        Store(42, L"sub\\same.gps", 5);
    }
    void TearDown() override { CDevStore::GetInstance().DeleteAll(); }

    void Store(int deviceId, LPCWSTR name, int points)
    {
        // Sized once and never grown, so the addresses collected in the list stay valid until Save
        // returns.
        std::vector<TrackPointRecord> records(points);
        std::vector<TrackPointRecord*> list;
        for (TrackPointRecord& r : records) {
            memset(&r, 0, sizeof r);
            list.push_back(&r);
        }
        ASSERT_TRUE(m_files.Save(deviceId, L"Bus", name, list));
    }
    bool Exists(LPCWSTR name) const
    {
        return GetFileAttributesW((m_files.GetFolder() + name).GetString()) != INVALID_FILE_ATTRIBUTES;
    }
    INT_PTR Run(std::function<void(ScriptedTrackList&)> script, CString* chosen = nullptr)
    {
        ScriptedTrackList dialog(&m_files, std::move(script));
        const INT_PTR result = dialog.DoModal();
        // Read after the modal loop ends and before the dialog object goes out of scope; it is
        // copied on cancel too, so a test can check that no name comes back.
        if (chosen)
            *chosen = dialog.GetFileName();
        return result;
    }

    // Declared before m_files, so it is destroyed after it.
    TempFolder m_temp;
    CGpsDataFiles m_files;
};

TEST_F(TrackListTest, DeleteRemovesOnlyTheChosenFileOfTwoSameNamedOnes)
{
    // Each name in turn; the other file of the same name survives and keeps its row.
    const struct {
        LPCWSTR removed;
        LPCWSTR kept;
    } cases[] = {{L"sub\\same.gps", L"same.gps"}, {L"same.gps", L"sub\\same.gps"}};
    for (const auto& c : cases) {
        // The pass before deleted one of the two files, so each case needs both of them again.
        Fill();
        std::vector<std::wstring> rows;
        const INT_PTR result = Run([&](ScriptedTrackList& d) {
            for (int i = 0; i < d.Rows(); ++i)
                rows.push_back(d.Name(i));
            d.Select(d.Find(c.removed));
            d.Click(IDC_TRACKLIST_DELETE);
            EXPECT_EQ(1, d.Rows()) << c.removed;
            EXPECT_EQ(-1, d.Find(c.removed));
            EXPECT_EQ(0, d.Find(c.kept));
            EXPECT_TRUE(d.IsOpen());  // no question asked, the dialog stays
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, result) << c.removed;
        EXPECT_EQ(2u, rows.size());
        EXPECT_FALSE(Exists(c.removed)) << c.removed;
        EXPECT_TRUE(Exists(c.kept)) << c.removed;
    }
}

TEST_F(TrackListTest, OkHandsBackTheRelativeNameAndItsFileLoads)
{
    CString chosen;
    const INT_PTR result = Run(
        [&](ScriptedTrackList& d) {
        d.Click(IDOK);  // nothing selected: the dialog stays open
        EXPECT_TRUE(d.IsOpen());
        d.Select(d.Find(L"sub\\same.gps"));
        d.Click(IDOK);
        },
        &chosen);
    ASSERT_EQ(IDOK, result);
    EXPECT_EQ(std::wstring(L"sub\\same.gps"), chosen.GetString());
    // The name opens exactly that file: the sub-folder's vehicle and point count.
    int deviceId = 0;
    CString name;
    std::vector<TrackPointRecord*> points;
    CTrackPointPool pool;
    bool recomputed = false;
    ASSERT_TRUE(m_files.Load(chosen.GetString(), deviceId, name, points, pool, recomputed));
    // Vehicle 42 with 5 points is the sub-folder's file; the top-level one would give 41 and 3.
    EXPECT_EQ(42, deviceId);
    EXPECT_EQ(5u, points.size());
    // Load filled the list with buffers from this pool, and the test has to return them.
    for (TrackPointRecord* p : points)
        pool.GiveBack(p);
}

TEST_F(TrackListTest, DoubleClickOnARowChoosesItAndOutsideAnyRowDoesNothing)
{
    CString chosen;
    const INT_PTR result = Run(
        [&](ScriptedTrackList& d) {
        RECT client = {};
        ::GetClientRect(d.List(), &client);
        d.DoubleClick({20, client.bottom - 5});  // below the two rows
        EXPECT_TRUE(d.IsOpen());
        d.DoubleClick(d.RowCentre(d.Find(L"same.gps")));
        },
        &chosen);
    ASSERT_EQ(IDOK, result);
    EXPECT_EQ(std::wstring(L"same.gps"), chosen.GetString());
}

TEST_F(TrackListTest, DeletingEveryRowEmptiesTheListAndCancelGivesNoName)
{
    // Filled beforehand, so an empty string at the end proves that the dialog's name was copied
    // over it and was empty.
    CString chosen = L"left over";
    const INT_PTR result = Run(
        [&](ScriptedTrackList& d) {
        d.Click(IDC_TRACKLIST_DELETE);  // nothing selected: nothing deleted
        EXPECT_EQ(2, d.Rows());
        // Row 0 is always the one to take, because the remaining row moves up after a delete.
        while (d.Rows() > 0) {
            d.Select(0);
            d.Click(IDC_TRACKLIST_DELETE);
        }
        EXPECT_TRUE(d.IsOpen());
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        d.Click(IDCANCEL);
        },
        &chosen);
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(chosen.IsEmpty());
    EXPECT_FALSE(Exists(L"same.gps"));
    EXPECT_FALSE(Exists(L"sub\\same.gps"));
}
}  // namespace
