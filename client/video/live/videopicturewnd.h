#pragma once
#include <windows.h>
#include <atomic>
#include <functional>
#include <string>
#include <vector>
#include "cstring.h"
#include "iconbutton.h"
#include "video/live/videopaintwnd.h"
#include "video/live/videowndparts.h"

namespace VideoWndRules {
// Lines of a caption that fit the width; measure gives the width of count code units of text. A
// line holds at least one character and never ends inside a surrogate pair.
std::vector<std::wstring> BreakCaption(const std::wstring& text, int width,
                                       const std::function<int(const wchar_t*, int)>& measure);
}

// The picture area (child 200 of the frame): the window the player draws into, or the idle picture
// with the caption and the play button (2002); the drag source of its window.
class CVideoPictureWnd : public CVideoPaintWnd {
public:
    static constexpr int kPlayButtonId = 2002;
    CVideoPictureWnd() = default;
    void SetOwner(CVideoPartSource* source, CVideoPartInput* input)
    {
        m_pSource = source;
        m_pInput = input;
    }
    void SetCaption(const CString& text);
    const CString& GetCaption() const { return m_strCaption; }
    void SetHasVideo(bool on) { m_bHasVideo = on; }
    bool HasVideo() const { return m_bHasVideo; }
    CIconButton& GetPlayButton() { return m_playButton; }
    void ShowPlayButton(bool show);
    // Its edge in the colour of the selected window's frame.
    void SetSelected(bool selected);
    // The area's rounded edge, in the frame's colour, over what fills the client. Any thread: the
    // player's draws it over each picture.
    void DrawEdge(HDC dc, const RECT& client) const;
    void DrawInto(HDC dc, const RECT& client) override;
    // While the player draws here the area is one black fill until its picture comes.
    bool PaintsThroughMemory() const override;

    int OnCreate(LPCREATESTRUCTW cs) override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void CentrePlayButton();
    // What fills the client when the player does not draw: the still or fed picture, else the idle one.
    void DrawContent(HDC dc, const RECT& client);

    CVideoPartSource* m_pSource = nullptr;
    CVideoPartInput* m_pInput = nullptr;
    CString m_strCaption;
    bool m_bHasVideo = false;
    std::atomic<bool> m_bSelected{false};
    CIconButton m_playButton;
};
