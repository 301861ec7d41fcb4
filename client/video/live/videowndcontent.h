#pragma once
#include <windows.h>
#include <string>
#include "cstring.h"
#include "lock.h"
#include "video/core/videocellowner.h"
#include "video/live/videowndparts.h"

class CLiveCell;
class CPictureHolder;
class CPicturePlay;
class CTourCell;
class CVideoCell;
class CVideoPictureWnd;
class CVideoStatusBar;
class CVideoWndHost;
class CWnd;
struct RecordFileInfo;

// Private messages of a video window: the cells' texts, stored under the text lock and posted from
// any thread, are applied on the main thread.
enum : UINT {
    WM_VIDEO_CAPTION_TEXT = WM_USER + 4200,
    WM_VIDEO_TITLE_TEXT = WM_USER + 4201,
};

// What a video window plays: live video of one channel, a polling tour, a device's picture feed or a
// still picture, with the cells that play them (it is their owner). It shows them in the window's
// title strip and picture area and tells the grid that holds the window (its host) when the window
// starts or stops. Main thread, but for the cells' text posts.
class CVideoWndContent : public CVideoCellOwner, public CVideoPartSource {
public:
    enum Mode { kIdle = -1, kLive = 0, kTour = 1, kPictures = 3, kStill = 4 };

    CVideoWndContent() = default;
    ~CVideoWndContent() override;
    // The cells made for the window's parts, as the window is created; Destroy ends them.
    void Create(CWnd* window, CVideoStatusBar* title, CVideoPictureWnd* picture);
    void Destroy();

    // The grid that holds the window and its place there; none for a window on its own.
    void SetHost(CVideoWndHost* host) { m_pHost = host; }
    CVideoWndHost* GetHost() const { return m_pHost; }
    void SetIndex(int index) { m_nIndex = index; }
    int GetIndex() const { return m_nIndex; }
    // The host's kind (0 without one).
    int HostKind() const;
    int GetMode() const { return m_nMode; }
    CLiveCell* GetLiveCell() const { return m_pLiveCell; }
    CTourCell* GetTourCell() const { return m_pTourCell; }
    CVideoCell* GetCurrentCell() const { return m_pCurCell; }
    CPicturePlay* GetPictureFeed() const { return m_pFeed; }

    // CVideoCellOwner
    HWND GetPictureWnd() override;
    HWND GetNotifyWnd() override;
    void PostCaptionText(const CString& text) override;
    void PostTitle(const CString& title) override;
    void DrawOverPicture(HDC dc, int width, int height) override;

    // CVideoPartSource
    bool IsRecording() override;
    int GetFlowRateValue() override;
    int GetRatio() const override;
    bool HasVideo() const override { return m_nMode != kIdle; }
    bool DrawPicture(HDC dc, const RECT& client) override;
    bool IsPlayerDrawing() const override { return m_nMode == kLive || m_nMode == kTour; }
    void FlashWnd() override;

    // The window's messages of the cells and of the posted texts; TRUE when handled.
    BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    // Kind 0 live; kind 3 the device's picture feed (channel and stream unused).
    void OpenLive(int deviceId, int channel, int mainStream, int kind);
    // A channel dropped or chosen for this window: the window becomes active and shows it unless
    // another window shows it already.
    void OpenLiveFromDrop(int deviceId, int channel);
    bool IsShowingPictures(int deviceId) const;
    void NotifyPicture(int deviceId, const RecordFileInfo& notice);
    void CloseVideo();
    void CloseCell();
    void ReopenLast();
    void StartTour(const CString& groupName);
    void StopTour();
    // An idle window starts its configured tour, a tour window stops.
    void ToggleTour();
    void ShowPictureFile(LPCWSTR path);
    void LeaveStill();
    void PlaySound();
    void StopSound();
    // The title by mode: the idle window's caption, a tour's prefixed title, else the strip's title.
    void SetTitle(const CString& text);
    void SetCaption(const CString& text);
    void ShowPlayButton(bool show);
    int GetChannel(int* deviceId, int* channel);
    bool IsShowing(int deviceId, int channel, int mainStream);
    void SetAutoClose(int on, int seconds);
    void CheckAutoClose(int paneKind);
    void SetRatioOverride(int value) { m_nRatio = value; }
    // The live cell remembers its channel under the window's place in its host.
    void SetRememberPlace();
    // Capture of the current picture; the file goes to the snapshot dialog.
    void Capture();
    // The device's own picture of the current cell's channel.
    void DeviceSnapshot();
    // Local recording of the live channel started (at most 64) or stopped.
    void Record(bool start);

private:
    void AfterLiveStart();
    void OpenPictures(int deviceId);
    void Reset();
    void FullReset();
    void StopCurrent();
    void RepaintPicture();
    void PostText(CString& slot, bool& posted, const CString& text, UINT message);

    CWnd* m_pWindow = nullptr;
    CVideoStatusBar* m_pTitle = nullptr;
    CVideoPictureWnd* m_pPicture = nullptr;
    CVideoWndHost* m_pHost = nullptr;
    int m_nIndex = 0;
    int m_nMode = kIdle;
    CVideoCell* m_pCurCell = nullptr;
    CLiveCell* m_pLiveCell = nullptr;
    CTourCell* m_pTourCell = nullptr;
    CPictureHolder* m_pHolder = nullptr;
    CPicturePlay* m_pFeed = nullptr;
    int m_nAutoClose = 0;
    int m_nAutoCloseSec = 30;
    int m_nRatio = -1;
    CLock m_textLock;
    CString m_strPostedCaption, m_strPostedTitle;
    bool m_bCaptionPosted = false, m_bTitlePosted = false;  // a text message is queued (text lock)
};

// The snapshot dialog (modal) files the captured BMP by device and day and shows it; a file it could
// not move stays in the temporary folder.
void RunSnapshotDialog(const std::wstring& path, const SYSTEMTIME& time, int deviceId, int channel);
