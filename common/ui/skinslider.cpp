/*
 * Hooks the trackbar's custom draw so that Composite runs when the channel is about to be drawn,
 * while the system still draws each part itself.
 */
#include "skinslider.h"

BOOL CSkinSlider::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_NOTIFY || reinterpret_cast<NMHDR*>(lParam)->code != NM_CUSTOMDRAW)
        return CSliderCtrl::OnChildNotify(message, wParam, lParam, pResult);
    NMCUSTOMDRAW* cd = reinterpret_cast<NMCUSTOMDRAW*>(lParam);
    *pResult = CDRF_DODEFAULT;
    // Item stages arrive only if the prepaint stage asks for them.
    if (cd->dwDrawStage == CDDS_PREPAINT)
        *pResult = CDRF_NOTIFYITEMDRAW;
    else if (cd->dwDrawStage == CDDS_ITEMPREPAINT && cd->dwItemSpec == TBCD_CHANNEL)
        Composite(this, cd->hdc);
    return TRUE;
}

BOOL CSkinSlider::OnEraseBkgnd(CDC*) { return TRUE; }
