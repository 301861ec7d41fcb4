/*
 * Stores GPS tracks as files in one folder per login, and reads, lists and deletes them.
 * PrepareFolder must run first: while m_strFolder is empty, Save, Load, ReadDeviceId and Delete
 * return false and FindFiles gives an empty list. A file name passes IsSafeName before it is
 * joined to the folder and opened or deleted. Save writes the header and then the raw points; Load
 * checks the header with ReadHeader, reads the points into pool buffers and lets AddDistance fill
 * in missing mileage. The methods share m_strFolder without a lock.
 */
#include "map/gpsdatafiles.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "ansistring.h"
#include "clistctrl.h"
#include "devices/devstore.h"
#include "paths.h"
#include "safename.h"
#include "textconv.h"
#include "timeutil.h"
#include "map/trackpoints.h"
#include "uiformat.h"

// Twelve characters and the NUL: all 13 bytes are written and compared, and header bytes 13 to 15
// stay zero.
const char CGpsDataFiles::kSignature[13] = "VXGPSTRACK01";

namespace {
// The name takes header bytes 16 to 55 and the id bytes 56 to 59, which ends exactly at
// kHeaderBytes. Moving a field would misread tracks already stored.
const size_t kNameOffset = 16;
const size_t kNameBytes = 40;
const size_t kIdOffset = 56;
const int kMostCopies = 9999;

// Closes its handle on every way out of a scope. Copying is deleted because two owners would close
// the same handle twice.
class CFileHandle {
public:
    explicit CFileHandle(HANDLE h) : m_h(h) {}
    ~CFileHandle()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
    }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    HANDLE Get() const { return m_h; }
    bool IsOpen() const { return m_h != INVALID_HANDLE_VALUE; }
    void Close()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
        m_h = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_h;
};

bool WriteAll(HANDLE file, const void* data, DWORD bytes)
{
    DWORD written = 0;
    return WriteFile(file, data, bytes, &written, nullptr) && written == bytes;
}

// ReadFile may deliver less than asked, so it is repeated until the buffer is full. A result below
// `bytes` means that the file ended or a read failed; the two look the same to the caller.
DWORD ReadUpTo(HANDLE file, void* data, DWORD bytes)
{
    DWORD total = 0;
    while (total < bytes) {
        DWORD got = 0;
        if (!ReadFile(file, static_cast<char*>(data) + total, bytes - total, &got, nullptr) || got == 0)
            break;
        total += got;
    }
    return total;
}

// Windows takes these names as devices even with an extension, so only the text before the first
// dot counts: "con.gps" gives the stem "CON" and is reserved, "console.gps" gives "CONSOLE" and is
// not.
bool IsReservedName(const std::wstring& part)
{
    std::wstring stem = part.substr(0, part.find(L'.'));
    while (!stem.empty() && (stem.back() == L' '))
        stem.pop_back();
    for (wchar_t& c : stem)
        c = static_cast<wchar_t>(towupper(c));
    static const wchar_t* const kReserved[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* r : kReserved)
        if (stem == r)
            return true;
    return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
           stem[3] >= L'0' && stem[3] <= L'9';
}

// Five characters are the least, so a bare ".gps" fails; Save relies on this when it cuts off the
// last four.
bool EndsWithGps(const std::wstring& name)
{
    if (name.size() < 5)
        return false;
    std::wstring tail = name.substr(name.size() - 4);
    for (wchar_t& c : tail)
        c = static_cast<wchar_t>(towlower(c));
    return tail == L".gps";
}
}  // namespace

CGpsDataFiles& CGpsDataFiles::GetInstance()
{
    static CGpsDataFiles files;
    return files;
}

// A null server or user counts as empty text. The folder is kept with its trailing backslash
// because the other methods append names to it directly.
void CGpsDataFiles::PrepareFolder(LPCWSTR dataFolder, LPCWSTR server, LPCWSTR user)
{
    std::wstring name = std::wstring(server ? server : L"") + L"-" + (user ? user : L"");
    CString chain = CString(dataFolder) + L"\\GPSData\\" + CString(MakeSafeFolderName(name));
    CreateFolderChain(chain);
    m_strFolder = chain + L"\\";
}

CString CGpsDataFiles::MakeFileName(LPCWSTR deviceName, const SYSTEMTIME& s, const SYSTEMTIME& e)
{
    wchar_t times[96];
    // Dashes separate the time fields because a file name cannot hold colons. Even with five
    // digits in each of the twelve numbers the text has 76 characters, so it fits the buffer.
    swprintf(times, 96, L" %d-%02d-%02d %02d-%02d-%02d~%d-%02d-%02d %02d-%02d-%02d.gps", s.wYear, s.wMonth, s.wDay,
             s.wHour, s.wMinute, s.wSecond, e.wYear, e.wMonth, e.wDay, e.wHour, e.wMinute, e.wSecond);
    return CString(MakeSafeFolderName(std::wstring(deviceName ? deviceName : L"") + times).c_str());
}

bool CGpsDataFiles::IsSafeName(LPCWSTR name)
{
    if (!name || !*name)
        return false;
    const std::wstring text(name);
    const size_t slash = text.find_last_of(L"\\/");
    if (text.size() > 240 || !EndsWithGps(text.substr(slash == std::wstring::npos ? 0 : slash + 1)) ||
        text[0] == L'\\' || text[0] == L'/')
        return false;
    // Checks the path part by part: "sub\trip.gps" gives "sub" (0 to 3), then "trip.gps" (4 to
    // 12), and the loop ends at 13. A doubled separator gives an empty part and is refused.
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find_first_of(L"\\/", at);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring part = text.substr(at, end - at);
        // Windows drops a trailing dot or space, so such a part would name something other than
        // what was checked.
        if (part.empty() || part == L"." || part == L".." || IsReservedName(part) || part.back() == L'.' ||
            part.back() == L' ')
            return false;
        for (wchar_t c : part)
            if (c < 32 || wcschr(L":*?\"<>|", c))
                return false;
        at = end + 1;
    }
    return true;
}

bool CGpsDataFiles::Save(int deviceId, LPCWSTR deviceName, LPCWSTR fileName,
                         const std::vector<TrackPointRecord*>& points, CString* savedAs)
{
    if (points.empty() || !IsSafeName(fileName) || m_strFolder.IsEmpty())
        return false;
    const std::wstring base(fileName, wcslen(fileName) - 4);
    for (int copy = 1; copy <= kMostCopies; ++copy) {
        const CString name = copy == 1 ? CString(fileName)
                                       : CString((base + L" (" + std::to_wstring(copy) + L").gps").c_str());
        const CString path = m_strFolder + name;
        // CREATE_NEW tests for the name and creates the file in one step, so no other writer can
        // slip in between. Only a taken name leads to the next copy number; any other error ends
        // the save.
        CFileHandle file(
            CreateFileW(path.GetString(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsOpen()) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            return false;
        }
        char header[kHeaderBytes] = {0};
        memcpy(header, kSignature, sizeof kSignature);
        char ansi[kNameBytes + 1] = {0};
        if (deviceName)
            WideToAnsi(deviceName, ansi, sizeof ansi);
        // A name of 40 bytes or more fills the field without a NUL.
        const size_t length = strlen(ansi);
        memcpy(header + kNameOffset, ansi, length < kNameBytes ? length : kNameBytes);
        memcpy(header + kIdOffset, &deviceId, sizeof deviceId);
        bool ok = WriteAll(file.Get(), header, sizeof header);
        // The points are scattered over the pool: gathered into blocks, so that a track of 100,000
        // points is a hundred writes on the window's thread, not a hundred thousand.
        const size_t kBlockPoints = 1024;
        std::vector<TrackPointRecord> block;
        block.reserve(std::min(points.size(), kBlockPoints));
        for (size_t i = 0; ok && i < points.size(); ++i) {
            block.push_back(*points[i]);
            // Writes when the block is full or the last point is in: 2,500 points go out as 1,024,
            // 1,024 and 452.
            if (block.size() == kBlockPoints || i + 1 == points.size()) {
                ok = WriteAll(file.Get(), block.data(), static_cast<DWORD>(block.size() * sizeof(TrackPointRecord)));
                block.clear();
            }
        }
        // Closed before the delete below: the file was opened without sharing, so DeleteFileW
        // would fail while the handle is open.
        file.Close();
        if (!ok) {
            DeleteFileW(path.GetString());
            return false;
        }
        if (savedAs)
            *savedAs = name;
        return true;
    }
    return false;
}

// Leaves the file position just behind the header, where Load goes on with the first point. The
// outputs are set only when size and signature match.
bool CGpsDataFiles::ReadHeader(HANDLE file, int& deviceId, CString& deviceName)
{
    char header[kHeaderBytes];
    if (ReadUpTo(file, header, sizeof header) != sizeof header || memcmp(header, kSignature, sizeof kSignature) != 0)
        return false;
    memcpy(&deviceId, header + kIdOffset, sizeof deviceId);
    deviceName = ReadFieldText(header + kNameOffset, kNameBytes);
    return true;
}

bool CGpsDataFiles::Load(LPCWSTR fileName, int& deviceId, CString& deviceName, std::vector<TrackPointRecord*>& points,
                         CTrackPointPool& pool, bool& recomputed)
{
    recomputed = false;
    if (!IsSafeName(fileName) || m_strFolder.IsEmpty())
        return false;
    CFileHandle file(CreateFileW((m_strFolder + fileName).GetString(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen() || !ReadHeader(file.Get(), deviceId, deviceName))
        return false;
    // Gathered apart from `points`, which may already hold other points: AddDistance must see only
    // the earlier points of this file.
    std::vector<TrackPointRecord*> read;
    for (;;) {
        TrackPointRecord* point = pool.Take();
        // A buffer is taken before it is known whether a point is left, so the last one always
        // goes back to the pool. An incomplete record at the end is dropped with it, and the load
        // still succeeds.
        if (ReadUpTo(file.Get(), point, sizeof *point) < sizeof *point) {
            pool.GiveBack(point);
            break;
        }
        AddDistance(read, *point, recomputed);
        read.push_back(point);
    }
    points.insert(points.end(), read.begin(), read.end());
    return true;
}

bool CGpsDataFiles::ReadDeviceId(LPCWSTR fileName, int& deviceId)
{
    if (!IsSafeName(fileName) || m_strFolder.IsEmpty())
        return false;
    CFileHandle file(CreateFileW((m_strFolder + fileName).GetString(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    CString name;
    return file.IsOpen() && ReadHeader(file.Get(), deviceId, name);
}

// Calls itself for each sub-folder, with `relative` either empty or ending in a backslash, so
// entry names can be passed straight to Load and Delete.
void CGpsDataFiles::FindIn(const CString& relative, std::vector<Entry>& entries)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((m_strFolder + relative + L"*").GetString(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // Also skips "." and "..", which would otherwise make the recursion endless.
        if (found.cFileName[0] == L'.')
            continue;
        const CString name = relative + found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Junctions and directory links are not followed, as they can lead out of the folder
            // or back into it in a circle.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                FindIn(name + L"\\", entries);
            continue;
        }
        Entry entry;
        // The ending is tested first, so that other files are not opened just to read a header.
        if (!EndsWithGps(name.GetString()) || !ReadDeviceId(name.GetString(), entry.nDeviceId))
            continue;
        entry.strName = name;
        FILETIME local;
        SYSTEMTIME when;
        FileTimeToLocalFileTime(&found.ftLastWriteTime, &local);
        FileTimeToSystemTime(&local, &when);
        CAnsiString text;
        FormatDateTimeA(text, when);
        wchar_t wide[64] = {0};
        MultiByteToWideChar(CP_ACP, 0, text.GetString(), -1, wide, 64);
        entry.strTime = wide;
        entries.push_back(entry);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::vector<CGpsDataFiles::Entry> CGpsDataFiles::FindFiles()
{
    std::vector<Entry> entries;
    if (!m_strFolder.IsEmpty())
        FindIn(CString(), entries);
    return entries;
}

void CGpsDataFiles::ListFiles(CListCtrl& list)
{
    for (const Entry& entry : FindFiles()) {
        CDevStore& store = CDevStore::GetInstance();
        // The lock covers only the lookup. The result is compared with null and not kept, so the
        // device may go away after Unlock.
        store.Lock();
        const bool known = store.FindById(entry.nDeviceId) != nullptr;
        store.Unlock();
        if (!known)
            continue;
        const int row = list.InsertItem(list.GetItemCount(), entry.strName.GetString());
        list.SetItemText(row, 1, entry.strTime.GetString());
    }
}

bool CGpsDataFiles::Delete(LPCWSTR fileName)
{
    if (!IsSafeName(fileName) || m_strFolder.IsEmpty())
        return false;
    return DeleteFileW((m_strFolder + fileName).GetString()) != FALSE;
}

// Haversine formula. One degree of latitude, 1,000,000 units, comes to about 111,319 m. Longitudes
// within 180 degrees either way differ by at most 360,000,000, which fits an int32_t.
double CGpsDataFiles::Distance(int32_t lon1, int32_t lat1, int32_t lon2, int32_t lat2)
{
    const double k = 0.017453293005625408 * 0.000001;
    const double phi1 = lat1 * k, phi2 = lat2 * k;
    const double dPhi = phi2 - phi1, dLambda = (lon2 - lon1) * k;
    const double a = std::sin(dPhi / 2) * std::sin(dPhi / 2) +
                     std::cos(phi1) * std::cos(phi2) * std::sin(dLambda / 2) * std::sin(dLambda / 2);
    return 2 * std::asin(std::sqrt(a)) * 6378.137 * 1000;
}

// Must be called for each point in file order, before the point joins `points`, with the same flag
// variable, false at the start. Once the flag is set, a mileage the point already has is
// overwritten too.
void CGpsDataFiles::AddDistance(const std::vector<TrackPointRecord*>& points, TrackPointRecord& point, bool& flag)
{
    if (points.size() == 1 && points[0]->gps.nMileage == 0 && point.gps.nMileage == 0)
        flag = true;
    if (!flag)
        return;
    // Goes back past points without a position, so the leg starts at the last usable one. If there
    // is none, the mileage stays as it was.
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        const TrackPointRecord& last = **it;
        if (!HasTrackPosition(last))
            continue;
        const double metres = Distance(last.gps.nLongitude, last.gps.nLatitude, point.gps.nLongitude,
                                       point.gps.nLatitude);
        // Each leg is rounded before it is added: 1,200 m and a leg of 350.4 m give 1,550.
        point.gps.nMileage = last.gps.nMileage + static_cast<int32_t>(std::llround(std::fabs(metres)));
        return;
    }
}
