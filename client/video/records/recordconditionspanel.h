#pragma once
#include <windows.h>
#include <deque>
#include <memory>
#include "cdialog.h"
#include "cstringa.h"
#include "imagebutton.h"

class CRecordSearch;
class CLoadingDlg;
struct RecordFileHit;

// The left column of the record search page (template 339): the vehicle, the day and the times,
// where and what to search, and Search/Stop. Found files go to the parent as rows (WM_RECORD_FOUND
// with a heap RecordRow), at most kMaxRecordRows of one search: an answer that goes on beyond them
// is stopped there, and the operator is told. Main thread.
class CRecordConditionsPanel : public CDialog {
public:
    explicit CRecordConditionsPanel(CWnd* pParent = nullptr);
    ~CRecordConditionsPanel() override;

    // Ignored while a search runs.
    void SetVehicle(int deviceId, int channel);
    bool IsSearching() const { return m_pSearch != nullptr; }
    void StopSearch();
    // The Search button: asks before stopping a running search, else starts one.
    void OnSearchButton();

    int GetDeviceId() const { return m_nDeviceId; }
    int GetChannel() const { return m_nChannel; }
    int GetLocation() const { return m_nLocation; }
    int GetFileType() const { return m_nFileType; }
    int GetRecordType() const { return m_nRecordType; }
    CRecordSearch* GetSearch() const { return m_pSearch; }
    CLoadingDlg* GetLoading() const { return m_pLoading; }

    BOOL OnInitDialog() override;
    int OnCreate(LPCREATESTRUCTW lpCreateStruct) override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPaint() override;
    void OnPrintClient(CDC* pDC, UINT flags) override;
    void OnOK() override {}
    void OnCancel() override {}

protected:
    // Seams for tests: the message boxes and the vehicle dialog; the search made for a location.
    virtual int ShowMessage(int textId, int style);
    virtual void ShowText(LPCWSTR text);
    virtual bool ChooseVehicle(int& deviceId, int& channel);
    virtual CRecordSearch* MakeSearch(int location, int fileType);
    // The rows one search lists at most.
    virtual size_t GetRowLimit() const;

private:
    void ShowVehicle();
    void RunVehicleChoice();
    void StartSearch();
    void OnFileTypeRadio(int id);
    void OnStatus(int kind, int code);
    void EndSearch(bool listWaiting);
    void ListFound(size_t most);
    void ListFile(const RecordFileHit& hit);
    // A search that reached the row limit is stopped, and the operator told, once.
    void CheckRowLimit();
    void SetCheck(int id, bool on);

    CSkinButton m_btnSearch;
    CSkinButton m_btnVehicle;
    int m_nDeviceId;
    int m_nChannel;
    CStringA m_strIdno;
    // The labels of the last search started, fixed at its start: its rows carry them.
    CStringA m_strSearchIdno;
    int m_nSearchFileType;
    int m_nSearchLocation;
    // Files an ended search left, listed a batch per message after it: a Stop is answered at once
    // however many are waiting.
    std::deque<std::unique_ptr<RecordFileHit>> m_pending;
    int m_nLocation;
    int m_nFileType;
    int m_nRecordType;
    // Rows of the last search listed so far; whether an ended search had files beyond the limit; the
    // operator has been told of the limit.
    size_t m_nListed;
    bool m_bEndedOverLimit;
    bool m_bLimitTold;
    CRecordSearch* m_pSearch;
    CLoadingDlg* m_pLoading;
    HBRUSH m_hBackBrush;
};
