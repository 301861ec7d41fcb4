#pragma once
#include <windows.h>
#include <cstdint>
#include <utility>
#include <vector>

// A soft drop shadow behind a top-level window: a layered, click-through popup owned by the window,
// painted only through UpdateLayeredWindow. It follows its owner by putting its own procedure in
// front of the owner's window procedure. Main thread only.
//
// Nothing happens until Initialize has found UpdateLayeredWindow and registered the window class;
// the skinned dialog base runs it before its first dialog.
class CShadowWnd {
public:
    enum : uint8_t {
        kEnabled = 0x01,
        kShown = 0x02,
        kOwnerVisible = 0x04,
        kComposition = 0x08,  // off because desktop composition draws shadows itself
    };

    // One shadow row or owner row: [first, end); empty when first >= end.
    typedef std::pair<int, int> Span;
    struct Params {
        uint8_t darkness;
        uint8_t sharpness;
        int8_t size;
        int8_t xOffset;
        int8_t yOffset;
        COLORREF color;
    };

    CShadowWnd();
    // Leaves the owner's procedure chain and the process-wide map, so an owner that outlives its
    // shadow object never reaches it.
    virtual ~CShadowWnd();
    CShadowWnd(const CShadowWnd&) = delete;
    CShadowWnd& operator=(const CShadowWnd&) = delete;

    // Looks up UpdateLayeredWindow and the composition query, registers "PelvoShadowWnd" under the
    // instance. Runs once; true when shadows can be made.
    static bool Initialize(HINSTANCE instance);
    static bool IsInitialized();

    void Create(HWND hOwner);
    void Show(HWND hOwner);
    void Update(HWND hOwner);

    HWND GetShadowWindow() const { return m_hWnd; }
    uint8_t GetStatus() const { return m_nStatus; }
    Params GetParams() const;

    // The owner's outline per row: from the first to the last column inside its window region
    // (the whole row when it has none).
    static std::vector<Span> ScanOwnerSpans(HRGN region, int width, int height);
    // The shadow picture for an owner of width x height with these row spans: premultiplied 32-bit
    // pixels (alpha in the top byte), rows from the top, (width + 2 size) x (height + 2 size).
    static std::vector<uint32_t> ComputeImage(const std::vector<Span>& ownerSpans, int width, int height,
                                              const Params& params);
    // Colour c at alpha a, premultiplied.
    static uint32_t Premultiply(COLORREF c, int alpha);

private:
    static LRESULT CALLBACK OwnerProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleOwnerMessage(HWND hOwner, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC previous);
    void Hide();
    void ShowState(HWND hOwner, bool ownerShowing);

    HWND m_hWnd;
    WNDPROC m_pfnPrevious;
    uint8_t m_nStatus;
    uint8_t m_nDarkness;
    uint8_t m_nSharpness;
    int8_t m_nSize;
    int8_t m_nxOffset;
    int8_t m_nyOffset;
    DWORD m_dwLastSize;
    bool m_bPendingUpdate;
    COLORREF m_clrShadow;
    HWND m_hOwner;
};
