#pragma once
#include "shell/parentdrag.h"
#include <windows.h>
#include <cstdint>
#include <memory>
#include "cdialog.h"
#include "imagebutton.h"
#include "richtiphost.h"
#include "uiimage.h"

class CHttpPictureLoader;

// The main window's title bar (template 261), a child along its top edge: menu buttons that open their
// menu while the mouse rests on them, the centred row of page tabs, the window buttons, the logo and
// title, and dragging the main window. Main thread only.
class CTopBarDlg : public CDialog {
public:
    // Posted by the picture loader's thread: wParam the loader's code, lParam its value.
    static constexpr UINT kLoaderDoneMessage = WM_USER + 4102;

    explicit CTopBarDlg(CWnd* pParent = nullptr);
    ~CTopBarDlg() override;

    void SetRestoreRect(const RECT& rect) { m_rcRestore = rect; }
    const RECT& GetRestoreRect() const { return m_rcRestore; }
    BOOL IsMaximized() const { return m_nMaximized != 0; }
    CRichTipHost& GetTipHost() { return m_tipHost; }
    // Once after login: the Settings menu by rights, the branding downloads, layout.
    void ApplyRightsAndLogo();
    // Stores a new layout mode, lets the main window show the page and marks its tab.
    void SwitchPage(int index);
    void MarkPageTab(int index);
    void LayoutButtons();
    // The width a tab needs for its caption to show whole beside its picture, 0 without a caption.
    int TabWidthForCaption(CImageButton& tab);
    // Where a tab's caption starts, and the room it keeps at its right.
    static const int kTabTextX = 50;
    static const int kTabTextMargin = 10;
    // Main window between the work area and the restore rectangle.
    void ToggleMaximize();
    int GetOpenMenu() const { return m_nOpenMenu; }
    BOOL IsDownloadBusy() const { return m_nDownloadBusy != 0; }

    // The logo's place in the title area: never enlarged; scaled to the area's height, or to its
    // width when that would not fit; against the area's right edge on the right side, its left edge
    // otherwise; centred vertically. Empty when the area or the picture is empty.
    static RECT FitLogoRect(const RECT& area, int width, int height, bool rightSide);
    // The title drawn beside the logo: with feature bit 3 the platform title of the current language
    // index, otherwise the branding name.
    static CString GetTitleText();

    // The tab buttons in row order (Map, Video, Track playback, Record, Report, Bus management, Other).
    CImageButton* GetTab(int order);
    // Background and title into a DC of the client size.
    void PaintTo(HDC hdc);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;
    void OnCancel() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnPrintClient(CDC* pDC, UINT flags) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

    // The loader's report: only its end (code 1) while busy counts; result 2 is a whole file.
    void OnLoaderDone(int code, int result);

private:
    void OnMenuButtonHover(int buttonId);
    void TrackMenu(HMENU menu, int buttonId, int index);
    static LRESULT CALLBACK MenuFilterHook(int code, WPARAM wParam, LPARAM lParam);
    void StartBrandingFileDownload();
    void StartLogoDownload();
    static void OnLoaderReport(int kind, int value, void* user);
    void SetMaximizeLook();
    void DrawTitle(HDC dc, const RECT& client);

    CImageButton m_btnMap;           // 1004
    CImageButton m_btnVideo;         // 1360
    CImageButton m_btnRecord;        // 1361
    CImageButton m_btnTrack;         // 1014
    CImageButton m_btnReport;        // 1362
    CImageButton m_btnBus;           // 1091
    CImageButton m_btnOther;         // 1363
    CImageButton m_btnRestart;       // 1097
    CImageButton m_btnMin;           // 1092
    CImageButton m_btnMax;           // 1094
    CImageButton m_btnExit;          // 1093
    CSkinHoverButton m_btnSystem;    // 1005
    CSkinHoverButton m_btnView;      // 1015
    CSkinHoverButton m_btnSettings;  // 1016
    CSkinHoverButton m_btnHelp;      // 1017
    RECT m_rcRestore;
    int32_t m_nMaximized;
    int32_t m_nOpenMenu;
    RECT m_rcMenu;
    RECT m_rcMenuButton;
    CParentDrag m_drag;
    CRichTipHost m_tipHost;
    std::unique_ptr<CUiImage> m_pLogo;
    int32_t m_nDownloadBusy;
    int32_t m_nDownloadKind;
    HHOOK m_hMenuHook;
    std::unique_ptr<CHttpPictureLoader> m_pLoader;
};
