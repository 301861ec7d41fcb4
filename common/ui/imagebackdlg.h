#pragma once
#include "cdialog.h"
#include "richtiphost.h"

class CDC;
class CUiImage;

// A dialog whose whole client area is one picture, painted off screen, with its controls' tips.
// Enter and Esc go to the focused control and never close it.
class CImageBackDlg : public CDialog {
public:
    CImageBackDlg(UINT templateId, CWnd* pParent = nullptr);
    ~CImageBackDlg() override;

    // The picture over the client rectangle; without one the area is cleared.
    virtual void DrawBackground(CDC* pDC);
    // The derived dialog's drawing over the background; nothing here.
    virtual void DrawExtra(CDC* pDC);
    // The derived dialog owns the picture.
    virtual void SetBackgroundImage(CUiImage* pImage);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The client area into a DC at its origin, through the buffer, over the clip box.
    void PaintTo(CDC* pDC);

protected:
    void OnPaint() override;

    CUiImage* m_pBackground;
    CRichTipHost m_tipHost;
};
