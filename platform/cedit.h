/*
 * Drives the system's EDIT control by sending it messages. The object keeps no copy of the text or
 * the selection; the control holds both.
 */
#pragma once
#include "cwnd.h"

class CEdit : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* pParent, UINT id)
    {
        return CWnd::Create(L"EDIT", L"", style, rect, pParent, id);
    }
    void SetSel(int start, int end, BOOL noScroll = FALSE)
    {
        /* 0 and -1 select the whole text. EM_SETSEL does not scroll, so EM_SCROLLCARET follows
           unless noScroll is set. */
        SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
        if (!noScroll)
            SendMessage(EM_SCROLLCARET);
    }
    void GetSel(int& start, int& end) const
    {
        /* Full DWORDs are passed because the packed return value cannot hold positions above
           65535. */
        DWORD s = 0, e = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        start = static_cast<int>(s);
        end = static_cast<int>(e);
    }
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE)
    {
        SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
    }
    /* 0 sets the control's own default limit, not an empty text. */
    void LimitText(int chars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(chars)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
    void SetPasswordChar(wchar_t ch) { SendMessage(EM_SETPASSWORDCHAR, ch); }
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    using CWnd::Create;
};
