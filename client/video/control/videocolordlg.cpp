/*
 * Keeps one colour record in step with five sliders and sends it whole to the active view. One
 * table of rows drives it all: slider ranges, defaults, label pictures, layout and which record
 * field a slider sets. A slider move writes its field and posts kApplyMessage; the handler shows
 * the values, then sends at once or leaves the sending to a timer. The defaults button takes the
 * same last step without the post.
 */
#include "video/control/videocolordlg.h"
#include <commctrl.h>
#include "cdc.h"
#include "video/control/controlpagesres.h"
#include "langtable.h"
#include "timeutil.h"
#include "uiimage.h"
#include "uitheme.h"
#include "video/core/videoactions.h"

namespace {
const int kDefaultsCaptionTextId = 38005;
const int kLabelX = 10;
const int kDefaultsButtonLift = 30;
// Each row: the slider from right of the label picture to left of the value, both centred on the
// picture's line.
const int kSliderX = 34;
const int kSliderHeight = 22;
const int kValueWidth = 36;
const int kValueHeight = 18;
const int kRowGap = 4;
const int kPictureHalf = 9;

// A value is position + offset, as the sliders start at 0: contrast at position 127 gives 0 and at
// 254 gives 127. The third number is the index Value() takes, which is not the row's place on the
// page: exposure is index 0 but stands last.
const CVideoColorDlg::Row kRows[CVideoColorDlg::kRowCount] = {
    {IDC_COLOR_BRIGHTNESS, IDC_COLOR_BRIGHTNESS_VALUE, 1, 0, 255, 128, L"color_bri.png", 10},
    {IDC_COLOR_CONTRAST, IDC_COLOR_CONTRAST_VALUE, 2, -127, 254, 127, L"color_con.png", 39},
    {IDC_COLOR_HUE, IDC_COLOR_HUE_VALUE, 3, -127, 254, 127, L"color_hue.png", 68},
    {IDC_COLOR_SATURATION, IDC_COLOR_SATURATION_VALUE, 4, 0, 255, 128, L"color_sat.png", 97},
    {IDC_COLOR_EXPOSURE, IDC_COLOR_EXPOSURE_VALUE, 0, 0, 255, 128, L"color_exp.png", 126},
};
}  // namespace

const CVideoColorDlg::Row* CVideoColorDlg::GetRows() { return kRows; }

const CVideoColorDlg::Row* CVideoColorDlg::FindRow(int sliderId)
{
    for (const Row& row : kRows)
        if (row.sliderId == sliderId)
            return &row;
    return nullptr;
}

VideoColorRecord CVideoColorDlg::Defaults()
{
    VideoColorRecord record = {};
    for (const Row& row : kRows)
        Value(record, row.index) = row.defaultPosition + row.offset;
    return record;
}

// Returns a reference into the caller's record, so reading and writing share one mapping. An index
// outside 0..3 ends at saturation.
int32_t& CVideoColorDlg::Value(VideoColorRecord& record, int index)
{
    switch (index) {
    case 0:
        return record.nExposure;
    case 1:
        return record.nBrightness;
    case 2:
        return record.nContrast;
    case 3:
        return record.nHue;
    default:
        return record.nSaturation;
    }
}

CVideoColorDlg::CVideoColorDlg(CWnd* pParent)
    : CImageBackDlg(IDD, pParent), m_record(Defaults()), m_dwLastSend(0), m_bEverSent(false), m_bPending(false)
{
}

CVideoColorDlg::~CVideoColorDlg() = default;

BOOL CVideoColorDlg::OnInitDialog()
{
    CImageBackDlg::OnInitDialog();
    // The ranges must be set before ResetDefaults: a trackbar starts with 0..100 and would cut a
    // default of 128 down to 100.
    for (const Row& row : kRows) {
        ::SendDlgItemMessageW(m_hWnd, row.sliderId, TBM_SETRANGEMIN, FALSE, 0);
        ::SendDlgItemMessageW(m_hWnd, row.sliderId, TBM_SETRANGEMAX, FALSE, row.maxPosition);
    }
    if (m_btnDefaults.SubclassDlgItem(IDC_COLOR_DEFAULTS, this)) {
        m_btnDefaults.SetImages(nullptr, nullptr);
        m_btnDefaults.SetCaption(CString(CLangTable::GetInstance()->GetString(kDefaultsCaptionTextId)));
    }
    // Neither call sends anything, and TBM_SETPOS raises no scroll notice, so opening the page
    // leaves the camera's colour alone.
    ResetDefaults();
    ShowValues();
    const CString skin = GetSkinPath();
    for (int i = 0; i < kRowCount; ++i) {
        m_pLabels[i].reset(CUiImage::Create(1));
        if (m_pLabels[i])
            m_pLabels[i]->LoadFile(skin + kRows[i].picture);
    }
    // OnSize ignores sizes that arrive before the button is subclassed, so the first layout is run
    // by hand.
    RECT client = {};
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.right, client.bottom);
    return TRUE;
}

void CVideoColorDlg::OnDestroy()
{
    KillTimer(kTimerSend);
    for (auto& label : m_pLabels)
        label.reset();
    CImageBackDlg::OnDestroy();
}

void CVideoColorDlg::DrawExtra(CDC* pDC)
{
    for (int i = 0; i < kRowCount; ++i)
        if (m_pLabels[i])
            m_pLabels[i]->Draw(pDC->GetSafeHdc(), kLabelX, kRows[i].pictureY);
}

// Changes the record and the sliders only; the caller follows with ShowValues or ApplyColor to
// bring the edits up to date.
void CVideoColorDlg::ResetDefaults()
{
    m_record = Defaults();
    for (const Row& row : kRows)
        ::SendDlgItemMessageW(m_hWnd, row.sliderId, TBM_SETPOS, TRUE, row.defaultPosition);
}

void CVideoColorDlg::ShowValues()
{
    for (const Row& row : kRows) {
        CString text;
        text.Format(L"%d", Value(m_record, row.index));
        SetDlgItemText(row.editId, text);
    }
}

void CVideoColorDlg::OnHScroll(UINT code, UINT pos, CWnd* pScrollBar)
{
    const Row* row = pScrollBar ? FindRow(pScrollBar->GetDlgCtrlID()) : nullptr;
    if (row) {
        // The position is asked from the slider because `pos` carries it only for the thumb codes,
        // not for arrow keys or page steps.
        const int position = static_cast<int>(pScrollBar->SendMessage(TBM_GETPOS, 0, 0));
        Value(m_record, row->index) = position + row->offset;
        // The record already holds the new value, so applies that queue up each show and send the
        // latest state.
        PostMessage(kApplyMessage, 0, 0);
    }
    CImageBackDlg::OnHScroll(code, pos, pScrollBar);
}

BOOL CVideoColorDlg::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != kApplyMessage)
        return CImageBackDlg::OnAppMessage(message, wParam, lParam, pResult);
    ApplyColor();
    *pResult = 0;
    return TRUE;
}

BOOL CVideoColorDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_COLOR_DEFAULTS && HIWORD(wParam) == BN_CLICKED) {
        ResetDefaults();
        ApplyColor();
        return TRUE;
    }
    return CImageBackDlg::OnCommand(wParam, lParam);
}

// With a send at 1000 ms, a change at 1050 ms becomes pending; the 50 ms timer then sends on the
// first tick that finds the interval over.
void CVideoColorDlg::ApplyColor()
{
    ShowValues();
    // A drag brings a notice per pixel: what comes within 200 ms of a send waits for the timer,
    // which then sends the values as they stand.
    if (!m_bPending && (!m_bEverSent || HasTickElapsed(m_dwLastSend, kSendIntervalMs))) {
        SendNow();
        return;
    }
    // While a send is pending the timer is left alone: setting it again would restart its period,
    // and a fast drag could hold the tick off.
    if (!m_bPending) {
        m_bPending = true;
        SetTimer(kTimerSend, kTimerPeriodMs);
    }
}

void CVideoColorDlg::SendNow()
{
    m_bPending = false;
    m_bEverSent = true;
    m_dwLastSend = GetTickNow();
    CVideoActions::Get().ColorOnActiveView(&m_record);
}

// An early tick changes nothing. After the send the timer is stopped, and the next change that has
// to wait starts it again.
void CVideoColorDlg::OnTimer(UINT_PTR id)
{
    if (id != kTimerSend) {
        CImageBackDlg::OnTimer(id);
        return;
    }
    if (m_bPending && HasTickElapsed(m_dwLastSend, kSendIntervalMs))
        SendNow();
    if (!m_bPending)
        KillTimer(kTimerSend);
}

void CVideoColorDlg::OnSize(UINT type, int cx, int cy)
{
    CImageBackDlg::OnSize(type, cx, cy);
    if (!m_btnDefaults.GetSafeHwnd())
        return;
    // At cx = 300 the values start at 260 and the sliders are 260 - 4 - 34 = 222 wide. The
    // brightness row has its middle at 10 + 9 = 19, which puts the slider's top at 8 and the
    // value's at 10.
    const int valueX = cx - kValueWidth - kRowGap;
    for (const Row& row : kRows) {
        const int middle = row.pictureY + kPictureHalf;
        if (HWND slider = ::GetDlgItem(m_hWnd, row.sliderId))
            ::SetWindowPos(slider, nullptr, kSliderX, middle - kSliderHeight / 2, valueX - kRowGap - kSliderX,
                           kSliderHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        if (HWND value = ::GetDlgItem(m_hWnd, row.editId))
            ::SetWindowPos(value, nullptr, valueX, middle - kValueHeight / 2, kValueWidth, kValueHeight,
                           SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT rect = {};
    m_btnDefaults.GetWindowRect(&rect);
    const int width = rect.right - rect.left;
    m_btnDefaults.SetWindowPos(nullptr, (cx - width) / 2, cy - kDefaultsButtonLift, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
