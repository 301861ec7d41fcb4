#pragma once
#include <windows.h>
#include "admin/batchconfigrun.h"
#include "linkdesk.h"

// A batch run's transfers through linkdesk: the callbacks, on linkdesk's threads, only post the state
// to the window (wParam the kind, lParam the code or percent). A stop also drops the states of that
// transfer still waiting in the window's queue, so none of them reaches the next transfer's handler.
// Main thread, the window's own.
class CLinkdeskBatchTransfers : public CBatchTransfers {
public:
    CLinkdeskBatchTransfers(UINT uploadMessage, UINT setMessage);
    ~CLinkdeskBatchTransfers() override;
    void SetWindow(HWND hWnd) { m_hWnd = hWnd; }

    bool StartUpload(const wchar_t* path) override;
    void StopUpload() override;
    bool IsUploading() const override { return m_hUpload != nullptr; }
    void GetDestination(uint32_t& value, char (&name)[260]) override;
    bool StartSet(const char* idno, uint32_t value, const char* name) override;
    void StopSet() override;
    bool IsSetting() const override { return m_hSet != nullptr; }

private:
    static void CALLBACK OnUploadState(int kind, int code, void* user);
    static void CALLBACK OnSetState(int kind, int code, void* user);
    void Post(UINT message, int kind, int code);
    void DropQueued(UINT message);

    UINT m_nUploadMessage;
    UINT m_nSetMessage;
    HWND m_hWnd;
    LINKDESK_HANDLE m_hUpload;
    LINKDESK_HANDLE m_hSet;
};
