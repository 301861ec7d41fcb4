#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "cstring.h"
#include "cwnd.h"
#include "droptarget.h"
#include "iconbutton.h"
#include "lock.h"
#include "video/core/videocellowner.h"

class CLiveCell;
class CPictureHolder;
class CPicturePlay;
struct RecordFileInfo;
class CTourCell;
class CVideoCell;
class CVideoWnd;
class CVideoWndHost;

// Private messages of a video window: the cells' texts, stored under the text lock and posted from
// any thread, are applied on the main thread.
enum : UINT {
    WM_VIDEO_CAPTION_TEXT = WM_USER + 4200,
    WM_VIDEO_TITLE_TEXT = WM_USER + 4201,
};

// What the frame and the drops of a video window work out, kept apart from the windows.
namespace VideoWndRules {
// The picture rectangle inside a frame's client rectangle: inset 4, ratio 0 fills, 1 is 4:3, 2 is
// 16:9 fitted in steps of 10 pixels and centred.
RECT PictureRect(const RECT& client, int ratio);
// Lines of a caption that fit the width; measure gives the width of count code units of text. A
// line holds at least one character and never ends inside a surrogate pair.
std::vector<std::wstring> BreakCaption(const std::wstring& text, int width,
                                       const std::function<int(const wchar_t*, int)>& measure);
// A dragged window's record, its index checked against the pane's window count; false for anything else.
struct VideoDrag {
    int index;
    int paneKind;
};
bool ReadVideoDrag(const void* data, SIZE_T size, int windowCount, VideoDrag* drag);
// The first "%d" or "%s" of a language text replaced by the value (the text is never a format).
CString Replace(const CString& text, LPCWSTR token, const CString& value);
}

// The title strip (child 97): window number at the left, title and flow rate in the middle.
class CVideoStatusBar : public CWnd {
public:
    CVideoStatusBar() = default;
    void SetOwner(CVideoWnd* owner) { m_pOwner = owner; }
    void SetLeftText(const CString& text);
    void SetCenterText(const CString& text);
    const CString& GetLeftText() const { return m_strLeft; }
    const CString& GetCenterText() const { return m_strCenter; }
    void SetFlowRate(bool on);
    bool GetFlowRate() const { return m_bFlowRate; }
    // The strip drawn into a DC of its client size (the paint handler's memory picture).
    void DrawInto(HDC dc, const RECT& client);

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    CString m_strLeft, m_strCenter;
    CVideoWnd* m_pOwner = nullptr;
    bool m_bFlowRate = false;
};

// The picture area (child 200 of the frame): the window the player draws into, or the idle picture
// with the caption and the play button (2002); the drag source of its window.
class CVideoPictureWnd : public CWnd {
public:
    static constexpr int kPlayButtonId = 2002;
    CVideoPictureWnd() = default;
    void SetOwner(CVideoWnd* owner) { m_pOwner = owner; }
    void SetCaption(const CString& text);
    const CString& GetCaption() const { return m_strCaption; }
    void SetHasVideo(bool on) { m_bHasVideo = on; }
    bool HasVideo() const { return m_bHasVideo; }
    CIconButton& GetPlayButton() { return m_playButton; }
    void ShowPlayButton(bool show);
    void DrawInto(HDC dc, const RECT& client);

    int OnCreate(LPCREATESTRUCTW cs) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    void CentrePlayButton();

    CVideoWnd* m_pOwner = nullptr;
    CString m_strCaption;
    bool m_bHasVideo = false;
    CIconButton m_playButton;
};

// The frame (child 98): the border around the picture, kept at the picture's ratio; the drop target.
class CVideoFrameWnd : public CWnd {
public:
    CVideoFrameWnd() = default;
    void SetOwner(CVideoWnd* owner);
    CVideoPictureWnd& GetPicture() { return m_picture; }
    void SetSelected(bool selected);
    bool IsSelected() const { return m_bSelected; }
    void Relayout();

    int OnCreate(LPCREATESTRUCTW cs) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    void FillBorders(HDC dc);

    CVideoPictureWnd m_picture;
    CDropTarget m_dropTarget;
    bool m_bDragAnswered = false;  // from the drag's entry until it leaves or drops
    DWORD m_dwDragEffect = DROPEFFECT_NONE;
    bool m_bSelected = false;
    CVideoWnd* m_pOwner = nullptr;
    RECT m_borders[4] = {};
};

// One tile of the video grid: live video of one channel, a polling tour or a still picture, with
// its title strip and frame. The pane creates it hidden and lays it out. Main thread, but for the
// cells' text posts (CVideoCellOwner).
class CVideoWnd : public CWnd, public CVideoCellOwner {
public:
    enum Mode { kIdle = -1, kLive = 0, kTour = 1, kPictures = 3, kStill = 4 };

    CVideoWnd();
    ~CVideoWnd() override;

    // The grid that holds the window (the live-view pane); none for a window on its own.
    void SetPane(CVideoWndHost* pane) { m_pPane = pane; }
    CVideoWndHost* GetPane() const { return m_pPane; }
    void SetIndex(int index) { m_nIndex = index; }
    int GetIndex() const { return m_nIndex; }
    int GetMode() const { return m_nMode; }

    // CVideoCellOwner
    HWND GetPictureWnd() override { return GetPictureHwnd(); }
    HWND GetNotifyWnd() override { return m_hWnd; }
    void PostCaptionText(const CString& text) override;
    void PostTitle(const CString& title) override;

    // Kind 0 live; kind 3 the device's picture feed (channel and stream unused).
    void OpenLive(int deviceId, int channel, int mainStream, int kind);
    // The device's picture feed runs here.
    bool IsShowingPictures(int deviceId) const;
    // A picture notice of the platform, for the feed when it runs for that device.
    void NotifyPicture(int deviceId, const RecordFileInfo& notice);
    void OpenLiveFromDrop(int deviceId, int channel);
    void CloseVideo();
    void CloseCell();
    void ReopenLast();
    void StartTour(const CString& groupName);
    void StopTour();
    void ShowPictureFile(LPCWSTR path);
    // A still picture gives the window back (idle, repainted); any other mode stays.
    void LeaveStill();
    void SetSelected(bool selected);
    bool IsSelected() const;
    void Select();
    void PlaySound();
    void StopSound();
    void SetTitle(const CString& text);
    void SetWindowNumberText(const CString& text);
    void SetCenterText(const CString& text);
    void SetCaption(const CString& text);
    CString GetCaption() const;
    void RepaintPicture();
    bool HasVideo() const { return m_nMode != kIdle; }
    bool IsLive() const { return m_nMode == kLive; }
    int GetChannel(int* deviceId, int* channel);
    bool IsShowing(int deviceId, int channel, int mainStream);
    void SetAutoClose(int on, int seconds);
    void CheckAutoClose(int paneKind);
    void SetRatioOverride(int value);
    int GetRatio() const;
    void SetDisplayModeOverride(int value);
    void SetStreamMode(int flag);
    void ApplyDelayTimes();
    void ForgetChannelIf(int deviceId, int channel);
    void ForgetChannel();
    void SaveChannel();
    void RefreshTitle();
    void LoadLastChannel();
    void StampOpenTick();
    HWND GetPictureHwnd() const;
    void FlashWnd();
    void AdjustPlayRect();
    // The idle window's play button (needs right 621).
    void OnPlayButton();
    // Capture of the current picture; the file goes to the snapshot dialog.
    void Capture();
    // The device's own picture of the current cell's channel (ID_DEV_SNAPSHOT).
    void DeviceSnapshot();
    // Talk, listen, stop talk or listen (ID_DEV_TALK, ID_DEV_LISTEN, ..._STOP) through the control panel.
    void Voice(UINT command);
    // ID_VIDEO_TOUR_TOGGLE: an idle window starts its configured tour, a tour window stops.
    void ToggleTour();
    // A channel group dropped by name.
    void DropGroup(const std::string& nameA);
    // The window's own layout (after the title setting changed).
    void Relayout();

    CLiveCell* GetLiveCell() const { return m_pLiveCell; }
    CTourCell* GetTourCell() const { return m_pTourCell; }
    CVideoCell* GetCurrentCell() const { return m_pCurCell; }
    CPictureHolder* GetPictureHolder() const { return m_pPicture; }
    CPicturePlay* GetPictureFeed() const { return m_pFeed; }
    CVideoStatusBar* GetTitleStrip() const { return m_pTitle; }
    CVideoFrameWnd* GetFrame() const { return m_pFrame; }
    bool IsRecording();
    int GetFlowRateValue();

    // Drops on the frame: the answer to a drag-over, and the drop.
    BOOL CanAccept(COleDataObject* data);
    BOOL Drop(COleDataObject* data);
    // Starts the OLE drag of this window (timer 2 of the picture area).
    void StartDrag();
    void OnDoubleClick();
    // The right-click menu by mode, filled into menu; ShowMenu runs it at the cursor.
    void BuildMenu(HMENU menu);
    void ShowMenu();
    // The commands of the menu; TRUE when handled.
    BOOL RunCommand(UINT command);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    int OnCreate(LPCREATESTRUCTW cs) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    void OnCellFailure(LPARAM code);
    // The refusal of a 65th local recording.
    void ShowRecordLimit();
    void AfterLiveStart();
    void OpenPictures(int deviceId);
    void SoundRule();
    void Reset();
    void FullReset();
    void StopCurrent();
    void ForgetInOthers(int deviceId, int channel);
    int PaneKind() const;
    void PostText(CString& slot, bool& posted, const CString& text, UINT message);

    CVideoWndHost* m_pPane;
    int m_nIndex;
    CVideoCell* m_pCurCell;
    CLiveCell* m_pLiveCell;
    CTourCell* m_pTourCell;
    CPictureHolder* m_pPicture;
    CPicturePlay* m_pFeed;
    int m_nMode;
    CVideoStatusBar* m_pTitle;
    CVideoFrameWnd* m_pFrame;
    int m_nAutoClose;
    int m_nAutoCloseSec;
    int m_nRatio;
    CLock m_textLock;
    CString m_strPostedCaption, m_strPostedTitle;
    bool m_bCaptionPosted = false, m_bTitlePosted = false;  // a text message is queued (text lock)
};

// Text ids and rights of the video window.
namespace VideoWndText {
constexpr int kTourPrefix = 16119;
constexpr int kOpenedAlready = 16047;
constexpr int kGroupRunning = 66016;
constexpr int kStreamLost = 16004;
constexpr int kStreamFailed = 16033;
constexpr int kFailureTitle = 31066;
constexpr int kRightPlay = 621;
constexpr int kRightSound = 622;
constexpr int kStartTour = 16009;
constexpr int kTourSetup = 16118;
constexpr int kModeMenu = 39006;
constexpr int kRatioMenu = 39005;
constexpr int kPageBack = 16059;
constexpr int kPageForward = 16060;
constexpr int kRecordLimit = 39704;
constexpr int kMaxRecordings = 64;
}

// The snapshot dialog (modal) files the captured BMP by device and day and shows it; a file it could
// not move stays in the temporary folder.
void RunSnapshotDialog(const std::wstring& path, const SYSTEMTIME& time, int deviceId, int channel);
