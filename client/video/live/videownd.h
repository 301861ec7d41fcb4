#pragma once
#include <windows.h>
#include <string>
#include "cstring.h"
#include "video/live/videodrag.h"
#include "video/live/videoframewnd.h"
#include "video/live/videopaintwnd.h"
#include "video/live/videostatusbar.h"
#include "video/live/videowndcommands.h"
#include "video/live/videowndcontent.h"
#include "video/live/videowndtext.h"

class CLiveCell;
class CTourCell;
class CVideoWndHost;
struct RecordFileInfo;

// One tile of the video grid: live video of one channel, a polling tour or a still picture, with
// its title strip and frame. The pane creates it hidden and lays it out. What it plays is its
// content, what the operator does on it its commands; the window holds the two and its child windows.
// Main thread, but for the cells' text posts (its content).
class CVideoWnd : public CVideoPaintWnd {
public:
    static constexpr int kIdle = CVideoWndContent::kIdle;
    static constexpr int kLive = CVideoWndContent::kLive;
    static constexpr int kTour = CVideoWndContent::kTour;
    static constexpr int kPictures = CVideoWndContent::kPictures;
    static constexpr int kStill = CVideoWndContent::kStill;

    CVideoWnd();
    ~CVideoWnd() override;

    // The grid that holds the window (the live-view pane); none for a window on its own.
    void SetPane(CVideoWndHost* pane) { m_content.SetHost(pane); }
    CVideoWndHost* GetPane() const { return m_content.GetHost(); }
    void SetIndex(int index) { m_content.SetIndex(index); }
    int GetIndex() const { return m_content.GetIndex(); }
    int GetMode() const { return m_content.GetMode(); }
    // What the window plays; the owner of its cells.
    CVideoWndContent& GetContent() { return m_content; }

    // Kind 0 live; kind 3 the device's picture feed (channel and stream unused).
    void OpenLive(int deviceId, int channel, int mainStream, int kind);
    // The device's picture feed runs here.
    bool IsShowingPictures(int deviceId) const;
    // A picture notice of the platform, for the feed when it runs for that device.
    void NotifyPicture(int deviceId, const RecordFileInfo& notice);
    void CloseVideo();
    void CloseCell();
    void ReopenLast();
    void StartTour(const CString& groupName);
    void StopTour();
    // ID_VIDEO_TOUR_TOGGLE: an idle window starts its configured tour, a tour window stops.
    void ToggleTour();
    void ShowPictureFile(LPCWSTR path);
    // A still picture gives the window back (idle, repainted); any other mode stays.
    void LeaveStill();
    void SetSelected(bool selected);
    bool IsSelected() const;
    void PlaySound();
    void StopSound();
    void SetWindowNumberText(const CString& text);
    void SetCenterText(const CString& text);
    bool HasVideo() const { return m_content.HasVideo(); }
    bool IsLive() const { return m_content.GetMode() == kLive; }
    int GetChannel(int* deviceId, int* channel);
    bool IsShowing(int deviceId, int channel, int mainStream);
    void SetAutoClose(int on, int seconds);
    void CheckAutoClose(int paneKind);
    void SetRatioOverride(int value);
    int GetRatio() const { return m_content.GetRatio(); }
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
    // Capture of the current picture; the file goes to the snapshot dialog.
    void Capture();
    // The device's own picture of the current cell's channel (ID_DEV_SNAPSHOT).
    void DeviceSnapshot();
    // The window's own layout (after the title setting changed).
    void Relayout();
    // Its strip, frame and picture area (and a shown play button) repaint with the next update.
    void InvalidateParts();

    CLiveCell* GetLiveCell() const { return m_content.GetLiveCell(); }
    CTourCell* GetTourCell() const { return m_content.GetTourCell(); }
    CVideoStatusBar* GetTitleStrip() const { return m_pTitle; }
    CVideoFrameWnd* GetFrame() const { return m_pFrame; }

    // The right-click menu by mode, filled into menu.
    void BuildMenu(HMENU menu) { m_commands.BuildMenu(menu); }
    // The commands of the menu; TRUE when handled.
    BOOL RunCommand(UINT command) { return m_commands.RunCommand(command); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void DrawInto(HDC dc, const RECT& client) override;
    bool PaintsThroughMemory() const override { return false; }
    // The strip and the frame cover the whole client: nothing of the window itself shows, and a grid's
    // repaint of dozens of them is spared their paint.
    void OnPaint() override;
    int OnCreate(LPCREATESTRUCTW cs) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    CVideoWndContent m_content;
    CVideoWndCommands m_commands;
    CVideoStatusBar* m_pTitle;
    CVideoFrameWnd* m_pFrame;
};
