#pragma once
#include <windows.h>
#include "csliderctrl.h"
#include "parentsnapshot.h"

// A system trackbar whose background shows the parent's pixels, for picture backgrounds.
class CSkinSlider : public CSliderCtrl, public CParentSnapshot {
protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
};
