/*
 * Finds, measures and deletes the recorder's day folders in a tree of fixed depth. WalkDayFolders
 * makes the descent for CollectDayFolders and CountDayRecordings, which each hand it a lambda to
 * run per day folder; DeleteDayRecordings works on one folder given by the caller. Collecting and
 * deleting accept a file by its name and its first eight bytes, counting by its name alone. The
 * host can stop the walk and the deletion between entries.
 */
#include "recordingdays.h"
#include <cstring>
#include <cwchar>
#include <functional>

namespace {
// Joins the halves into one count of 100-nanosecond ticks, signed so that a difference of two
// times may be negative.
int64_t FileTimeValue(const FILETIME& time)
{
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

bool IsDotName(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }
bool IsLink(const WIN32_FIND_DATAW& found) { return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
bool IsFolder(const WIN32_FIND_DATAW& found) { return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

bool IsDigits(const wchar_t* text, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (text[i] < L'0' || text[i] > L'9')
            return false;
    return true;
}
}  // namespace

// Empty steps are kept: "a//b" gives "a", "" and "b", and an empty path gives one empty step.
std::vector<std::wstring> SplitPathSteps(const std::wstring& path)
{
    std::vector<std::wstring> steps;
    size_t start = 0;
    for (;;) {
        size_t end = path.find_first_of(L"\\/", start);
        steps.push_back(path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return steps;
}

// Tests the shape only, digits with hyphens at 4 and 7, so "2024-13-40" passes too. The length
// test first keeps every index inside the name.
bool CRecordingDays::IsDayFolderName(const wchar_t* name)
{
    if (!name || wcslen(name) != 10)
        return false;
    for (int i = 0; i < 10; ++i) {
        if (i == 4 || i == 7) {
            if (name[i] != L'-')
                return false;
        } else if (name[i] < L'0' || name[i] > L'9') {
            return false;
        }
    }
    return true;
}

bool CRecordingDays::IsWithinWeek(const FILETIME& created, const FILETIME& oldest)
{
    // Dividing by 10000 turns ticks into milliseconds. A time before `oldest` gives a negative
    // difference and counts as within the week; exactly seven days after it still does.
    return (FileTimeValue(created) - FileTimeValue(oldest)) / 10000 <= kWeekMs;
}

// Reads the name from left to right with `at` as the position. For day "2024-01-05" the name
// "20240105-101500-CH01-2.tdrec" passes: date at 0, time at 9, "01" at 18, "2" at 21 and the
// extension at 22.
bool CRecordingDays::IsRecordingFileName(const wchar_t* name, const wchar_t* day)
{
    if (!name || !day || !IsDayFolderName(day))
        return false;
    size_t length = wcslen(name);
    // YYYYMMDD-HHMMSS-CH
    if (length < 26 || name[8] != L'-' || name[15] != L'-' || name[16] != L'C' || name[17] != L'H')
        return false;
    // The day without its hyphens, "2024-01-05" as "20240105", so a file of another date is
    // refused even in this folder. The array has no terminator; the compare is limited to its 8
    // characters.
    const wchar_t digits[] = {day[0], day[1], day[2], day[3], day[5], day[6], day[8], day[9]};
    if (wcsncmp(name, digits, 8) != 0 || !IsDigits(name + 9, 6))
        return false;
    size_t at = 18, from = at;
    while (at < length && name[at] >= L'0' && name[at] <= L'9')
        ++at;
    // At least two digits, then a hyphen, which the test itself steps over. The end is checked
    // before the character is read.
    if (at - from < 2 || at >= length || name[at++] != L'-')
        return false;
    // A second hyphen is allowed, so "CH01--1.tdrec" passes as well.
    if (at < length && name[at] == L'-')
        ++at;
    from = at;
    while (at < length && name[at] >= L'0' && name[at] <= L'9')
        ++at;
    if (at == from)
        return false;
    // The "_n" part may be absent, but an underscore needs at least one digit after it.
    if (at < length && name[at] == L'_') {
        from = ++at;
        while (at < length && name[at] >= L'0' && name[at] <= L'9')
            ++at;
        if (at == from)
            return false;
    }
    // Compares all that is left, so "x.tdrec.bak" endings fail; case does not matter.
    return ::_wcsicmp(name + at, L".tdrec") == 0;
}

bool CRecordingDays::IsRecordingFile(const std::wstring& path)
{
    // Sharing read, write and delete lets the open succeed beside a handle that is still writing,
    // if that one shares reading. The reparse flag opens a link itself and not its target.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char magic[8] = {};
    DWORD got = 0;
    // The text has seven characters and its closing zero is the eighth byte compared. A file
    // shorter than that fails on `got`.
    bool ours = ::ReadFile(file, magic, sizeof(magic), &got, nullptr) && got == sizeof(magic) &&
                memcmp(magic, "TDREC01", 8) == 0;
    ::CloseHandle(file);
    return ours;
}

bool CRecordingDays::IsPlainFolderChain(const std::wstring& root, const std::wstring& folder)
{
    // `root` must not be empty, as its last character is read at once. With "D:\" and "a\b" the
    // loop tests "D:\a", then "D:\a\b": asking for the last path alone would follow a link higher
    // up unnoticed.
    std::wstring path = root;
    for (const std::wstring& step : SplitPathSteps(folder)) {
        if (path.back() != L'\\')
            path += L'\\';
        path += step;
        DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return false;
    }
    return true;
}

bool CRecordingDays::WalkDayFolders(const std::wstring& folder, int depth, const std::wstring& today,
                                    const std::function<bool(const std::wstring&, const WIN32_FIND_DATAW&)>& visit)
{
    if (depth <= 0)
        return true;
    WIN32_FIND_DATAW found = {};
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    // A folder that cannot be listed counts as walked, so its neighbours still get their turn.
    if (search == INVALID_HANDLE_VALUE)
        return true;
    bool going = true;
    do {
        if (m_host.IsStopping()) {
            going = false;
            break;
        }
        // A link may lead anywhere, even back above the cleanup folder: never entered or taken.
        if (!IsFolder(found) || IsLink(found) || IsDotName(found.cFileName))
            continue;
        std::wstring path = folder + L"\\" + found.cFileName;
        // A cut path would name another folder.
        if (path.size() > 259)
            continue;
        // Logins and devices may carry any name, a date's too: only the recorder's depth holds days.
        if (depth > 1) {
            going = WalkDayFolders(path, depth - 1, today, visit);
            // In a do-while this jumps to the condition, so a false result from below ends this
            // level too, and the search handle is still closed.
            continue;
        }
        if (!IsDayFolderName(found.cFileName) || today == found.cFileName || m_host.IsStuckDay(path))
            continue;
        going = visit(path, found);
    } while (going && ::FindNextFileW(search, &found));
    ::FindClose(search);
    return going;
}

void CRecordingDays::CollectDayFolders(const std::wstring& folder, int depth, std::vector<DayFolderRecord>& list,
                                       DayFolderRecord& oldest, const std::wstring& today)
{
    WalkDayFolders(folder, depth, today, [&](const std::wstring& path, const WIN32_FIND_DATAW& day) {
        // A day without a recording of the recorder is no one's to delete, nor the oldest.
        bool recordings = false;
        WIN32_FIND_DATAW file = {};
        HANDLE files = ::FindFirstFileW((path + L"\\*").c_str(), &file);
        if (files != INVALID_HANDLE_VALUE) {
            do {
                // The cheap tests on the listing come first, and the file is opened only when they
                // pass. Read-only files do not count, so a day holding nothing else is not listed.
                recordings = !IsFolder(file) && !IsLink(file) && !(file.dwFileAttributes & FILE_ATTRIBUTE_READONLY) &&
                             IsRecordingFileName(file.cFileName, day.cFileName) &&
                             IsRecordingFile(path + L"\\" + file.cFileName);
            } while (!recordings && ::FindNextFileW(files, &file));
            ::FindClose(files);
        }
        if (!recordings)
            return true;
        DayFolderRecord record = {};
        // The walk passes on no path above 259 characters, and the zeroed record supplies the
        // terminator.
        wcsncpy(record.szPath, path.c_str(), 259);
        wcsncpy(record.szDay, day.cFileName, 11);
        record.ftCreated = day.ftCreationTime;
        // Moved before the week test, so a new oldest day is itself listed. Days created on the
        // 10th, 1st and 9th, met in that order: the 10th and 1st are listed, the 9th is eight days
        // late and is not; the 10th remains for the caller to drop.
        if (IsEmptyRecord(oldest) || ::CompareFileTime(&record.ftCreated, &oldest.ftCreated) < 0)
            oldest = record;
        // The oldest only moves back: a day past the week of the oldest so far is past the final one's too.
        if (IsWithinWeek(record.ftCreated, oldest.ftCreated))
            list.push_back(record);
        return true;
    });
}

uint64_t CRecordingDays::CountDayRecordings(const std::wstring& folder, int depth, const std::wstring& today,
                                            uint64_t enough)
{
    uint64_t bytes = 0;
    if (enough == 0)
        return 0;
    // No file is opened here, only listed sizes are added. The sum may pass `enough` by part of
    // the last file: with 100 wanted, files of 60 and 70 give 130.
    WalkDayFolders(folder, depth, today, [&](const std::wstring& path, const WIN32_FIND_DATAW& day) {
        WIN32_FIND_DATAW file = {};
        HANDLE files = ::FindFirstFileW((path + L"\\*").c_str(), &file);
        if (files == INVALID_HANDLE_VALUE)
            return true;
        do {
            if (!IsFolder(file) && !IsLink(file) && !(file.dwFileAttributes & FILE_ATTRIBUTE_READONLY) &&
                IsRecordingFileName(file.cFileName, day.cFileName))
                bytes += (static_cast<uint64_t>(file.nFileSizeHigh) << 32) | file.nFileSizeLow;
        } while (bytes < enough && ::FindNextFileW(files, &file));
        ::FindClose(files);
        return bytes < enough;
    });
    return bytes;
}

// Returns the bytes of the files really deleted, by their listed sizes. *left is only ever set to
// true, so the caller must clear it first; a folder that cannot be listed returns 0 and leaves it
// untouched.
uint64_t CRecordingDays::DeleteDayRecordings(const std::wstring& folder, const wchar_t* day, bool* left)
{
    uint64_t freed = 0;
    WIN32_FIND_DATAW found = {};
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do {
        // A stop does not set *left: the files not reached are not reported as stuck.
        if (m_host.IsStopping())
            break;
        // Only the recorder's own files go: folders, links and other files in a day stay.
        if (IsFolder(found) || IsLink(found) || !IsRecordingFileName(found.cFileName, day))
            continue;
        std::wstring path = folder + L"\\" + found.cFileName;
        if (!IsRecordingFile(path))
            continue;
        // Read-only: kept on purpose by someone.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) || !::DeleteFileW(path.c_str())) {
            if (left)
                *left = true;
            continue;
        }
        freed += (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    // Fails while anything else is left in it.
    ::RemoveDirectoryW(folder.c_str());
    return freed;
}
