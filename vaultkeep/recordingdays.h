#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One day folder found by the cleanup.
struct DayFolderRecord {
    wchar_t szPath[260];
    wchar_t szDay[12];
    FILETIME ftCreated;
};

inline bool IsEmptyRecord(const DayFolderRecord& record) { return record.szPath[0] == 0; }

// Steps of a relative path, split at either separator.
std::vector<std::wstring> SplitPathSteps(const std::wstring& path);

// What a walk of the day folders asks of the table that runs it.
class IDayWalkHost {
public:
    virtual bool IsStopping() const = 0;
    // A day folder an earlier pass could not empty of recordings: passed by.
    virtual bool IsStuckDay(const std::wstring& path) = 0;

protected:
    ~IDayWalkHost() = default;
};

// The recorder's day folders below the cleanup folder: which names are its days and its files,
// finding the days and deleting a day's recordings. Nothing else in a folder is ever deleted.
class CRecordingDays {
public:
    static constexpr int64_t kWeekMs = 604800000;
    // The recorder writes <cleanup folder>\<login>\<device>\<day>\<files>: days lie this deep.
    static constexpr int kDayDepth = 3;

    explicit CRecordingDays(IDayWalkHost& host) : m_host(host) {}

    // depth: the steps still to go down to the day folders. The list may hold days that end up more
    // than a week after the final oldest: the caller keeps only those within its week.
    void CollectDayFolders(const std::wstring& folder, int depth, std::vector<DayFolderRecord>& list,
                           DayFolderRecord& oldest, const std::wstring& today);
    // Bytes of the recorder's files (by name) in the day folders below `folder` that a pass may delete:
    // not today's, not read-only, not in a day an earlier pass could not empty. The count stops once it
    // reaches `enough`, or when the host stops.
    uint64_t CountDayRecordings(const std::wstring& folder, int depth, const std::wstring& today, uint64_t enough);
    // Deletes the recorder's files of the day folder, then the folder when nothing else is left in it.
    // *left: a recording file of the recorder stayed (in use, read-only).
    uint64_t DeleteDayRecordings(const std::wstring& folder, const wchar_t* day, bool* left = nullptr);

    static bool IsDayFolderName(const wchar_t* name);
    // "YYYYMMDD-HHMMSS-CHnn-k.tdrec" (or "..._n.tdrec") of the given day folder name.
    static bool IsRecordingFileName(const wchar_t* name, const wchar_t* day);
    // A file that holds the recorder's file head.
    static bool IsRecordingFile(const std::wstring& path);
    // The folder below the drive root, and every step to it, is a plain folder (no link).
    static bool IsPlainFolderChain(const std::wstring& root, const std::wstring& folder);
    static bool IsWithinWeek(const FILETIME& created, const FILETIME& oldest);

private:
    // Calls visit(path, entry) for each day folder below `folder` that a pass may take: not today's, not
    // one an earlier pass could not empty, reached through no link. False from visit, or the host
    // stopping, ends the walk (and makes the result false).
    bool WalkDayFolders(const std::wstring& folder, int depth, const std::wstring& today,
                        const std::function<bool(const std::wstring&, const WIN32_FIND_DATAW&)>& visit);

    IDayWalkHost& m_host;
};
