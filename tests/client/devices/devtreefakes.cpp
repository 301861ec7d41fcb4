/*
 * Answers the device windows' questions from memory and lists many of their requests as short
 * texts that tests can compare. The realtime read and write callbacks work on one process-wide
 * table: an add makes an entry and a recorder token, and a removal by channel or by token erases
 * both. The grid, event, settings and window fakes keep their values per object. The shared table
 * and write list outlive a test, so each test that uses them has to clear them first.
 */
#include "devtreefakes.h"
#include <cstdio>
#include <string>
#include "devices/devbase.h"
#include "devices/realtimereads.h"

namespace DevTreeFake {
namespace {
// The value -1000 marks a number as left out, because 0 and -1 can be real arguments. (\"add\", 7,
// 1) gives \"add 7/1\", and with a third number 0 it gives \"add 7/1/0\".
std::string Format(const char* what, int a, int b = -1000, int c = -1000)
{
    char text[96];
    if (c != -1000)
        snprintf(text, sizeof(text), "%s %d/%d/%d", what, a, b, c);
    else if (b != -1000)
        snprintf(text, sizeof(text), "%s %d/%d", what, a, b);
    else
        snprintf(text, sizeof(text), "%s %d", what, a);
    return text;
}

// Uses find and not operator[], so a mere question never creates an entry. The pointer is good
// only until that entry is erased.
const Recording* Find(int d, int c, int s)
{
    auto it = Recordings().find(std::make_tuple(d, c, s));
    return it == Recordings().end() ? nullptr : &it->second;
}
}

std::map<std::tuple<int, int, int>, Recording>& Recordings()
{
    static std::map<std::tuple<int, int, int>, Recording> table;
    return table;
}

void InstallRealtimeReads()
{
    // The lambdas fill the structure by position, so their order must stay: present, status,
    // flags, file. A missing recording answers 0 or an empty string.
    RealtimeRecordingReads reads = {
        [](int d, int c, int s) { return Find(d, c, s) ? 1 : 0; },
        [](int d, int c, int s) { return Find(d, c, s) ? Find(d, c, s)->status : 0; },
        [](int d, int c, int s) { return Find(d, c, s) ? Find(d, c, s)->flags : 0; },
        [](int d, int c, int s) { return Find(d, c, s) ? CString(Find(d, c, s)->file.c_str()) : CString(); },
    };
    InstallRealtimeRecordingReads(reads);
}

RecordingWrites& Writes()
{
    static RecordingWrites writes;
    return writes;
}

namespace {
// Only the addresses of these bytes matter; each serves as a recorder handle. They repeat after
// 256 adds, so the recorder from 256 adds earlier must be gone by then.
char g_tokens[256];
int g_nextToken = 0;
}

void InstallRealtimeWrites()
{
    RealtimeRecordingWrites writes = {
        [](int d, int c, int s, int) {
        // Listed before the table is checked, so a repeated add shows up in the calls although it
        // changes nothing and gets no second token.
        Writes().calls.push_back(Format("add", d, c, s));
        auto key = std::make_tuple(d, c, s);
        if (Recordings().count(key))
            return;
        // Device 7, channel 1, stream 0 gets the file \"rec 7-1-0\", with status and flags both 1.
        Recordings()[key] = Recording{
            1, 1, L"rec " + std::to_wstring(d) + L"-" + std::to_wstring(c) + L"-" + std::to_wstring(s)};
        Writes().recorders[&g_tokens[g_nextToken++ % 256]] = key;
        },
        [](int d, int c, int s) {
        Writes().calls.push_back(Format("remove", d, c, s));
        auto key = std::make_tuple(d, c, s);
        Recordings().erase(key);
        // The map is keyed by token, so the channel has to be searched for among the values. The
        // loop must stop after the erase, which makes the iterator invalid.
        for (auto it = Writes().recorders.begin(); it != Writes().recorders.end(); ++it) {
            if (it->second == key) {
                Writes().recorders.erase(it);
                break;
            }
        }
    },
                            []() { return static_cast<int>(Recordings().size()); },
                            [](void* recorder, int& d, int& c) {
        // A token that is unknown or already removed gives false and leaves d and c as they were.
        auto it = Writes().recorders.find(recorder);
        if (it == Writes().recorders.end())
            return false;
        d = std::get<0>(it->second);
        c = std::get<1>(it->second);
        return true;
    },
        [](void* recorder) {
        auto it = Writes().recorders.find(recorder);
        if (it == Writes().recorders.end())
            return;
        // The text and the table's erase both read the key through `it`, so the recorder's own
        // entry has to go last.
        Writes().calls.push_back(
            Format("removefor", std::get<0>(it->second), std::get<1>(it->second), std::get<2>(it->second)));
        Recordings().erase(it->second);
        Writes().recorders.erase(it);
        },
        };
    InstallRealtimeRecordingWrites(writes);
}

int RecordingGrid::FindChannelWindow(int d, int c, int s)
{
    auto it = shown.find(std::make_tuple(d, c, s));
    return it == shown.end() ? 0 : it->second;
}

bool RecordingGrid::OpenInFreeWindow(int d, int c, int s)
{
    // A refused open is not listed; the caller sees only false. With freeWindows at 1 the first
    // open succeeds and the second fails.
    if (freeWindows <= 0)
        return false;
    --freeWindows;
    calls.push_back(Format("free", d, c, s));
    return true;
}

bool RecordingGrid::OpenInActiveWindow(int d, int c, int s)
{
    calls.push_back(Format("active", d, c, s));
    return true;
}

void RecordingEvents::ShowVehicleOnMap(int id) { calls.push_back(Format("map", id)); }
void RecordingEvents::AddMonitoredVehicle(CDevBase* device, int notify)
{
    calls.push_back(Format("add", device->GetId(), notify));
}
void RecordingEvents::RemoveMonitoredVehicle(CDevBase* device) { calls.push_back(Format("remove", device->GetId())); }
void RecordingEvents::AddAllVehicles() { calls.push_back("all"); }
void RecordingEvents::RemoveAllVehicles() { calls.push_back("none"); }
void RecordingEvents::AddGroupVehicles(int id) { calls.push_back(Format("group+", id)); }
void RecordingEvents::RemoveGroupVehicles(int id) { calls.push_back(Format("group-", id)); }

bool RecordingSettings::CheckRight(int rightId) const
{
    // Only this path counts refusals; asking HasRight directly leaves deniedChecks alone.
    bool ok = HasRight(rightId);
    if (!ok)
        ++deniedChecks;
    return ok;
}

void RecordingSettings::SetPreviewCover(int tip, int coverValue) const
{
    coverTip = tip;
    cover = coverValue;
}

void RecordingWindows::SetTrackVehicle(int id) const { calls.push_back(Format("track", id)); }
void RecordingWindows::SetRecordSearchVehicle(int id, int channel) const
{
    calls.push_back(Format("search", id, channel));
}
void RecordingWindows::SetStatusPageDevice(int id) const { calls.push_back(Format("status", id)); }

void RecordingRoles::Install() const
{
    // `this` converts to a different base for each role. The object has to be taken out again
    // before it is destroyed, as the tests' TearDown does.
    CDevTreeSettings::Install(this);
    CDevTreeWindows::Install(this);
}
}

#include "cwnd.h"
#include "langtable.h"
#include "tempfolder.h"

namespace DevTreeFake {
void UseTestLanguage()
{
    static TempFolder* folder = nullptr;
    if (folder)
        return;
    // Never deleted, so the folder is not removed when a test ends and later tests can use the
    // same texts. The pointer also marks the work as done.
    folder = new TempFolder;
    std::wstring path = folder->File(L"english.ini");
    TempFolder::WriteFile(path,
                          "[STRING]\r\n11003=All\r\n16047=Window %d shows it\r\n10018=Choose a device\r\n"
                          "66000=Name empty\r\n66001=Name used\r\n20034=Type\r\n20016=:\r\n39782=Vehicle\r\n"
                          "1001=Name\r\n39783=Number\r\n39789=Company\r\n21006=Group\r\n27035=State\r\n"
                          "20010=Time\r\n27020=Address\r\n20007=Speed\r\n10084=Value\r\n10087=None\r\n"
                          "19993=Alarm\r\n20012=Online\r\n19994=Offline\r\n16004=No disk\r\n16033=Write failed\r\n"
                          "31064=List changed\r\n31066=Recording stopped\r\n39704=At most %d\r\n");
    CLangTable::GetInstance()->SetLanguageFile(path.c_str());
}

void Pump()
{
    MSG msg;
    // Stops as soon as the queue is empty, without waiting; messages posted by a handler meanwhile
    // are handled too. One that the pre-translation walk takes must not be dispatched again.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (CWnd::WalkPreTranslateTree(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::string Narrow(const CString& text)
{
    std::string out;
    // Each character is cut to one byte, so only plain ASCII texts come through unchanged.
    for (int i = 0; i < text.GetLength(); ++i)
        out += static_cast<char>(text[i]);
    return out;
}
}
