// Sorting a status list of 20,000 rows by a number, a date-time and a text column: the order of
// the snapshot texts alone, then the whole column click on a real list view (snapshot, order and
// the list's own reordering). Times are printed, not judged.
#include <windows.h>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>
#include "benchutil.h"
#include "statuslistctrl.h"
#include "statuslistsort.h"

namespace {
// Builds three columns of random texts, times StatusSortOrder on each without a window, then loads
// the same texts into a list view and times SortByColumn there. The rows are not refilled between
// clicks, so each sort starts from the order the one before it left. The exit code is 1 only when
// an order has another length than its column; the order itself is not checked.
const int kRows = 20000;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void Report(const char* step, Clock::time_point a, Clock::time_point b)
{
    PrintFigure("lists", step, "ms", {Ms(a, b)});
}

struct Column {
    const char* name;
    std::vector<CString> texts;
};

std::vector<Column> MakeColumns()
{
    // The fixed seed gives the same sequence on each run, so times from two runs compare the same
    // work.
    std::mt19937 random(20000);
    std::vector<Column> columns = {{"number"}, {"date-time"}, {"text"}};
    static const wchar_t* const kWords[] = {L"Bus", L"Truck", L"Taxi", L"Van", L"Coach", L"Tanker", L"Patrol"};
    wchar_t buffer[64];
    for (int i = 0; i < kRows; ++i) {
        // Not padded, so plain text order would differ from number order: "1000" comes before
        // "999" as text.
        _snwprintf(buffer, 64, L"%u", static_cast<unsigned>(random() % 1000000));
        columns[0].texts.push_back(buffer);
        // Days stop at 28 so that the date exists in every month. Zero padding makes text order
        // and time order agree.
        _snwprintf(buffer, 64, L"%02u-%02u-%02u %02u:%02u:%02u", 10 + random() % 15, 1 + random() % 12,
                   1 + random() % 28, random() % 24, random() % 60, random() % 60);
        columns[1].texts.push_back(buffer);
        _snwprintf(buffer, 64, L"%ls %04u", kWords[random() % 7], static_cast<unsigned>(random() % 10000));
        columns[2].texts.push_back(buffer);
    }
    for (Column& c : columns)
        for (CString& t : c.texts)
            t.GetString();  // nothing lazy left in the timing
    return columns;
}
}  // namespace

int main()
{
    std::vector<Column> columns = MakeColumns();
    printf("Sorting %d rows\n", kRows);
    for (const Column& c : columns) {
        char step[64];
        _snprintf(step, 64, "order by the %s column", c.name);
        Clock::time_point a = Clock::now();
        std::vector<int> order = StatusSortOrder(c.texts, true);
        Clock::time_point b = Clock::now();
        Report(step, a, b);
        if (order.size() != c.texts.size())
            return 1;
    }

    CWnd parent;
    if (!parent.CreateEx(0, nullptr, L"bench", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr)) {
        printf("no window: the list view steps need a display\n");
        // Still a success: the orders above were already timed and need no window.
        return 0;
    }
    CStatusListCtrl list;
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 780, 580), &parent, 1);
    for (int c = 0; c < 3; ++c)
        list.AddColumn(c, L"column", LVCFMT_LEFT, 200);
    Clock::time_point a = Clock::now();
    // Keeps the list from redrawing on each of the 20,000 inserts.
    list.SendMessage(WM_SETREDRAW, FALSE);
    for (int i = 0; i < kRows; ++i) {
        list.InsertItem(i, columns[0].texts[i]);
        list.SetItemText(i, 1, columns[1].texts[i]);
        list.SetItemText(i, 2, columns[2].texts[i]);
    }
    list.SendMessage(WM_SETREDRAW, TRUE);
    Report("fill the list view", a, Clock::now());
    for (int c = 0; c < 3; ++c) {
        char step[64];
        // _snprintf adds no terminator when the buffer fills; the longest step here has 40
        // characters, so 64 is enough.
        _snprintf(step, 64, "list view sorted by the %s column", columns[c].name);
        a = Clock::now();
        list.SortByColumn(c, TRUE);
        Report(step, a, Clock::now());
    }
    a = Clock::now();
    // The loop ended on this column, so the rows start in the opposite order.
    list.SortByColumn(2, FALSE);
    Report("list view, text column again, descending", a, Clock::now());
    return 0;
}
