/*
 * Files a fresh snapshot, shows it scaled to the dialog and opens Explorer on it. The setters have
 * to run before the dialog opens, because OnInitDialog does the filing, loading, placing and
 * titling in one pass. m_strPictureFile steers this: set beforehand it suppresses the filing,
 * otherwise it receives the filed path, and when it stays empty no image is loaded and the button
 * opens the capture folder instead.
 */
#include "video/pictures/snapshotsavedlg.h"
#include <shellapi.h>
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "langtable.h"
#include "video/pictures/remotesnapshot.h"
#include "video/pictures/snapshotfiling.h"
#include "video/pictures/snapshotpanelsres.h"
#include "video/core/videoservices.h"

namespace {
const int kFolderTextId = 39010;
}

CSnapshotSaveDlg::CSnapshotSaveDlg(CWnd* pParent)
    : CSkinDialog(IDD_SNAPSHOT_SAVE, pParent), m_nDeviceId(0), m_nChannel(-1), m_pRemote(nullptr), m_time(),
      m_bTimeSet(false), m_areaSize()
{
}

CSnapshotSaveDlg::~CSnapshotSaveDlg() {}

void CSnapshotSaveDlg::SetDeviceChannel(int deviceId, int channel)
{
    m_nDeviceId = deviceId;
    m_nChannel = channel;
}

void CSnapshotSaveDlg::SetPictureFile(LPCWSTR path) { m_strPictureFile = path ? path : L""; }

void CSnapshotSaveDlg::SetTemporaryBmp(LPCWSTR path)
{
    m_strTempBmp = path ? path : L"";
    // Keeps at most 259 characters, which leaves room for the terminator within MAX_PATH.
    if (m_strTempBmp.GetLength() >= MAX_PATH)
        m_strTempBmp = m_strTempBmp.Left(MAX_PATH - 1);
}

void CSnapshotSaveDlg::SetTime(const SYSTEMTIME& time)
{
    m_time = time;
    m_bTimeSet = true;
}

SIZE CSnapshotSaveDlg::FitPicture(SIZE area, SIZE picture)
{
    // For a 400x300 area and a 1920x1080 picture, 1920 * 300 is at least 400 * 1080, so the width
    // stays 400 and the height becomes 225, then 224 after rounding. A 600x800 picture is
    // height-bound instead and gives 224x300. If a size is zero or negative, the area itself is
    // used.
    SIZE fit = {area.cx, area.cy};
    if (picture.cx > 0 && picture.cy > 0 && area.cx > 0 && area.cy > 0) {
        // Width-bound when the picture is relatively wider than the area, else height-bound.
        if (static_cast<long long>(picture.cx) * area.cy >= static_cast<long long>(area.cx) * picture.cy) {
            fit.cx = area.cx;
            fit.cy = static_cast<LONG>(static_cast<long long>(area.cx) * picture.cy / picture.cx);
        } else {
            fit.cy = area.cy;
            fit.cx = static_cast<LONG>(static_cast<long long>(area.cy) * picture.cx / picture.cy);
        }
    }
    // Clearing the lowest bit rounds down to an even number, so the result never outgrows the
    // area.
    fit.cx &= ~1L;
    fit.cy &= ~1L;
    return fit;
}

BOOL CSnapshotSaveDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    // The time must be settled before the filing below, which uses it for both the day folder and
    // the file name.
    if (!m_bTimeSet)
        ::GetLocalTime(&m_time);
    m_strCaptureFolder = CVideoServices::Get().GetCapturePath();
    if (m_btnFolder.SubclassDlgItem(IDC_SNAPSHOT_FOLDER, this)) {
        m_btnFolder.SetImages(nullptr, nullptr);
        m_btnFolder.SetCaption(CString(CLangTable::GetInstance()->GetString(kFolderTextId).c_str()));
    }
    m_picture.SubclassDlgItem(IDC_SNAPSHOT_PICTURE, this);
    // The area is measured here, before PlacePicture resizes the same control to the fitted
    // picture; measured later it would give the shrunken size.
    RECT area = {};
    m_picture.GetClientRect(&area);
    m_areaSize = {area.right - area.left, area.bottom - area.top};

    if (m_strPictureFile.IsEmpty()) {
        // A remote snapshot takes precedence over the temporary bitmap, and the same flag picks
        // the file extension.
        const bool remote = m_pRemote != nullptr;
        const CString source = remote ? CString(m_pRemote->GetPicturePath()) : m_strTempBmp;
        m_strPictureFile = SnapshotFiling::File(m_strCaptureFolder, source, m_nDeviceId, m_nChannel, m_time, remote);
    }
    if (!m_strPictureFile.IsEmpty())
        m_picture.SetImage(m_strPictureFile);
    PlacePicture();

    // A negative channel, the constructor's default, or an unknown device leaves the title as it
    // was.
    if (m_nChannel >= 0) {
        CDevStore& store = CDevStore::GetInstance();
        CAutoLock guard(store.GetLock());
        if (CDevBase* device = store.FindById(m_nDeviceId)) {
            CString title;
            title.Format(L"%s-%s", device->GetName().GetString(), device->GetChannelName(m_nChannel).GetString());
            SetWindowText(title);
        }
    }
    return TRUE;
}

void CSnapshotSaveDlg::PlacePicture()
{
    const SIZE picture = {m_picture.GetImageWidth(), m_picture.GetImageHeight()};
    const SIZE fit = FitPicture(m_areaSize, picture);
    RECT client = {}, marker = {};
    GetClientRect(&client);
    // The layout control is only a position marker; its screen rectangle is converted to client
    // coordinates. Without it the marker stays all zero.
    HWND layout = ::GetDlgItem(m_hWnd, IDC_SNAPSHOT_LAYOUT);
    if (layout) {
        ::GetWindowRect(layout, &marker);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&marker), 2);
    }
    // The picture is centred halfway between the client's top and a point 20 pixels below the
    // marker's top. With the marker at 380 the centre is 200, so a picture 224 high starts at 88.
    const int centreY = (client.top + marker.top + 20) / 2;
    const int x = (client.right - client.left - fit.cx) / 2;
    ::SetWindowPos(m_picture.GetSafeHwnd(), nullptr, x, centreY - fit.cy / 2, fit.cx, fit.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    m_picture.Invalidate(TRUE);
}

BOOL CSnapshotSaveDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_SNAPSHOT_FOLDER && HIWORD(wParam) == BN_CLICKED) {
        OnFolderButton();
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

void CSnapshotSaveDlg::OnFolderButton()
{
    // The path is quoted: a name with a comma or blanks would otherwise end Explorer's argument.
    if (!m_strPictureFile.IsEmpty())
        RunExplorer(L" /select,\"" + m_strPictureFile + L"\"");
    else
        RunExplorer(L"\"" + m_strCaptureFolder + L"\"");
}

void CSnapshotSaveDlg::RunExplorer(const CString& arguments)
{
    ::ShellExecuteW(m_hWnd, L"open", L"Explorer.exe", arguments, nullptr, SW_SHOWNORMAL);
}
