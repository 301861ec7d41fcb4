#include "admin/dlgdevextinfo.h"
#include <algorithm>
#include "devices/devbase.h"
#include "admin/devextrules.h"
#include "devices/devstore.h"
#include "devices/devtext.h"
#include "core/langtext.h"
#include "core/recordhelpers.h"
#include "uifonts.h"
#include "uitheme.h"

namespace {
const int kTabIds[3] = {1004, 1005, 1006};
const int kListId = 1257;
// Room either side of a tab's caption.
const int kTabCaptionMargin = 16;
}  // namespace

CDlgDevExtInfo::CDlgDevExtInfo(CWnd* pParent) : CSkinDialog(IDD, pParent), m_nTab(0), m_nRefills(0) {}

CDlgDevExtInfo::~CDlgDevExtInfo() {}

BOOL CDlgDevExtInfo::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(20013) + LangText(10026));
    const CString captions[3] = {LangText(10084) + LangText(10026), LangText(39068), LangText(30967) + LangText(10026)};
    const CString skin = GetSkinPath();
    const CString normal = skin + L"playback_tab.jpg", over = skin + L"playback_tab_over.jpg";
    for (int tab = 0; tab < 3; ++tab) {
        CImageButton& button = m_tabs[tab];
        button.SubclassDlgItem(kTabIds[tab], this);
        button.SetImages(normal, over);
        button.SetCaption(captions[tab]);
        button.SetTextColor(RGB(5, 5, 5));
        button.SetHotTextColor(RGB(128, 128, 128));
    }
    FitTabsToCaptions();
    m_list.SubclassDlgItem(kListId, this);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES |
                            LVS_EX_ONECLICKACTIVATE);
    m_list.AddColumn(0, LangText(16109), LVCFMT_LEFT, 100);
    m_list.AddColumn(1, LangText(20013), LVCFMT_LEFT, 180);
    m_list.AddColumn(2, L"", LVCFMT_LEFT, 0);
    m_list.AddColumn(3, L"", LVCFMT_LEFT, 0);
    m_list.SetIdAndStateColumns(2, 3);
    FitLastListColumn(m_list.m_hWnd, 1);
    m_list.SortByColumn(2, FALSE);
    RECT rc;
    GetClientRect(&rc);
    Layout(rc.right, rc.bottom);
    SelectTab(0, true);
    CenterWindow();
    return TRUE;
}

BOOL CDlgDevExtInfo::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        for (int tab = 0; tab < 3; ++tab) {
            if (LOWORD(wParam) == kTabIds[tab]) {
                SelectTab(tab, false);
                return TRUE;
            }
        }
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

void CDlgDevExtInfo::SelectTab(int tab, bool opening)
{
    if (tab == m_nTab && !opening)
        return;
    for (int t = 0; t < 3; ++t) {
        m_tabs[t].SetToggled(t == tab);
        if (m_tabs[t].m_hWnd)
            m_tabs[t].Invalidate();
    }
    m_nTab = tab;
    Refill();
}

void CDlgDevExtInfo::Refill()
{
    ++m_nRefills;
    m_list.SetRedraw(FALSE);
    m_list.DeleteAllItems();
    CDevStore& store = CDevStore::GetInstance();
    CString reason;
    // The map is in ascending device id.
    for (const auto& entry : m_devices) {
        const CString idno = DecodeDevText(entry.second.szIDNO, sizeof(entry.second.szIDNO));
        CDevBase* device = store.FindByIdno(idno);
        int state = 0;
        if (!device || !CDevExtRules::RowFor(*device, m_nTab, reason, state))
            continue;
        // Numbered as the sort that follows numbers its rows, so it need not change each row again.
        const CString name = device->GetName();
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = m_list.GetItemCount();
        item.pszText = const_cast<LPWSTR>(name.GetString());
        item.lParam = item.iItem;
        const int row = m_list.InsertItem(&item);
        m_list.SetItemText(row, 1, reason);
        m_list.SetItemId(row, state);
        m_list.SetItemState(row, state);
    }
    m_list.Resort();
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
}

void CDlgDevExtInfo::OnSizeExtra(UINT type, int cx, int cy)
{
    CSkinDialog::OnSizeExtra(type, cx, cy);
    Layout(cx, cy);
}

// The tab pictures are narrower than the longer captions: the column takes the widest caption.
void CDlgDevExtInfo::FitTabsToCaptions()
{
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ oldFont = ::SelectObject(dc, CUiFonts::GetNormalFont());
    int width = 0;
    for (CImageButton& button : m_tabs) {
        SIZE text = {};
        const CString& caption = button.GetCaption();
        ::GetTextExtentPoint32W(dc, caption.GetString(), caption.GetLength(), &text);
        RECT rc = {};
        if (button.m_hWnd)
            button.GetWindowRect(&rc);
        width = std::max<int>(width, std::max<int>(rc.right - rc.left, text.cx + kTabCaptionMargin));
    }
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(m_hWnd, dc);
    for (CImageButton& button : m_tabs) {
        if (!button.m_hWnd)
            continue;
        RECT rc = {};
        button.GetWindowRect(&rc);
        button.SetWindowPos(nullptr, 0, 0, width, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CDlgDevExtInfo::Layout(int cx, int cy)
{
    if (!m_list.m_hWnd)
        return;
    int top = 28, right = 0;
    for (CImageButton& button : m_tabs) {
        if (!button.m_hWnd)
            continue;
        RECT rc;
        button.GetWindowRect(&rc);
        const int w = rc.right - rc.left, h = rc.bottom - rc.top;
        button.MoveWindow(0, top, w, h);
        top += h;
        if (w > right)
            right = w;
    }
    m_list.MoveWindow(right + 1, 28, cx - 1 - (right + 1), cy - 38 - 28);
    FitLastListColumn(m_list.m_hWnd, 1);
}
