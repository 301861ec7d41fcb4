#pragma once
#include <windows.h>

class COleDataObject;

// What the title strip, the frame and the picture area of a video window show of what it plays.
class CVideoPartSource {
public:
    // The title strip: the live channel is recorded here; its flow rate in KB/s.
    virtual bool IsRecording() = 0;
    virtual int GetFlowRateValue() = 0;
    // The frame: the picture's ratio (0 fills, 1 is 4:3, 2 is 16:9).
    virtual int GetRatio() const = 0;
    // The picture area: the window plays or shows something (it is not idle).
    virtual bool HasVideo() const = 0;
    // A still picture or the picture feed drawn into it; false while the window is
    // idle, when the area draws the idle picture and the caption itself.
    virtual bool DrawPicture(HDC dc, const RECT& client) = 0;
    // The player draws into the area (live video or a tour): repainting it would wipe its picture.
    virtual bool IsPlayerDrawing() const = 0;
    // The player draws its last picture again.
    virtual void FlashWnd() = 0;

protected:
    ~CVideoPartSource() = default;
};

// What the operator does on them, passed on to the window.
class CVideoPartInput {
public:
    virtual void Select() = 0;
    virtual void OnDoubleClick() = 0;
    virtual void ShowMenu() = 0;
    // The idle window's play button.
    virtual void OnPlayButton() = 0;
    // The picture area held down: the window is dragged.
    virtual void StartDrag() = 0;
    // Drops on the frame: the answer to a drag over it, and the drop.
    virtual BOOL CanAccept(COleDataObject* data) = 0;
    virtual BOOL Drop(COleDataObject* data) = 0;

protected:
    ~CVideoPartInput() = default;
};
