/*
 * Wraps the system tooltip control, sending each operation as a message that carries a TOOLINFOW
 * built by MakeInfo. The control knows a tool by its window and id, so DelTool and UpdateTipText
 * must be given the same pWnd and id as AddTool was.
 */
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "vxcommctrl.h"
#include "cwnd.h"

class CToolTipCtrl : public CWnd {
public:
    BOOL Create(CWnd* pParent, DWORD style = 0)
    {
        EnsureCommonControls();
        return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | style, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, pParent ? pParent->m_hWnd : nullptr, nullptr);
    }
    // A tool for a whole child window (id 0: the window itself, by handle).
    BOOL AddTool(CWnd* pWnd, LPCWSTR text, LPCRECT rect = nullptr, UINT_PTR id = 0)
    {
        TOOLINFOW ti = MakeInfo(pWnd, id, rect);
        ti.lpszText = const_cast<LPWSTR>(text);
        return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    }
    void DelTool(CWnd* pWnd, UINT_PTR id = 0)
    {
        TOOLINFOW ti = MakeInfo(pWnd, id, nullptr);
        SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    void UpdateTipText(LPCWSTR text, CWnd* pWnd, UINT_PTR id = 0)
    {
        TOOLINFOW ti = MakeInfo(pWnd, id, nullptr);
        ti.lpszText = const_cast<LPWSTR>(text);
        SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    void RelayEvent(MSG* pMsg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg)); }
    void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
    int SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
    void SetDelayTime(DWORD kind, int ms) { SendMessage(TTM_SETDELAYTIME, kind, ms); }
    using CWnd::Create;

private:
    TOOLINFOW MakeInfo(CWnd* pWnd, UINT_PTR id, LPCRECT rect) const
    {
        // Id 0 makes the child's own handle the tool id and its parent the owner, so the tip
        // covers the whole child and rect is ignored. Any other id names an area inside pWnd, with
        // rect in its client coordinates.
        TOOLINFOW ti = {};
        // The V2 size ends before lpReserved; older common controls refuse a larger struct.
        ti.cbSize = TTTOOLINFOW_V2_SIZE;
        HWND hWnd = pWnd ? pWnd->m_hWnd : nullptr;
        if (id == 0) {
            ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            ti.hwnd = hWnd ? ::GetParent(hWnd) : nullptr;
            ti.uId = reinterpret_cast<UINT_PTR>(hWnd);
        } else {
            ti.uFlags = TTF_SUBCLASS;
            ti.hwnd = hWnd;
            ti.uId = id;
            if (rect)
                ti.rect = *rect;
        }
        return ti;
    }
};
