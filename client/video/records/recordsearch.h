#pragma once
#include <windows.h>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>
#include "lock.h"
#include "video/core/recordfileinfo.h"

// A found file as a search posts it to its owner (the owner deletes it): the record, and for local
// files the full wide path, which the record's ANSI copy may not hold (empty otherwise).
struct RecordFileHit {
    RecordFileInfo info;
    wchar_t szWidePath[260];
};

// A row of the results: the record with its search conditions and the wide path of a local file.
struct RecordRow : RecordSearchRow {
    wchar_t szWidePath[260];
};

// Rows one record search lists at most: more than a day of a fleet holds. An answer that goes on
// beyond it is cut there, and the operator is told.
constexpr size_t kMaxRecordRows = 1000000;

// One search for record files at a location. Start and Stop run on the main thread; results come on
// the library's thread and are only copied and posted to the owner (status: wParam kind, lParam
// code). Found files wait in the search and one row message (wParam 0) tells the owner to take them
// with TakeHits: a day of ten thousand files is then a few dozen posts, not ten thousand, and a
// failed post loses no file. After Stop returns nothing more is posted.
class CRecordSearch {
public:
    CRecordSearch(int location, int fileType);
    virtual ~CRecordSearch();
    CRecordSearch(const CRecordSearch&) = delete;
    CRecordSearch& operator=(const CRecordSearch&) = delete;

    // The library's result, which callers may ignore.
    virtual int Start(const char* devIdno, int channel, int recordType, int year, int month, int day, int startSecond,
                      int endSecond) = 0;
    virtual void Stop() = 0;

    void SetOwner(HWND owner, UINT statusMessage, UINT rowMessage);
    uintptr_t GetHandle() const { return m_hSearch; }
    int GetLocation() const { return m_nLocation; }
    int GetFileType() const { return m_nFileType; }

    // Moves at most `most` waiting files, oldest first, to `out`; when more wait, the row message is
    // posted again so the owner's queue stays responsive between batches. Main thread.
    size_t TakeHits(std::vector<std::unique_ptr<RecordFileHit>>& out, size_t most);
    // Files beyond `most` in all are dropped as they come, so an answer without end waits here for
    // no more than the owner lists; the first one dropped posts the row message, so that the owner
    // learns the answer went beyond. Set before Start.
    void SetHitLimit(size_t most);
    // A file came beyond the limit.
    bool IsOverLimit();

protected:
    void PostStatus(int kind, int code);
    void PostHit(RecordFileHit* hit);

    uintptr_t m_hSearch;
    int m_nLocation;
    volatile HWND m_hOwner;
    UINT m_uStatusMessage;
    UINT m_uRowMessage;
    int m_nFileType;

private:
    void PostRowMessage();

    CLock m_hitLock;
    std::deque<RecordFileHit*> m_hits;
    bool m_bRowPosted;
    size_t m_nAccepted;
    size_t m_nHitLimit;
    bool m_bOverLimit;
};
