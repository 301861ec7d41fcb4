#pragma once
#include <windows.h>
#include "droptarget.h"
#include "video/live/videopaintwnd.h"
#include "video/live/videopicturewnd.h"
#include "video/live/videowndparts.h"

namespace VideoWndRules {
// The picture rectangle inside a frame's client rectangle: inset 4, ratio 0 fills, 1 is 4:3, 2 is
// 16:9 fitted in steps of 10 pixels and centred.
RECT PictureRect(const RECT& client, int ratio);
}

// The frame (child 98) of a video window: the border around the picture, kept at the picture's ratio;
// the drop target.
class CVideoFrameWnd : public CVideoPaintWnd {
public:
    CVideoFrameWnd() = default;
    // Its picture area's too.
    void SetOwner(CVideoPartSource* source, CVideoPartInput* input);
    CVideoPictureWnd& GetPicture() { return m_picture; }
    void SetSelected(bool selected);
    bool IsSelected() const { return m_bSelected; }
    void Relayout();
    void DrawInto(HDC dc, const RECT& client) override;
    // One fill, around the picture area that clips it.
    bool PaintsThroughMemory() const override { return false; }

    int OnCreate(LPCREATESTRUCTW cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    CVideoPictureWnd m_picture;
    CDropTarget m_dropTarget;
    bool m_bDragAnswered = false;  // from the drag's entry until it leaves or drops
    DWORD m_dwDragEffect = DROPEFFECT_NONE;
    bool m_bSelected = false;
    CVideoPartSource* m_pSource = nullptr;
    CVideoPartInput* m_pInput = nullptr;
};
