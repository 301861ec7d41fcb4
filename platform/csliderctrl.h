/*
 * Creates a track bar and turns each method into one or two TBM_ messages to it. Range, position,
 * tics and selection live in the control, not in this object, so the window has to exist before
 * they can be set or read.
 */
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "vxcommctrl.h"
#include "cwnd.h"

// Track bar; its WM_HSCROLL/WM_VSCROLL is offered to it first by its parent (OnChildNotify).
class CSliderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id)
    {
        // The track bar class belongs to the common controls library and must be registered before
        // a window of it can be created.
        EnsureCommonControls();
        return CWnd::Create(TRACKBAR_CLASSW, L"", style, rect, pParent, id);
    }
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE)
    {
        // The minimum is set without a redraw, so the control repaints for both ends together, and
        // only if asked to.
        SendMessage(TBM_SETRANGEMIN, FALSE, minimum);
        SendMessage(TBM_SETRANGEMAX, redraw, maximum);
    }
    int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
    void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
    int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
    // Takes effect only on a control with the TBS_AUTOTICKS style.
    void SetTicFreq(int freq) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(freq)); }
    // Returns the previous size, as SetLineSize does.
    int SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
    int SetLineSize(int size) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }
    using CWnd::Create;

    void GetRange(int& minimum, int& maximum) const
    {
        minimum = GetRangeMin();
        maximum = GetRangeMax();
    }
    void SetRangeMin(int minimum, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMIN, redraw, minimum); }
    void SetRangeMax(int maximum, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMAX, redraw, maximum); }
    int GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
    int GetLineSize() const { return static_cast<int>(SendMessage(TBM_GETLINESIZE)); }
    // A tic mark at a position inside the range; the first and last tics are always there.
    BOOL SetTic(int pos) { return static_cast<BOOL>(SendMessage(TBM_SETTIC, 0, pos)); }
    // Positions of the tics between the ends (by index), -1 for an index out of range.
    int GetTic(int index) const { return static_cast<int>(SendMessage(TBM_GETTIC, static_cast<WPARAM>(index))); }
    // The tic's place in client coordinates, not its value in the range as GetTic gives.
    int GetTicPos(int index) const { return static_cast<int>(SendMessage(TBM_GETTICPOS, static_cast<WPARAM>(index))); }
    // Tics including the two ends.
    UINT GetNumTics() const { return static_cast<UINT>(SendMessage(TBM_GETNUMTICS)); }
    void ClearTics(BOOL redraw = FALSE) { SendMessage(TBM_CLEARTICS, redraw); }
    void SetSelection(int minimum, int maximum)
    {
        // The start waits for the end before the redraw, so no half-changed selection shows. The
        // control needs the TBS_ENABLESELRANGE style.
        SendMessage(TBM_SETSELSTART, FALSE, minimum);
        SendMessage(TBM_SETSELEND, TRUE, maximum);
    }
    void GetSelection(int& minimum, int& maximum) const
    {
        minimum = static_cast<int>(SendMessage(TBM_GETSELSTART));
        maximum = static_cast<int>(SendMessage(TBM_GETSELEND));
    }
    void ClearSel(BOOL redraw = FALSE) { SendMessage(TBM_CLEARSEL, redraw); }
    void GetThumbRect(LPRECT rect) const { SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(rect)); }
    void GetChannelRect(LPRECT rect) const { SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(rect)); }
    // With left TRUE the buddy goes left of a horizontal bar or above a vertical one; the previous
    // buddy is returned.
    HWND SetBuddy(HWND hBuddy, BOOL left = TRUE)
    {
        return reinterpret_cast<HWND>(SendMessage(TBM_SETBUDDY, left, reinterpret_cast<LPARAM>(hBuddy)));
    }
};
