/*
 * Runs the list-to-workbook export on a real list control and reads the written files back. The
 * fixture builds a report list of four columns and three rows, the last two columns being ones
 * that must not reach the sheet. Some tests call the steps one by one (read the list, prepare the
 * path, write the file), others start the whole export with its dialogs. Those dialogs are modal,
 * so a 30 ms timer looks for them from inside their own message loop, closes them and counts them
 * by kind. The tests then compare these counts and the cells read back.
 */
#include <gtest/gtest.h>
#include <objbase.h>
#include <map>
#include <string>
#include <windows.h>
#include <commctrl.h>
#include "core/excelexport.h"
#include "excelreadback.h"
#include "langfile.h"
#include "messageboxdlg.h"
#include "tempfolder.h"
#include "windowtext.h"
#include "userwindows.h"

namespace {

// Ends whatever modal window the code under test opens, and notes what it was.
struct Driver {
    int messageBoxes = 0;
    int fileDialogs = 0;
    int systemBoxes = 0;
    std::wstring lastMessage;
};
// A timer callback gets no user data, so the running test's Driver is reached through this
// pointer. It is null outside SetUp and TearDown, which Drive checks.
Driver* g_driver = nullptr;

// Returning TRUE goes on to the next window and FALSE stops, so one call of Drive ends at most one
// dialog. Windows the user could not act on are passed over, as are those not of the standard
// dialog class #32770.
BOOL CALLBACK EndOne(HWND hWnd, LPARAM)
{
    wchar_t cls[64] = {};
    GetClassNameW(hWnd, cls, 64);
    if (!UserCanActOn(hWnd) || wcscmp(cls, L"#32770") != 0)
        return TRUE;
    // Looks up an existing wrapper object and creates none. A dialog without one, or with one of
    // another type, falls through to the check of its title.
    CWnd* object = CWnd::FromHandlePermanent(hWnd);
    if (auto* box = object ? dynamic_cast<CMessageBoxDlg*>(object) : nullptr) {
        ++g_driver->messageBoxes;
        g_driver->lastMessage = box->GetMessageText().GetString();
        // Posted, not sent, so the box closes from its own message loop after this enumeration is
        // over. Posted messages are fetched ahead of timer messages, so the command is handled
        // before the next tick could count the same box again.
        PostMessageW(hWnd, WM_COMMAND, IDOK, 0);
    } else {
        const std::wstring title = ::WindowText(hWnd);
        // The test language turns a text id into "t" plus the number, so the file dialog is known
        // by its title "t35051". It is cancelled, so no test going through it gets a path. Other
        // dialogs count as system boxes and are answered with OK.
        if (wcscmp(title.c_str(), L"t35051") == 0) {
            ++g_driver->fileDialogs;
            PostMessageW(hWnd, WM_COMMAND, IDCANCEL, 0);
        } else {
            ++g_driver->systemBoxes;
            PostMessageW(hWnd, WM_COMMAND, IDOK, 0);
        }
    }
    return FALSE;
}

// Runs while the export call is still blocked: the dialog's modal loop dispatches the timer
// messages of this thread. Only windows of the same thread are looked at.
void CALLBACK Drive(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_driver)
        EnumThreadWindows(GetCurrentThreadId(), EndOne, 0);
}

class ExcelExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OleInitialize(nullptr);
        InitCommonControlsFor(ICC_LISTVIEW_CLASSES);
        m_parent.CreateEx(0, nullptr, L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr);
        ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 380, 280), &m_parent, 10));
        // The texts cover what a text writer could get wrong: characters outside ASCII, double
        // quotes, apostrophes, separators, a leading O' and an empty first cell in the last row.
        const wchar_t* captions[] = {L"编号", L"Name \"x\"", L"hidden 1", L"hidden 2"};
        for (int i = 0; i < 4; ++i)
            m_list.InsertColumn(i, captions[i], LVCFMT_LEFT, 80);
        const wchar_t* rows[][4] = {{L"1", L"it's \"quoted\"", L"a", L"b"},
                                    {L"2", L"车辆一 粤B12345", L"c", L"d"},
                                    {L"", L"O'Brien, ; = '' --", L"e", L"f"}};
        for (int r = 0; r < 3; ++r) {
            m_list.InsertItem(r, rows[r][0]);
            for (int c = 1; c < 4; ++c)
                m_list.SetItemText(r, c, rows[r][c]);
        }
        m_driver = Driver();
        g_driver = &m_driver;
        // With no window the id passed in is ignored and a new one is returned, which KillTimer
        // needs later. The driver must be in place before this, since the first tick may come in
        // any message loop.
        m_timer = SetTimer(nullptr, 0, 30, Drive);
    }
    void TearDown() override
    {
        // The timer stops before the driver pointer is cleared. The list is a child window and
        // goes with its parent. GoogleTest calls TearDown even when SetUp stopped at its
        // assertion.
        KillTimer(nullptr, m_timer);
        g_driver = nullptr;
        m_parent.DestroyWindow();
        OleUninitialize();
    }

    static void InitCommonControlsFor(DWORD classes)
    {
        INITCOMMONCONTROLSEX icc = {sizeof(icc), classes};
        InitCommonControlsEx(&icc);
    }

    CWnd m_parent;
    CListCtrl m_list;
    TempFolder m_temp;
    // The text ids the export may ask for. Each comes back as "t" plus its number, which lets a
    // test tell one message from another.
    TestLanguage m_lang{35017, 35051, 35053, 35054, 35055, 35056, 35057};
    Driver m_driver;
    UINT_PTR m_timer = 0;
};

TEST_F(ExcelExportTest, WorkbookHoldsSheetCaptionsAndEveryCellAsText)
{
    // The list has four columns and the table must come back with two captions, so neither hidden
    // column is in it.
    ExcelTable table = ReadListForExcel(&m_list, 2);
    ASSERT_EQ(2u, table.captions.size());
    std::wstring path = m_temp.File(L"out\\list.xls");
    ASSERT_TRUE(PrepareExcelPath(path.c_str()));
    ASSERT_EQ(S_OK, WriteExcelFile(path.c_str(), L"Vehicles [2026]", table));
    ReadBack book = ReadWorkbook(path);
    ASSERT_TRUE(book.ok);
    // The square brackets are not allowed in a sheet name and are dropped, the rest is kept.
    EXPECT_EQ(L"Vehicles 2026", book.sheet);
    // Keys are row and column. Row 0 holds the captions, so list row r lands in sheet row r + 1.
    // The entry {3, 0} is an empty text but still has to be there: maps are compared by their keys
    // too, so a skipped empty cell would fail.
    std::map<std::pair<int, int>, std::wstring> expected = {
        {{0, 0}, L"编号"}, {{0, 1}, L"Name \"x\""},      {{1, 0}, L"1"}, {{1, 1}, L"it's \"quoted\""},
        {{2, 0}, L"2"},    {{2, 1}, L"车辆一 粤B12345"}, {{3, 0}, L""},  {{3, 1}, L"O'Brien, ; = '' --"}};
    EXPECT_EQ(expected, book.cells);

    // The same list for the native reader's run (python3-xlrd) that follows this test.
    std::wstring sample = L"excel_export_sample.xls";
    ASSERT_EQ(S_OK, WriteExcelFile(sample.c_str(), L"Vehicles [2026]", table));
}

TEST_F(ExcelExportTest, LongStringTableRunsOverIntoContinueRecords)
{
    ExcelTable table;
    table.captions = {L"text"};
    for (int i = 0; i < 40; ++i) {
        // The lengths run from 700 to 739, 28,780 characters in all, while one record of this
        // format holds at most 8,224 bytes. The letters repeat after 26 rows but the lengths do
        // not (row 0 has 700 times 'a', row 26 has 726), so no two cells could share one string.
        std::wstring cell(700 + i, static_cast<wchar_t>(L'a' + i % 26));
        table.rows.push_back({CString(cell.c_str())});
    }
    std::wstring path = m_temp.File(L"long.xls");
    ASSERT_EQ(S_OK, WriteExcelFile(path.c_str(), L"x", table));
    ReadBack book = ReadWorkbook(path);
    // 40 rows and the caption.
    ASSERT_EQ(41u, book.cells.size());
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(std::wstring(700 + i, static_cast<wchar_t>(L'a' + i % 26)), (book.cells[{i + 1, 0}])) << i;
}

TEST_F(ExcelExportTest, SheetNamesAreMadeValid)
{
    // Forbidden characters are removed, not replaced, and outer apostrophes are dropped. The 34
    // digits are cut to 31, the longest name allowed. A name that is empty, or becomes empty as
    // "[]" does, turns into "Sheet1".
    struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {{L"", L"Sheet1"},
                 {L"a:b\\c/d?e*f[g]h", L"abcdefgh"},
                 {L"'quoted'", L"quoted"},
                 {L"1234567890123456789012345678901234", L"1234567890123456789012345678901"},
                 {L"[]", L"Sheet1"}};
    for (const auto& c : cases)
        EXPECT_STREQ(c.out, MakeExcelSheetName(c.in)) << c.in;
}

TEST_F(ExcelExportTest, OldFileIsReplacedAndALockedOneGives35054)
{
    std::wstring path = m_temp.File(L"old.xls");
    // The old content is no workbook, so a good read-back can only come from the new file.
    TempFolder::WriteFile(path, "not a workbook");
    ASSERT_TRUE(PrepareExcelPath(path.c_str()));
    ASSERT_EQ(S_OK, WriteExcelFile(path.c_str(), L"s", ReadListForExcel(&m_list, 2)));
    EXPECT_TRUE(ReadWorkbook(path).ok);

    // Share mode 0 refuses other openings as long as the handle lives. PrepareExcelPath must then
    // answer false after one message box, which the driver closes.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_FALSE(PrepareExcelPath(path.c_str()));
    EXPECT_EQ(1, m_driver.messageBoxes);
    CloseHandle(held);
    EXPECT_TRUE(ReadWorkbook(path).ok);  // untouched
}

TEST_F(ExcelExportTest, AFailedWriteKeepsTheOldFile)
{
    std::wstring path = m_temp.File(L"kept.xls");
    TempFolder::WriteFile(path, "the old export");
    ASSERT_TRUE(PrepareExcelPath(path.c_str()));
    EXPECT_EQ("the old export", TempFolder::ReadFile(path));  // not deleted ahead of the write

    // Failures both before the temporary file (a table refused) and after it (the old file open
    // in a reader that lets nobody delete it, so the final move fails).
    ExcelTable none;
    EXPECT_EQ(E_INVALIDARG, WriteExcelFile(path.c_str(), L"s", none));
    EXPECT_EQ("the old export", TempFolder::ReadFile(path));
    HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    EXPECT_NE(S_OK, WriteExcelFile(path.c_str(), L"s", ReadListForExcel(&m_list, 2)));
    CloseHandle(reader);
    EXPECT_EQ("the old export", TempFolder::ReadFile(path));
    WIN32_FIND_DATAW found;
    // No match gives INVALID_HANDLE_VALUE, so this shows that the failed writes removed their
    // temporary files from the folder.
    HANDLE find = FindFirstFileW((m_temp.Path() + L"*.tmp").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, find);
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);

    // The same call works once the reader is closed, so the open handle was what made it fail.
    ASSERT_EQ(S_OK, WriteExcelFile(path.c_str(), L"s", ReadListForExcel(&m_list, 2)));
    EXPECT_TRUE(ReadWorkbook(path).ok);
}

TEST_F(ExcelExportTest, ColumnsFromOneTo256AreWrittenAndNoneOrMoreRefused)
{
    struct {
        size_t columns;
        // 256 columns is the limit. 65537 is there because it becomes 1 when cut to 16 bits: a
        // check made after such a cut would let it through.
        HRESULT hr;
    } cases[] = {{0, E_INVALIDARG}, {1, S_OK}, {256, S_OK}, {257, E_INVALIDARG}, {65537, E_INVALIDARG}};
    for (const auto& c : cases) {
        ExcelTable table;
        table.rows.resize(1);
        for (size_t i = 0; i < c.columns; ++i) {
            table.captions.push_back(CString(std::to_wstring(i).c_str()));
            table.rows[0].push_back(L"x");
        }
        // Each case has a file name of its own, so a refused table cannot be read back from the
        // file of an earlier case.
        std::wstring path = m_temp.File(L"wide" + std::to_wstring(c.columns) + L".xls");
        EXPECT_EQ(c.hr, WriteExcelFile(path.c_str(), L"s", table)) << c.columns;
        ReadBack book = ReadWorkbook(path);
        EXPECT_EQ(c.hr == S_OK, book.ok) << c.columns;
        // One caption row and one data row: 2 * 256 = 512 cells for the widest table, and none
        // where nothing was written.
        EXPECT_EQ(c.hr == S_OK ? 2 * c.columns : 0, book.cells.size()) << c.columns;
        if (c.columns == 256) {
            EXPECT_EQ(L"255", (book.cells[{0, 255}]));
            // The widest sheet for the native reader's run as well.
            ASSERT_EQ(S_OK, WriteExcelFile(L"excel_export_wide.xls", L"wide", table));
        }
    }
}

TEST_F(ExcelExportTest, ListsWithNoColumnLeftOrTooManyAreRefusedBeforeTheFileIsAsked)
{
    // The last two header items are never exported: two or fewer leave nothing; 259 leave 257.
    struct {
        int headerItems;
        // A null message marks the accepted case: 258 header items leave 256 columns, so the file
        // dialog opens.
        const wchar_t* message;
    } cases[] = {{0, L"t35056"}, {1, L"t35056"}, {2, L"t35056"}, {258, nullptr}, {259, L"t35057"}};
    int id = 20;
    for (const auto& c : cases) {
        CListCtrl list;
        ASSERT_TRUE(list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 100, 100), &m_parent, ++id));
        for (int i = 0; i < c.headerItems; ++i)
            list.InsertColumn(i, L"c", LVCFMT_LEFT, 20);
        // An empty list does not get as far as the dialog either, so one row is needed to make the
        // number of columns decide.
        list.InsertItem(0, L"row");
        // Clears the counts of the case before. The object is assigned in place, so the global
        // pointer stays valid.
        m_driver = Driver();
        ExportListToExcel(&list, L"t35017");
        if (c.message) {
            EXPECT_EQ(0, m_driver.fileDialogs) << c.headerItems;
            EXPECT_EQ(1, m_driver.messageBoxes) << c.headerItems;
            EXPECT_EQ(c.message, m_driver.lastMessage) << c.headerItems;
        } else {
            EXPECT_EQ(1, m_driver.fileDialogs) << c.headerItems;  // cancelled by the driver
            EXPECT_EQ(0, m_driver.messageBoxes) << c.headerItems;
        }
        EXPECT_EQ(0, m_driver.systemBoxes) << c.headerItems;  // never a completion text
        list.DestroyWindow();
    }
}

TEST_F(ExcelExportTest, FailedWriteLeavesNoFileBehind)
{
    // The target is a folder: the final move fails, and the temporary file goes too.
    std::wstring folder = m_temp.File(L"target.xls");
    CreateDirectoryW(folder.c_str(), nullptr);
    EXPECT_NE(S_OK, WriteExcelFile(folder.c_str(), L"s", ReadListForExcel(&m_list, 2)));
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((m_temp.Path() + L"*.tmp").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, find);
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
}

TEST_F(ExcelExportTest, CancelEmptyListAndTooManyRowsWriteNothing)
{
    ExportListToExcel(&m_list, L"t35017");  // the dialog is cancelled
    EXPECT_EQ(1, m_driver.fileDialogs);
    EXPECT_EQ(0, m_driver.messageBoxes + m_driver.systemBoxes);

    m_list.DeleteAllItems();
    ExportListToExcel(&m_list, L"t35017");
    // The counts are not reset in this test: still 1 means that the empty list opened no file
    // dialog.
    EXPECT_EQ(1, m_driver.fileDialogs);

    CListCtrl big;
    // An owner-data list stores no items, so SetItemCount can claim one row more than the limit
    // without inserting them.
    ASSERT_TRUE(big.Create(WS_CHILD | LVS_REPORT | LVS_OWNERDATA, CRect(0, 0, 100, 100), &m_parent, 11));
    // Four columns leave two to export, so the refusal below comes from the rows and not from the
    // columns.
    for (int i = 0; i < 4; ++i)
        big.InsertColumn(i, L"c", LVCFMT_LEFT, 40);
    big.SetItemCount(kExcelMaxItems + 1);
    ExportListToExcel(&big, L"t35017");
    EXPECT_EQ(1, m_driver.fileDialogs);  // refused before the dialog
    EXPECT_EQ(1, m_driver.messageBoxes);
}

}  // namespace
