#pragma once
#include "cstatic.h"

class CUiImage;

// A static showing one skin picture stretched over its area, with a hook to draw on top of it.
// Without a picture the area is filled light blue.
class CSkinStatic : public CStatic {
public:
    CSkinStatic();
    ~CSkinStatic() override;

    // Repaints (with erasing) when the load answered true; returns that answer.
    BOOL SetImage(LPCWSTR path);
    int GetImageWidth() const;
    int GetImageHeight() const;

    // Called while painting, after the picture, with the client rectangle. Draws nothing here.
    virtual void DrawExtra(HDC hdc, int left, int top, int right, int bottom);
    // The whole face into a DC at its origin (painting and WM_PRINTCLIENT).
    void PaintTo(HDC hdc);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;

    CUiImage* m_pImage;
};
