#pragma once
#include <windows.h>
#include "cstring.h"
#include "video/live/videopaintwnd.h"
#include "video/live/videowndparts.h"

// The title strip (child 97) of a video window: window number at the left, title and flow rate in the
// middle, in the recording colour while its channel is recorded.
class CVideoStatusBar : public CVideoPaintWnd {
public:
    CVideoStatusBar() = default;
    void SetOwner(CVideoPartSource* source, CVideoPartInput* input)
    {
        m_pSource = source;
        m_pInput = input;
    }
    void SetLeftText(const CString& text);
    void SetCenterText(const CString& text);
    const CString& GetLeftText() const { return m_strLeft; }
    const CString& GetCenterText() const { return m_strCenter; }
    void SetFlowRate(bool on);
    bool GetFlowRate() const { return m_bFlowRate; }
    // Drawn in the colours of the selected window.
    void SetSelected(bool selected);
    void DrawInto(HDC dc, const RECT& client) override;

    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;

private:
    CString m_strLeft, m_strCenter;
    CVideoPartSource* m_pSource = nullptr;
    CVideoPartInput* m_pInput = nullptr;
    bool m_bFlowRate = false;
    bool m_bSelected = false;
};
