#pragma once
#include <windows.h>
#include "cstring.h"
#include "imagebutton.h"
#include "linkdesk.h"
#include "motiongrid.h"
#include "admin/motionparam.h"
#include "skindialog.h"

class CRemoteSnapshot;

// Motion detection of one channel (template 251): the parameters are read and the channel's snapshot
// taken when it opens; it becomes editable once both have arrived. The area is dragged on the grid over
// the snapshot. Answers and snapshot notices come on library threads and are posted to the window;
// everything else runs on the main thread.
class CDlgMotionDetect : public CSkinDialog {
public:
    enum { IDD = 251 };
    static constexpr UINT kReadAnswer = WM_USER + 8449;
    static constexpr UINT kSetAnswer = WM_USER + 8450;
    static constexpr UINT kSnapshotNotice = WM_USER + 8451;
    static constexpr UINT_PTR kFitTimer = 1;

    explicit CDlgMotionDetect(CWnd* pParent = nullptr);
    ~CDlgMotionDetect() override;

    void SetChannel(int deviceId, int channel)
    {
        m_nDeviceId = deviceId;
        m_nChannel = channel;
    }
    // The dialog owns the snapshot from now on, and removes its files when it closes.
    void SetSnapshot(CRemoteSnapshot* snapshot);

    const MotionParamBlock& GetBlock() const { return m_block; }
    bool IsBusy() const { return m_hRead || m_hSet; }
    bool IsParamRead() const { return m_bParamRead; }
    bool IsPictureShown() const { return m_bPictureShown; }
    CMotionGridStatic& GetGrid() { return m_grid; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

protected:
    // The snapshot's failure box; `textId` is shown by id when `text` is null.
    virtual void ShowSnapshotFailure(LPCWSTR text, int textId);

private:
    static void CALLBACK OnReadAnswer(MCAnswer* answer, void* user);
    static void CALLBACK OnSetAnswer(MCAnswer* answer, void* user);
    void HandleRead(MCAnswer* answer);
    void HandleSet(MCAnswer* answer);
    void HandleSnapshot(WPARAM state, LPARAM code);
    void ShowPicture();
    void EnableControls(bool enable);
    void ShowBlockArea();
    void StopSnapshot();
    void DropSnapshot();

    CSkinButton m_btnOk;
    CSkinButton m_btnClear;
    CSkinButton m_btnCancel;
    CMotionGridStatic m_grid;
    int m_nDeviceId;
    int m_nChannel;
    CRemoteSnapshot* m_pSnapshot;
    CString m_strRawPath;
    MotionParamBlock m_block;
    LINKDESK_HANDLE m_hRead;
    LINKDESK_HANDLE m_hSet;
    bool m_bParamRead;
    bool m_bPictureShown;
};
