/*
 * Saves three track files, lists them into a real list control and checks which rows appear. A row
 * is expected only for files whose vehicle is in the device store, so the store has to be filled
 * before ListFiles runs. That store is a singleton shared with other tests, which is why it is
 * emptied at both ends.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "clistctrl.h"
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "map/gpsdatafiles.h"
#include "tempfolder.h"

namespace {
// The stored tracks of known vehicles only, by path relative to the folder, with their time.
TEST(GpsFileList, RowsOfKnownVehiclesWithNameAndTime)
{
    CDevStore& store = CDevStore::GetInstance();
    store.DeleteAll();
    DevTest::MergeRecords(store, {DevTest::MakeRecord(41, "D41", "Bus 41", 1, 4, 1)});
    TempFolder temp;
    CGpsDataFiles files;
    files.PrepareFolder(temp.Path().c_str(), L"127.0.0.1", L"op");
    CTrackPointPool pool;
    TrackPointRecord* point = pool.Take();
    memset(point, 0, sizeof *point);
    // "old" is appended without a separator, so this relies on GetFolder() ending in a backslash.
    CreateDirectoryW((files.GetFolder() + L"old").GetString(), nullptr);
    ASSERT_TRUE(files.Save(41, L"Bus 41", L"known.gps", {point}));
    ASSERT_TRUE(files.Save(41, L"Bus 41", L"old\\known.gps", {point}));
    // Vehicle 99 is not in the store, so three saved files must give two rows.
    ASSERT_TRUE(files.Save(99, L"Gone", L"unknown.gps", {point}));
    pool.GiveBack(point);

    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"list", WS_POPUP, 0, 0, 600, 300, nullptr, nullptr));
    CListCtrl list;
    ASSERT_TRUE(list.Create(LVS_REPORT, CRect(0, 0, 600, 300), &parent, 1257));
    list.InsertColumn(0, L"File", LVCFMT_LEFT, 350);
    list.InsertColumn(1, L"Time", LVCFMT_LEFT, 200);
    files.ListFiles(list);
    ASSERT_EQ(list.GetItemCount(), 2);
    std::vector<std::wstring> names = {list.GetItemText(0, 0).GetString(), list.GetItemText(1, 0).GetString()};
    // Sorted first, so the check does not depend on row order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"known.gps", L"old\\known.gps"}));
    // Only the length is checked: a date of 10 characters, a space and a time of 8 make 19.
    EXPECT_EQ(list.GetItemText(0, 1).GetLength(), 19);
    parent.DestroyWindow();
    store.DeleteAll();
}
}  // namespace
