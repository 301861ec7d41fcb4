/*
 * Pages through a list of web pictures, showing the local copy when there is one and downloading
 * it first when there is not. A new list, a step or a refresh ends in ShowCurrent, which sets the
 * image at once or starts the loader. The loader reports on its own thread, so its callback only
 * posts WM_VIEWER_LOADED, and the window's thread then loads the finished file into the picture
 * control. The index is zero-based and is shared by paging, page text and the load handler.
 */
#include "video/pictures/pictureviewerdlg.h"
#include "video/pictures/httppictureloader.h"
#include "core/langtext.h"
#include "paths.h"
#include "video/pictures/snapshotpanelsres.h"

namespace {
const int kTitleTextId = 69519;
}

CPictureViewerDlg::CPictureViewerDlg(CWnd* pParent)
    : CSkinDialog(IDD_PICTURE_VIEWER, pParent), m_nIndex(0), m_pLoader(new CHttpPictureLoader)
{
}

CPictureViewerDlg::~CPictureViewerDlg() {}

CString CPictureViewerDlg::GetPageText() const
{
    CString text;
    // The zero-based index is shown from one: index 0 of 3 pictures gives "1/3", and an empty list
    // gives "0/0".
    if (m_pictures.empty())
        text.Format(L"%d/%d", 0, 0);
    else
        text.Format(L"%d/%d", m_nIndex + 1, static_cast<int>(m_pictures.size()));
    return text;
}

BOOL CPictureViewerDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    SetWindowText(LangText(kTitleTextId));
    const struct {
        int id, textId;
    } kButtons[] = {{IDC_VIEWER_PREVIOUS, 39762}, {IDOK, 39763}, {IDC_VIEWER_REFRESH, 39818}, {IDCANCEL, 39713}};
    for (int i = 0; i < 4; ++i) {
        if (m_buttons[i].SubclassDlgItem(kButtons[i].id, this)) {
            m_buttons[i].SetImages(nullptr, nullptr);
            m_buttons[i].SetCaption(LangText(kButtons[i].textId));
        }
    }
    m_picture.SubclassDlgItem(IDC_VIEWER_PICTURE, this);
    // The callback gets the window handle, not the dialog object, so it can be set only once the
    // window exists.
    m_pLoader->SetCallback(&CPictureViewerDlg::OnLoader, m_hWnd);
    SetDlgItemText(IDC_VIEWER_PAGE, GetPageText());
    return TRUE;
}

void CPictureViewerDlg::SetPictures(const std::vector<std::pair<CString, CString>>& pictures)
{
    m_pictures = pictures;
    m_nIndex = 0;
    ShowCurrent(false);
}

// The loader's thread: only a post.
void CPictureViewerDlg::OnLoader(int kind, int value, void* user)
{
    if (kind == CHttpPictureLoader::kEnd && user)
        ::PostMessageW(static_cast<HWND>(user), WM_VIEWER_LOADED, static_cast<WPARAM>(value), 0);
}

void CPictureViewerDlg::ShowCurrent(bool fetch)
{
    // Without a window there are no controls to fill; a list set this early is only stored.
    if (!m_hWnd)
        return;
    SetDlgItemText(IDC_VIEWER_PAGE, GetPageText());
    SetDlgItemText(IDC_VIEWER_STATUS, CString());
    if (m_nIndex < 0 || m_nIndex >= static_cast<int>(m_pictures.size()))
        return;
    const auto& picture = m_pictures[static_cast<size_t>(m_nIndex)];
    // A refresh passes fetch as true and so downloads again even when the local file exists.
    if (!fetch && FileExists(picture.second)) {
        m_picture.SetImage(picture.second);
        return;
    }
    // One loader serves the whole list, so the previous load is waited for before the next one
    // starts.
    m_pLoader->Wait();
    m_pLoader->Start(picture.first, picture.second);
}

void CPictureViewerDlg::Step(int delta)
{
    const int count = static_cast<int>(m_pictures.size());
    if (count == 0)
        return;
    // Adding count keeps the remainder from going negative: with 3 pictures, stepping back from
    // index 0 gives (0 - 1 + 3) % 3 = 2.
    m_nIndex = (m_nIndex + delta + count) % count;
    ShowCurrent(false);
}

BOOL CPictureViewerDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_VIEWER_PREVIOUS:
            Step(-1);
            return TRUE;
        case IDC_VIEWER_REFRESH:
            ShowCurrent(true);
            return TRUE;
        default:
            break;
        }
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

// IDOK serves as the "next" button; the base handler is not called, so the dialog stays open.
void CPictureViewerDlg::OnOK() { Step(1); }

void CPictureViewerDlg::OnCancel() { ShowWindow(SW_HIDE); }

void CPictureViewerDlg::OnDestroy()
{
    // The callback is cleared before the wait, so a load that ends meanwhile has no window to post
    // to.
    m_pLoader->SetCallback(nullptr, nullptr);
    m_pLoader->Wait();
    CSkinDialog::OnDestroy();
}

BOOL CPictureViewerDlg::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_VIEWER_LOADED)
        return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
    *pResult = 0;
    if (wParam == CHttpPictureLoader::kComplete && m_nIndex >= 0 && m_nIndex < static_cast<int>(m_pictures.size()))
        m_picture.SetImage(m_pictures[static_cast<size_t>(m_nIndex)].second);
    return TRUE;
}
