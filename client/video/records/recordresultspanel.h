#pragma once
#include <windows.h>
#include <map>
#include <optional>
#include <vector>
#include "cdialog.h"
#include "video/records/downloadqueue.h"
#include "imagebutton.h"
#include "video/records/playrequestpool.h"
#include "video/records/recordfilelist.h"
#include "timerlistctrl.h"

class CRecordTimeAxis;
struct RecordRow;

// The lower right of the record search page (template 338): the time axis, the record file list and
// the download list behind three tab buttons. The file list owns the found rows. Playback requests go to the parent (WM_RECORD_PLAY); the downloads'
// statuses come as WM_RECORD_DOWNLOAD_STATUS. Main thread.
class CRecordResultsPanel : public CDialog, protected CDownloadQueue::Host {
public:
    enum { kViewFiles = 0, kViewDownloads = 1, kViewAxis = 2 };

    explicit CRecordResultsPanel(CWnd* pParent = nullptr);
    ~CRecordResultsPanel() override;

    void ShowTab(int view);
    int GetView() const { return m_nView; }
    // Takes the row over (the list keeps a compact copy; the row is deleted).
    void AddRecord(RecordRow* row);
    void ClearRecords();
    void OpenRecord(const RecordRow* row);
    // The request's record is a copy that lives until the page has handled it.
    void RequestPlay(const RecordRow* row, int channel, int startMs);
    // A copy of the selected row of the file list (none in the axis view).
    std::optional<RecordRow> GetSelectedRecord() const;
    // The context menu's entries for the selected row, as commands and texts (playback channels:
    // ID_RECORD_PLAY_CHANNEL_FIRST + k plays the k-th channel named).
    HMENU BuildRowMenu();
    BOOL RunCommand(UINT command);

    // The selected file rows go to the download list (those listed already are named in a notice).
    void AddDownloads(bool showAfter);
    // A finished recording goes to the record player, a picture to the shell; other files nowhere.
    void OpenResultFile(const CString& path, int fileType);

    // The file list, its count brought up to the rows kept.
    CTimerListCtrl& GetFileList() { return m_files.GetList(); }
    CTimerListCtrl& GetDownloadList() { return m_listDownloads; }
    CDownloadQueue& GetDownloads() { return m_downloads; }
    CRecordTimeAxis* GetAxis() const { return m_pAxis; }
    CPlayRequestPool& GetPool() { return m_pool; }
    std::optional<RecordRow> GetRow(int index) const { return m_files.Get(index); }
    int GetRowCount() const { return m_files.Count(); }
    // Rows came in the last quarter second and the list counts and shows them when it is over.
    bool IsListPaintHeld() const { return m_files.IsPaintHeld(); }

    int OnCreate(LPCREATESTRUCTW lpCreateStruct) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override {}
    void OnCancel() override {}

protected:
    // CDownloadQueue::Host, and what the downloads ask of the desktop (seams for tests).
    CDownloadTask* MakeDownload(int fileType) override;
    void OnItemAdded(int index) override;
    void OnItemChanged(int index) override;
    void OnItemRemoved(int index) override;
    void SetSpeedTimer(bool on) override;
    void ShowNotice(const CString& title, const CString& text) override;
    void AddSystemEvent(int kind, const CString& text) override;
    void ShowPicture(const CString& path, const RecordFileInfo& record) override;
    CString GetVehicleName(const RecordFileInfo& info) override;
    virtual int AskMessage(int textId, int type);
    virtual bool ShellOpen(LPCWSTR file, LPCWSTR parameters);
    virtual bool RunPlayer(const CString& player, const CString& commandLine);
    virtual bool ChooseFolder(CString& folder);
    // The record player's program; empty when none is installed.
    virtual CString LocatePlayer();

private:
    void Layout();
    void FillDownloadRow(int index);
    std::vector<int> SelectedDownloads() const;
    void ShowDownloadMenu();
    void OpenSelected();
    void ShowSelectedInExplorer();
    void DeleteSelected();
    void ChooseDownloadFolder();
    void ShowRowMenu();
    void OnRowDoubleClick();

    CSkinButton m_tabs[3];
    CRecordFileList m_files;
    CTimerListCtrl m_listDownloads;
    CRecordTimeAxis* m_pAxis;
    int m_nView;
    CPlayRequestPool m_pool;
    // The channels of the last menu's playback entries, in entry order.
    std::vector<int> m_menuChannels;
    CDownloadQueue m_downloads;
};
