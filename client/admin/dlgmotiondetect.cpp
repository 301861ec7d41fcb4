/*
 * Edits the motion detection block of one channel over a picture from that channel. Opening the
 * dialog starts a parameter read and a snapshot, which finish in either order; m_bParamRead and
 * m_bPictureShown record what has arrived, and the later one enables the controls. m_block is the
 * working copy: a read fills it, the clear button empties its area, and OK merges the dragged
 * rectangle and sends it. Library callbacks only post messages, which OnAppMessage hands to the
 * handlers. OK does not close the dialog; Cancel does.
 */
#include "admin/dlgmotiondetect.h"
#include <cstring>
#include "devices/devstore.h"
#include "core/dlgtexts.h"
#include "core/langtext.h"
#include "admin/mcanswerdrain.h"
#include "messageboxdlg.h"
#include "video/pictures/remotesnapshot.h"
#include "core/resulttext.h"

namespace {
// Controls that are switched together. IDOK is left out because it has to stay usable while a set
// request is out, when it serves to give that request up.
const int kControls[] = {1276, 1053, 3, 1003};
const int kStatus = 1277;

void AddItem(HWND dlg, int id, int textId)
{
    ::SendDlgItemMessageW(dlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(LangText(textId))));
}
}  // namespace

CDlgMotionDetect::CDlgMotionDetect(CWnd* pParent)
    : CSkinDialog(IDD, pParent), m_nDeviceId(0), m_nChannel(0), m_pSnapshot(nullptr), m_block(), m_hRead(nullptr),
      m_hSet(nullptr), m_bParamRead(false), m_bPictureShown(false)
{
}

CDlgMotionDetect::~CDlgMotionDetect()
{
    // Needed for a dialog that was given a snapshot but never opened; after a normal close
    // OnDestroy has already done this work.
    ReleaseMcHandle(m_hRead);
    ReleaseMcHandle(m_hSet);
    DropSnapshot();
}

void CDlgMotionDetect::SetSnapshot(CRemoteSnapshot* snapshot)
{
    // A snapshot set earlier is stopped and deleted first, so handing over the same pointer twice
    // would leave a dangling one.
    DropSnapshot();
    m_pSnapshot = snapshot;
    // The path is kept now because GetPicturePath can name a different file later; DropSnapshot
    // compares the two. Call this before the dialog opens, since OnInitDialog starts the snapshot.
    m_strRawPath = snapshot ? CString(snapshot->GetPicturePath()) : CString();
}

BOOL CDlgMotionDetect::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    CString caption = LangText(67000);
    if (CDevBase* device = CDevStore::GetInstance().FindById(m_nDeviceId))
        caption += L" - " + device->GetName() + L" - " + device->GetChannelName(m_nChannel);
    SetWindowText(caption);
    const DlgText texts[] = {{1278, 67008}, {1274, 67001}, {1275, 67004}, {IDOK, 60007}, {3, 67016}, {IDCANCEL, 10002}};
    ApplyDlgTexts(m_hWnd, texts);
    // The order of the items matters, as their positions are used as values: index 1 of 1276 means
    // nEnabled 1, and indexes 0 to 2 of 1053 are nSensitivity.
    AddItem(m_hWnd, 1276, 67003);
    AddItem(m_hWnd, 1276, 67002);
    for (int textId : {67005, 67006, 67007})
        AddItem(m_hWnd, 1053, textId);
    ::SendDlgItemMessageW(m_hWnd, 1276, CB_SETCURSEL, 0, 0);
    ::SendDlgItemMessageW(m_hWnd, 1053, CB_SETCURSEL, 0, 0);
    m_grid.SubclassDlgItem(1003, this);
    m_grid.m_bShowGrid = TRUE;
    m_btnOk.SubclassDlgItem(IDOK, this);
    m_btnOk.SetImages(nullptr, nullptr);
    m_btnClear.SubclassDlgItem(3, this);
    m_btnClear.SetImages(nullptr, nullptr);
    m_btnCancel.SubclassDlgItem(IDCANCEL, this);
    m_btnCancel.SetImages(nullptr, nullptr);

    if (m_pSnapshot) {
        // The window is registered before the start so that an early notice has somewhere to go.
        m_pSnapshot->SetNotify(m_hWnd, kSnapshotNotice);
        // A snapshot that cannot start sends no notice: it is reported as failed at once.
        if (!m_pSnapshot->Start())
            PostMessage(kSnapshotNotice, 1, 0);
    }
    EnableControls(false);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
    SetDlgItemText(kStatus, LangText(67010));
    char number[32];
    // If the read cannot be sent, m_bParamRead stays false, and ShowPicture then keeps the
    // controls off and shows text 67017.
    if (!StoredDeviceNumber(m_nDeviceId, number) ||
        LINKDESK_MCReadMotionParam(number, static_cast<uint32_t>(m_nChannel), reinterpret_cast<void*>(m_hWnd),
                                   &OnReadAnswer, &m_hRead) != 0)
        m_hRead = nullptr;
    CenterWindow();
    return TRUE;
}

// The window handle passed with the request comes back as user; the message number tells
// OnAppMessage which handler gets the answer.
void CALLBACK CDlgMotionDetect::OnReadAnswer(MCAnswer* answer, void* user) { PostMcAnswer(user, kReadAnswer, answer); }
void CALLBACK CDlgMotionDetect::OnSetAnswer(MCAnswer* answer, void* user) { PostMcAnswer(user, kSetAnswer, answer); }

void CDlgMotionDetect::EnableControls(bool enable)
{
    for (int id : kControls)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
    // Enabling takes IDOK along, but disabling leaves it alone. Callers that need it off switch it
    // off themselves.
    if (enable)
        ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), TRUE);
}

void CDlgMotionDetect::ShowBlockArea()
{
    MotionParamBlock shown;
    CMotionRules::ShownMasks(m_block, shown);
    // The copy below covers the whole block, so a difference in size has to stop the build.
    static_assert(sizeof(m_grid.m_dwArea) == sizeof(shown), "the grid keeps one block");
    memcpy(m_grid.m_dwArea, &shown, sizeof(shown));
    m_grid.ShowArea();
}

void CDlgMotionDetect::HandleRead(MCAnswer* answer)
{
    int result = 0;
    // A false return leaves the dialog as it is. Otherwise m_hRead is no longer pending, and on
    // success m_block holds the device's values.
    if (!TakePendingAnswer(answer, m_hRead, result, &m_block, sizeof(m_block), &MCAnswer::nValue2))
        return;
    SetDlgItemText(IDOK, LangText(60007));
    if (result != 0) {
        m_bParamRead = false;
        EnableControls(false);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
        SetDlgItemText(kStatus, LangText(10525) + GetResultCodeText(result));
        return;
    }
    SetDlgItemText(kStatus, CString());
    // Values outside the lists select index 0, for example a sensitivity of 5, because
    // CB_SETCURSEL with a bad index would clear the selection. m_block keeps the device's value
    // until OnOK rewrites it.
    const int enabled = m_block.nEnabled == 1 ? 1 : 0;
    const int sensitivity = m_block.nSensitivity >= 0 && m_block.nSensitivity <= 2 ? m_block.nSensitivity : 0;
    ::SendDlgItemMessageW(m_hWnd, 1276, CB_SETCURSEL, enabled, 0);
    ::SendDlgItemMessageW(m_hWnd, 1053, CB_SETCURSEL, sensitivity, 0);
    ShowBlockArea();
    SetDlgItemText(kStatus, LangText(67014));
    m_bParamRead = true;
    // If the picture is still on its way, ShowPicture enables the controls when it sees
    // m_bParamRead.
    if (m_bPictureShown)
        EnableControls(true);
}

void CDlgMotionDetect::HandleSnapshot(WPARAM state, LPARAM code)
{
    // State 3 leads to the picture through a 500 ms timer, and state 1 reports a failure. The
    // snapshot is stopped after these and after any other state.
    if (state == 3) {
        EnableControls(false);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
        SetDlgItemText(kStatus, LangText(67010));
        SetTimer(kFitTimer, 500);
    } else if (state == 1) {
        EnableControls(false);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
        if (code == 36)
            ShowSnapshotFailure(LangText(10525) + LangText(63012), 0);
        else
            ShowSnapshotFailure(nullptr, 40006);
    }
    StopSnapshot();
}

void CDlgMotionDetect::ShowSnapshotFailure(LPCWSTR text, int textId)
{
    if (text)
        ShowMessageText(text, 0);
    else
        ShowMessageById(textId, 0);
}

void CDlgMotionDetect::OnTimer(UINT_PTR id)
{
    if (id != kFitTimer) {
        CSkinDialog::OnTimer(id);
        return;
    }
    // A window timer repeats until it is killed, and the picture is to be fitted once per notice.
    KillTimer(kFitTimer);
    ShowPicture();
}

void CDlgMotionDetect::ShowPicture()
{
    if (m_pSnapshot)
        m_grid.SetImage(m_pSnapshot->GetPicturePath());
    RECT grid = {}, client = {}, ok = {};
    m_grid.GetClientRect(&grid);
    // PlaceGrid works with client coordinates, while GetWindowRect returns screen ones. Mapping
    // two points converts both corners of the button's rectangle.
    GetClientRect(&client);
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDOK), &ok);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&ok), 2);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height available
    // to the picture.
    const SIZE fitted = CMotionRules::FitPicture(m_grid.GetImageWidth(), m_grid.GetImageHeight(), grid.right,
                                                 grid.bottom);
    const RECT place = CMotionRules::PlaceGrid(client.right, ok.top, fitted);
    m_grid.MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top);
    m_grid.Invalidate();
    SetDlgItemText(kStatus, CString());
    m_bPictureShown = true;
    if (m_bParamRead) {
        EnableControls(true);
    } else {
        EnableControls(false);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
        SetDlgItemText(kStatus, LangText(67017));
    }
}

BOOL CDlgMotionDetect::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == 3 && HIWORD(wParam) == BN_CLICKED) {
        // This empties only the local block and the grid; the device keeps its area until OK sends
        // the block.
        CMotionRules::Clear(m_block);
        // A rectangle dragged before the clear would otherwise come back and be sent.
        m_grid.m_nFirstRow = m_grid.m_nFirstColumn = m_grid.m_nLastRow = m_grid.m_nLastColumn = 0;
        m_grid.m_bSelectionMade = FALSE;
        memset(m_grid.m_dwArea, 0, sizeof(m_grid.m_dwArea));
        m_grid.ClearArea();
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

void CDlgMotionDetect::OnOK()
{
    // With a set request out, OK means give up: the handle is released, so a late answer finds
    // nothing pending, and the controls come back for another try.
    if (m_hSet) {
        ReleaseMcHandle(m_hSet);
        EnableControls(true);
        SetDlgItemText(IDOK, LangText(60007));
        SetDlgItemText(kStatus, LangText(67011));
        return;
    }
    m_block.nEnabled = ::SendDlgItemMessageW(m_hWnd, 1276, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0;
    // CB_GETCURSEL returns -1 when nothing is selected, which the check below turns into 0.
    const LRESULT sensitivity = ::SendDlgItemMessageW(m_hWnd, 1053, CB_GETCURSEL, 0, 0);
    m_block.nSensitivity = sensitivity >= 0 && sensitivity <= 2 ? static_cast<int32_t>(sensitivity) : 0;
    // A dragged rectangle lives in the grid until this point, so GetBlock does not include it
    // before OK.
    CMotionRules::ApplyDrag(
        m_block, MotionArea{m_grid.m_nFirstRow, m_grid.m_nFirstColumn, m_grid.m_nLastRow, m_grid.m_nLastColumn});
    char number[32];
    if (!StoredDeviceNumber(m_nDeviceId, number) ||
        LINKDESK_MCSetMotionParam(number, static_cast<uint32_t>(m_nChannel), &m_block, reinterpret_cast<void*>(m_hWnd),
                                  &OnSetAnswer, &m_hSet) != 0) {
        // Nothing went out, so no answer will come.
        m_hSet = nullptr;
        SetDlgItemText(kStatus, LangText(10525) + GetResultCodeText(1));
        return;
    }
    SetDlgItemText(kStatus, LangText(67014));
    SetDlgItemText(IDOK, LangText(60012));
    EnableControls(false);
}

void CDlgMotionDetect::HandleSet(MCAnswer* answer)
{
    int result = 0;
    if (!TakePendingAnswer(answer, m_hSet, result))
        return;
    SetDlgItemText(IDOK, LangText(60007));
    if (result == 0) {
        SetDlgItemText(kStatus, LangText(67015));
        EnableControls(true);
    } else {
        SetDlgItemText(kStatus, LangText(10525) + GetResultCodeText(result));
    }
}

BOOL CDlgMotionDetect::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == kReadAnswer)
        HandleRead(reinterpret_cast<MCAnswer*>(lParam));
    else if (message == kSetAnswer)
        HandleSet(reinterpret_cast<MCAnswer*>(lParam));
    else if (message == kSnapshotNotice)
        HandleSnapshot(wParam, lParam);
    else
        return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
    *pResult = 0;
    return TRUE;
}

void CDlgMotionDetect::StopSnapshot()
{
    if (m_pSnapshot)
        m_pSnapshot->Stop();
}

void CDlgMotionDetect::DropSnapshot()
{
    if (!m_pSnapshot)
        return;
    m_pSnapshot->Stop();
    // Taken before the delete, because the snapshot object is what knows the path.
    const CString picture = m_pSnapshot->GetPicturePath();
    delete m_pSnapshot;
    m_pSnapshot = nullptr;
    // Both are temporary: the pieces as they came and the picture made of them.
    if (!m_strRawPath.IsEmpty())
        ::DeleteFileW(m_strRawPath);
    // Both names are equal when no separate picture was made, and then the file has already been
    // deleted above.
    if (picture != m_strRawPath && !picture.IsEmpty())
        ::DeleteFileW(picture);
}

void CDlgMotionDetect::OnCancel()
{
    ReleaseMcHandle(m_hRead);
    ReleaseMcHandle(m_hSet);
    EndDialog(IDCANCEL);
}

void CDlgMotionDetect::OnDestroy()
{
    KillTimer(kFitTimer);
    ReleaseMcHandle(m_hRead);
    ReleaseMcHandle(m_hSet);
    // The two answer messages have adjacent numbers, so this range covers both. Snapshot notices
    // carry a code instead of a pointer and need no release.
    DrainPostedAnswers(m_hWnd, kReadAnswer, kSetAnswer);
    // The grid lets go of the picture's file first, so the file can go with the snapshot.
    m_grid.SetImage(nullptr);
    DropSnapshot();
    CSkinDialog::OnDestroy();
}
