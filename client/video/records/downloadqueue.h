#pragma once
#include <windows.h>
#include <memory>
#include <vector>
#include "cstring.h"
#include "video/records/recordsearch.h"

class CDownloadTask;

// The states of a download row.
enum : int {
    DOWNLOAD_FINISHED = 0,
    DOWNLOAD_RUNNING = 1,
    DOWNLOAD_WAITING = 2,
    DOWNLOAD_STOPPED = 3,
    DOWNLOAD_FAILED = 4,
};

// One row of the download list.
struct DownloadItem {
    RecordRow row;
    CString strLocalPath;
    int nState;
    bool bShowAfter;   // show the picture in the playback pane when it is finished
    int nStateTextId;  // the state column
    CString strProgress;
    CString strSpeed;
};

// The download list's rows and the queue behind them: one download at a time, each end starting the
// first waiting row. The list around it shows the rows and answers through Host. Main thread.
class CDownloadQueue {
public:
    class Host {
    public:
        virtual ~Host() {}
        // A new download of that file type, its owner already set; null when none can be made.
        virtual CDownloadTask* MakeDownload(int fileType) = 0;
        virtual void OnItemAdded(int index) = 0;
        virtual void OnItemChanged(int index) = 0;
        virtual void OnItemRemoved(int index) = 0;
        virtual void SetSpeedTimer(bool on) = 0;
        virtual void ShowNotice(const CString& title, const CString& text) = 0;
        virtual void AddSystemEvent(int kind, const CString& text) = 0;
        // A finished picture to be shown; the host owns what it posts.
        // The picture downloaded from the record.
        virtual void ShowPicture(const CString& path, const RecordFileInfo& record) = 0;
        // The display name of the record's vehicle; empty when it is not known.
        virtual CString GetVehicleName(const RecordFileInfo& info) = 0;
    };

    explicit CDownloadQueue(Host& host);
    ~CDownloadQueue();
    CDownloadQueue(const CDownloadQueue&) = delete;
    CDownloadQueue& operator=(const CDownloadQueue&) = delete;

    // A row at the end: finished at once when the file is there already, else waiting, and started
    // when nothing runs. Its index.
    int Add(const RecordRow& row, const CString& localPath, bool showAfter, bool alreadyDownloaded);
    // Some row has the same device number, source location and file name.
    bool IsListed(const RecordSearchRow& row) const;

    // A status of the current download (kind 1 ended with a code, 63 complete; 3 finished; 4 bytes).
    void OnStatus(int kind, int value);
    void OnSpeedTimer();
    // The operator's commands on rows (indexes ascending).
    void Stop(const std::vector<int>& rows);
    void Continue(const std::vector<int>& rows);
    void Delete(const std::vector<int>& rows, bool deleteFiles);
    // A click on a finished picture row shows it again.
    void OnRowClick(int index);
    // Ends the current download (failed: the failed text, else the stopped text).
    void CloseCurrent(bool failed);
    void StartNext();

    bool IsRunning() const { return m_pDownload != nullptr; }
    int GetCurrentIndex() const;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    const DownloadItem* GetItem(int index) const;

    // The notice for records already listed: the first one's vehicle, up to three names, "...".
    static CString BuildListedNotice(const CString& vehicleName, const std::vector<CString>& fileNames);
    // The download folder, the vehicle's dated folder (made) and a name safe to be one file name.
    static CString MakeLocalPath(const CString& downloadFolder, const RecordFileInfo& info);
    // A file of exactly that size is there.
    static bool IsAlreadyDownloaded(const CString& path, ULONGLONG size);
    static CString FileNameText(const RecordFileInfo& info);

private:
    bool StartItem(int index);
    void Finish();
    void ReportFailure(const CString& reason);
    void SetState(int index, int state, int textId);
    void DropDownload();

    Host& m_host;
    std::vector<std::unique_ptr<DownloadItem>> m_items;
    DownloadItem* m_pCurrent;
    CDownloadTask* m_pDownload;
    ULONGLONG m_qwFileSize;
};
