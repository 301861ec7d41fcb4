#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "htmlrecords.h"

// The hyperlinks of a drawn tip: the areas of the latest drawing, which one the pointer is over,
// the hand cursor, and what a click does (opens a web or mail target, or posts a msg target to
// the owner's window).
class CHtmlLinks {
public:
    // Opens a hyperlink target; returns the shell's result (above 32 when opened).
    using UrlLauncher = std::function<INT_PTR(LPCWSTR target, int nShowCmd)>;

    CHtmlLinks();
    ~CHtmlLinks();
    CHtmlLinks(const CHtmlLinks&) = delete;
    CHtmlLinks& operator=(const CHtmlLinks&) = delete;

    // Where hover changes are reported (wParam = the hovered link number, -2 for none); a null
    // window clears the message and lParam.
    void SetCallbackRepaint(HWND hWnd, UINT nMessage, LPARAM lParam);
    // Where a click on a msg link goes (wParam = the target text, valid during the call).
    void SetCallbackHyperlink(HWND hWnd, UINT nMessage, LPARAM lParam);

    // Point in the drawing's coordinates. True when the hand cursor was set.
    BOOL OnSetCursor(POINT pt);
    void OnLButtonDown(POINT pt);
    // Opens http, https and mailto targets only; anything else is refused with 0.
    INT_PTR GotoURL(LPCWSTR target, int nShowCmd);
    // Replaces how allowed targets are opened (the shell and the browser's command by default); an
    // empty function restores the default.
    void SetUrlLauncher(UrlLauncher launcher);
    // The browser's command line for a target: the registry's command up to its "%1" placeholder,
    // then the target in quotes. False (and no line) when it would not fit in 520 characters.
    static bool BuildBrowserCommand(const std::wstring& command, LPCWSTR target, std::wstring& line);
    // Replaces the hand cursor (the old one destroyed); null loads the system's hand.
    void SetHyperlinkCursor(HCURSOR hCursor);

    // The drawing records its areas afresh on every paint.
    void Clear();
    void Add(HtmlLinkArea area);
    const std::vector<HtmlLinkArea>& GetLinkAreas() const { return m_links; }
    int GetHoveredLink() const { return m_nHoverLink; }

private:
    const HtmlLinkArea* HitTest(POINT pt) const;
    void SendRepaint(int nLink);
    static INT_PTR OpenWithShell(LPCWSTR target, int nShowCmd);

    std::vector<HtmlLinkArea> m_links;
    int m_nHoverLink = -2;
    HCURSOR m_hLinkCursor = nullptr;
    HWND m_hRepaintWnd = nullptr;
    UINT m_nRepaintMsg = 0;
    LPARAM m_lRepaintParam = 0;
    HWND m_hLinkWnd = nullptr;
    UINT m_nLinkMsg = 0;
    LPARAM m_lLinkParam = 0;
    UrlLauncher m_launcher;
};
