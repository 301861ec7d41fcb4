/*
 * Turns clicks and presses on the camera page into numbered commands for the active video view,
 * each sent with the slider's current speed. One table gives the buttons their id, command, place,
 * tip and pictures, and its row order ties them to the member arrays. Direction and lens buttons
 * send their command on mouse down and the stop command on mouse up. Light and wiper change their
 * state only when the send returns 1, while cruise changes its look on the click itself. The
 * preset number is held to its upper limit while typed and fully checked when a preset button is
 * clicked.
 */
#include "video/control/ptzdlg.h"
#include <commctrl.h>
#include <algorithm>
#include <cwchar>
#include "video/control/controlpagesres.h"
#include "core/langtext.h"
#include "messageboxdlg.h"
#include "uifonts.h"
#include "uiimage.h"
#include "uitheme.h"
#include "video/core/videoactions.h"

namespace {
// Light and wiper take two numbers each: this one switches on and the next one off, so 14 and 15
// for the light, 16 and 17 for the wiper.
const int kLightCommand = 14;
const int kWiperCommand = 16;
const int kCruiseCommand = 18;
// The action is added to this base: 0 calls (21), 1 sets (22), 2 deletes (23).
const int kPresetCommand = 21;
const int kFocusLabelTextId = 37029;
const int kIrisLabelTextId = 37030;
const int kZoomLabelTextId = 37028;
const int kPresetCaptionTextIds[CPtzDlg::kPresetCount] = {37022, 37023, 37024};
const int kLightOnTipTextId = 37007;
const int kLightOffTipTextId = 37008;
const int kWiperOnTipTextId = 37009;
const int kWiperOffTipTextId = 37010;
// The whole-number range message of the preset edit: "%d" and "%d" are its bounds.
const int kRangeTextId = 61712;
const int kPresetEditX = 10;
// The focus, iris and zoom labels sit between their minus (22 pixels wide) and plus buttons, with room
// for the words in the wider fallback fonts.
const int kLabelX = 156;
// The label fills the space between the buttons exactly: 156 + 48 = 204, the x of the plus buttons
// below.
const int kLabelWidth = 48;
// The preset buttons grow to their captions and end inside the 240-pixel background.
const int kPresetGap = 2;
const int kPresetRight = 236;
const int kCaptionMargin = 12;
const int kLabelHeight = 14;
const int kLabelDrop = 4;
const int kSliderTop = 166;
const int kSliderHeight = 16;

// The row order is part of the contract. The first kPressCount rows match m_btnPress index by
// index, then come cruise, light, wiper and the three presets, as the row constants below expect.
// A row added or moved here needs those constants and the label rows in OnInitDialog changed too.
const CPtzDlg::Control kControls[] = {
    {IDC_PTZ_LEFT, true, 0, 30, 51, 37016, L"ptz_btn_left_normal.jpg", L"ptz_btn_left_over.jpg"},
    {IDC_PTZ_RIGHT, true, 1, 101, 52, 37017, L"ptz_btn_right_normal.jpg", L"ptz_btn_right_over.jpg"},
    {IDC_PTZ_UP, true, 2, 68, 17, 37013, L"ptz_btn_up_normal.jpg", L"ptz_btn_up_over.jpg"},
    {IDC_PTZ_DOWN, true, 3, 65, 89, 37020, L"ptz_btn_down_normal.jpg", L"ptz_btn_down_over.jpg"},
    {IDC_PTZ_LEFT_UP, true, 4, 41, 27, 37014, L"ptz_btn_left_up_normal.jpg", L"ptz_btn_left_up_over.jpg"},
    {IDC_PTZ_RIGHT_UP, true, 5, 92, 30, 37015, L"ptz_btn_right_up_normal.jpg", L"ptz_btn_right_up_over.jpg"},
    {IDC_PTZ_LEFT_DOWN, true, 6, 39, 75, 37018, L"ptz_btn_left_down_normal.jpg", L"ptz_btn_left_down_over.jpg"},
    {IDC_PTZ_RIGHT_DOWN, true, 7, 93, 75, 37019, L"ptz_btn_right_down_normal.jpg", L"ptz_btn_right_down_over.jpg"},
    {IDC_PTZ_FOCUS_MINUS, true, 8, 134, 11, 37004, L"ptz_btn_focus_minus_normal.jpg", L"ptz_btn_focus_minus_over.jpg"},
    {IDC_PTZ_FOCUS_PLUS, true, 9, 204, 11, 37003, L"ptz_btn_focus_add_normal.jpg", L"ptz_btn_focus_add_over.jpg"},
    {IDC_PTZ_IRIS_MINUS, true, 10, 134, 39, 37006, L"ptz_btn_light_minus_normal.jpg", L"ptz_btn_light_minus_over.jpg"},
    {IDC_PTZ_IRIS_PLUS, true, 11, 204, 39, 37005, L"ptz_btn_light_add_normal.jpg", L"ptz_btn_light_add_over.jpg"},
    {IDC_PTZ_ZOOM_MINUS, true, 12, 134, 67, 37002, L"ptz_btn_zoom_minus_normal.jpg", L"ptz_btn_zoom_minus_over.jpg"},
    {IDC_PTZ_ZOOM_PLUS, true, 13, 204, 67, 37001, L"ptz_btn_zoom_add_normal.jpg", L"ptz_btn_zoom_add_over.jpg"},
    {IDC_PTZ_CRUISE, false, 18, 49, 36, 37021, L"ptz_btn_cruise_normal.jpg", L"ptz_btn_cruise_over.jpg"},
    {IDC_PTZ_LIGHT, false, 14, 134, 101, 37008, L"ptz_btn_light_normal.jpg", L"ptz_btn_light_over.jpg"},
    {IDC_PTZ_WIPER, false, 16, 204, 101, 37010, L"ptz_btn_wiper_normal.jpg", L"ptz_btn_wiper_over.jpg"},
    {IDC_PTZ_PRESET_CALL, false, 21, 98, 145, 37025, L"ptz_btn_preset_point.jpg", L"ptz_btn_preset_point_over.jpg"},
    {IDC_PTZ_PRESET_SET, false, 22, 140, 145, 37026, L"ptz_btn_preset_point.jpg", L"ptz_btn_preset_point_over.jpg"},
    {IDC_PTZ_PRESET_DELETE, false, 23, 182, 145, 37027, L"ptz_btn_preset_point.jpg", L"ptz_btn_preset_point_over.jpg"},
};
const int kControlCount = static_cast<int>(sizeof kControls / sizeof kControls[0]);
// With 14 press buttons, cruise is row 14, light 15, wiper 16 and the presets 17 to 19.
const int kCruiseRow = CPtzDlg::kPressCount;
const int kLightRow = kCruiseRow + 1;
const int kWiperRow = kCruiseRow + 2;
const int kPresetRow = kCruiseRow + 3;
}  // namespace

const CPtzDlg::Control* CPtzDlg::GetControls(int* count)
{
    if (count)
        *count = kControlCount;
    return kControls;
}

// Pressing IDC_PTZ_UP gives 2 and releasing it gives 19, the stop command. Other mouse messages
// give -1, which OnAppMessage does not send.
int CPtzDlg::PressCommand(int id, UINT mouseMessage)
{
    for (int i = 0; i < kPressCount; ++i) {
        if (kControls[i].id != id)
            continue;
        if (mouseMessage == WM_LBUTTONDOWN)
            return kControls[i].command;
        return mouseMessage == WM_LBUTTONUP ? kStopCommand : -1;
    }
    return -1;
}

// Accepts blanks around the number but nothing else after it: " 12 " gives 12, while "12a" leaves
// `end` on the "a" and gives 0. Text without digits also leaves `end` on a character, and a number
// too large for long comes back as LONG_MAX, above the limit. As 0 is not a valid preset it can
// stand for a refusal.
int CPtzDlg::ParsePreset(LPCWSTR text)
{
    if (!text)
        return 0;
    while (*text == L' ')
        ++text;
    if (!*text)
        return 0;
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    while (end && *end == L' ')
        ++end;
    if (!end || *end || value < 1 || value > kMaxPreset)
        return 0;
    return static_cast<int>(value);
}

CPtzDlg::CPtzDlg(CWnd* pParent)
    : CImageBackDlg(IDD, pParent), m_nPresetNumber(1), m_nPresetAction(0), m_nLight(0), m_nWiper(0)
{
}

CPtzDlg::~CPtzDlg() = default;

// Finds the member that wraps a control through its table row, so the arrays and the table must
// keep the same order. An id without a button gives null, which OnInitDialog skips.
CImageButton* CPtzDlg::GetButton(int id)
{
    for (int i = 0; i < kPressCount; ++i)
        if (kControls[i].id == id)
            return &m_btnPress[i];
    for (int i = 0; i < kPresetCount; ++i)
        if (kControls[kPresetRow + i].id == id)
            return &m_btnPreset[i];
    switch (id) {
    case IDC_PTZ_CRUISE:
        return &m_btnCruise;
    case IDC_PTZ_LIGHT:
        return &m_btnLight;
    case IDC_PTZ_WIPER:
        return &m_btnWiper;
    default:
        return nullptr;
    }
}

// Widens the preset buttons to their captions and moves the row left when it would pass
// kPresetRight. The captions must be set before, as they are what is measured.
void CPtzDlg::FitPresetButtons()
{
    int widths[kPresetCount] = {};
    int total = kPresetGap * (kPresetCount - 1);
    HDC dc = ::GetDC(m_hWnd);
    // Text is measured in whatever font the DC holds, so the font is selected first; the old one
    // goes back before the DC is released.
    HGDIOBJ oldFont = ::SelectObject(dc, CUiFonts::GetNormalFont());
    for (int i = 0; i < kPresetCount; ++i) {
        RECT rc = {};
        if (m_btnPreset[i].GetSafeHwnd())
            m_btnPreset[i].GetWindowRect(&rc);
        const CString& caption = m_btnPreset[i].GetCaption();
        SIZE text = {};
        ::GetTextExtentPoint32W(dc, caption.GetString(), caption.GetLength(), &text);
        // A button never gets narrower than it is now; the margin leaves room beside the caption.
        widths[i] = std::max<int>(rc.right - rc.left, text.cx + kCaptionMargin);
        total += widths[i];
    }
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(m_hWnd, dc);
    // Three widths of 40 make 124 with the two gaps; 236 - 124 = 112, so the row stays at its
    // table place, 98. Three widths of 50 make 154, and the row starts at 82 to end at 236.
    int x = std::min(kControls[kPresetRow].x, kPresetRight - total);
    for (int i = 0; i < kPresetCount; ++i) {
        if (m_btnPreset[i].GetSafeHwnd()) {
            RECT rc = {};
            m_btnPreset[i].GetWindowRect(&rc);
            m_btnPreset[i].SetWindowPos(nullptr, x, kControls[kPresetRow].y, widths[i], rc.bottom - rc.top,
                                        SWP_NOZORDER | SWP_NOACTIVATE);
        }
        x += widths[i] + kPresetGap;
    }
}

// Sets up labels, background, buttons, preset edit and slider in turn. The table's pictures and
// tips go on first, then the preset captions, and only then can FitPresetButtons measure them.
BOOL CPtzDlg::OnInitDialog()
{
    CImageBackDlg::OnInitDialog();
    // `row` names the minus button on the same line, whose y places the label: the focus label
    // uses row 8, y 11, and lands at 11 + 4 = 15.
    const struct {
        int id, textId, row;
    } labels[] = {{IDC_PTZ_FOCUS_LABEL, kFocusLabelTextId, 8},
                  {IDC_PTZ_IRIS_LABEL, kIrisLabelTextId, 10},
                  {IDC_PTZ_ZOOM_LABEL, kZoomLabelTextId, 12}};
    for (const auto& label : labels) {
        SetDlgItemText(label.id, LangText(label.textId));
        if (HWND wnd = ::GetDlgItem(m_hWnd, label.id))
            ::SetWindowPos(wnd, nullptr, kLabelX, kControls[label.row].y + kLabelDrop, kLabelWidth, kLabelHeight,
                           SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const CString skin = GetSkinPath();
    // The picture is kept in a member because the dialog is handed a plain pointer to it;
    // OnDestroy undoes this in the reverse order.
    m_pBackPicture.reset(CUiImage::Create(1));
    if (m_pBackPicture && m_pBackPicture->LoadFile(skin + L"ptz_bg.jpg"))
        SetBackgroundImage(m_pBackPicture.get());
    m_tipHost.Attach(this);
    for (int i = 0; i < kControlCount; ++i) {
        const Control& c = kControls[i];
        CImageButton* button = GetButton(c.id);
        // A control absent from the template is passed over, and the other buttons are still set
        // up.
        if (!button || !button->SubclassDlgItem(c.id, this))
            continue;
        // Switch buttons show one picture per state.
        const bool single = i == kCruiseRow || i == kLightRow || i == kWiperRow;
        button->SetImages(skin + c.normal, skin + (single ? c.normal : c.over));
        button->SetWindowPos(nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_tipHost.AddTool(button, LangText(c.tipTextId));
    }
    for (int i = 0; i < kPresetCount; ++i) {
        m_btnPreset[i].SetCaption(LangText(kPresetCaptionTextIds[i]));
        m_btnPreset[i].SetTextColor(RGB(5, 5, 5));
        m_btnPreset[i].SetHotTextColor(RGB(128, 128, 128));
    }
    FitPresetButtons();
    // The preset number sits left of the preset row.
    if (HWND edit = ::GetDlgItem(m_hWnd, IDC_PTZ_PRESET_EDIT))
        ::SetWindowPos(edit, nullptr, kPresetEditX, kControls[kPresetRow].y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The up-down control gets the edit as its buddy and the same bounds, 1 to kMaxPreset, that
    // ParsePreset accepts.
    if (HWND spin = ::GetDlgItem(m_hWnd, IDC_PTZ_PRESET_SPIN)) {
        ::SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, IDC_PTZ_PRESET_EDIT)), 0);
        ::SendMessageW(spin, UDM_SETRANGE32, 1, kMaxPreset);
        ::SendMessageW(spin, UDM_SETPOS32, 0, 1);
    }
    SetDlgItemText(IDC_PTZ_PRESET_EDIT, L"1");
    // OnPresetUpdate needs a valid text to go back to from the very first key.
    m_strLastPreset = L"1";

    RECT client = {};
    GetClientRect(&client);
    // Ten pixels stay free on each side: a client width of 240 gives 10 to 230. At 20 or less the
    // right edge equals the left, so the width is zero and not negative.
    const RECT sliderRect = {10, kSliderTop, client.right > 20 ? client.right - 10 : 10, kSliderTop + kSliderHeight};
    m_slider.LoadBackImage(skin + L"ptz_slider_speed_bg.jpg");
    m_slider.LoadThumbImage(skin + L"ptz_slider_speed_thumb_normal.jpg");
    m_slider.LoadThumbDownImage(skin + L"ptz_slider_speed_thumb_over.jpg");
    m_slider.LoadTrackImage(skin + L"ptz_slider_speed_channel.jpg");
    m_slider.LoadChannelImage(skin + L"ptz_slider_speed_channel.jpg");
    // Speeds go up to 255 and start near the middle, at 127.
    m_slider.m_nRange = 255;
    m_slider.m_nMarginLeft = 10;
    m_slider.m_nMarginRight = 10;
    m_slider.SetPos(127);
    m_slider.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, sliderRect, this, kSpeedSliderId);
    // Marks action 0, calling a preset, as the current one from the start.
    ShowPresetAction();
    return TRUE;
}

void CPtzDlg::OnDestroy()
{
    // The dialog must forget the picture before the member frees it, or it would be left with a
    // dangling pointer.
    SetBackgroundImage(nullptr);
    m_pBackPicture.reset();
    CImageBackDlg::OnDestroy();
}

// Reads the slider at the moment of sending, so a new speed counts from the next command on. The
// result is passed on unchanged; OnLight and OnWiper rely on 1 meaning that the command went out.
int CPtzDlg::SendPtz(int command, int parameter)
{
    return CVideoActions::Get().PtzOnActiveView(command, m_slider.GetPos(), parameter);
}

BOOL CPtzDlg::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_SKIN_BUTTON_PRESS)
        return CImageBackDlg::OnAppMessage(message, wParam, lParam, pResult);
    // wParam carries the button's control id and lParam the mouse message. The message counts as
    // handled even when it gives no command.
    const int command = PressCommand(static_cast<int>(wParam), static_cast<UINT>(lParam));
    if (command >= 0)
        SendPtz(command, 0);
    *pResult = 0;
    return TRUE;
}

BOOL CPtzDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // An edit sends EN_UPDATE before it shows a change and EN_CHANGE after it. The first can
    // therefore put the old text back, and the second records only what passed.
    if (id == IDC_PTZ_PRESET_EDIT) {
        if (code == EN_UPDATE)
            OnPresetUpdate();
        else if (code == EN_CHANGE)
            m_strLastPreset = PresetText();
        return TRUE;
    }
    if (code != BN_CLICKED)
        return CImageBackDlg::OnCommand(wParam, lParam);
    switch (id) {
    case IDC_PTZ_LIGHT:
        OnLight();
        return TRUE;
    case IDC_PTZ_WIPER:
        OnWiper();
        return TRUE;
    case IDC_PTZ_CRUISE:
        OnCruise();
        return TRUE;
    case IDC_PTZ_PRESET_CALL:
        OnPreset(0);
        return TRUE;
    case IDC_PTZ_PRESET_SET:
        OnPreset(1);
        return TRUE;
    case IDC_PTZ_PRESET_DELETE:
        OnPreset(2);
        return TRUE;
    default:
        return CImageBackDlg::OnCommand(wParam, lParam);
    }
}

// Gives a switch button its picture, toggle flag and tip for one state. The same picture serves
// for normal and hover, so pointing at the button cannot make it look switched. Without a window
// it returns at once, and the caller's state member still holds the value.
void CPtzDlg::ShowSwitch(CImageButton& button, bool on, LPCWSTR normal, LPCWSTR over, int onTipTextId, int offTipTextId)
{
    if (!button.GetSafeHwnd())
        return;
    const CString picture = GetSkinPath() + (on ? over : normal);
    button.SetImages(picture, picture);
    button.SetToggled(on ? TRUE : FALSE);
    m_tipHost.AddTool(&button, LangText(on ? onTipTextId : offTipTextId));
    button.Invalidate();
}

void CPtzDlg::OnLight()
{
    // While the light is off a click sends 14, while it is on 15. On any answer but 1 the state
    // and the look stay, so the next click tries the same command again.
    if (SendPtz(m_nLight ? kLightCommand + 1 : kLightCommand, 0) != 1)
        return;
    m_nLight = m_nLight ? 0 : 1;
    ShowSwitch(m_btnLight, m_nLight != 0, kControls[kLightRow].normal, kControls[kLightRow].over, kLightOnTipTextId,
               kLightOffTipTextId);
}

void CPtzDlg::OnWiper()
{
    // Works as the light does, with 16 to switch on and 17 to switch off.
    if (SendPtz(m_nWiper ? kWiperCommand + 1 : kWiperCommand, 0) != 1)
        return;
    m_nWiper = m_nWiper ? 0 : 1;
    ShowSwitch(m_btnWiper, m_nWiper != 0, kControls[kWiperRow].normal, kControls[kWiperRow].over, kWiperOnTipTextId,
               kWiperOffTipTextId);
}

// The button's toggle flag is the only record of cruising; no member repeats it. The second click
// sends the same stop command as releasing a direction button.
void CPtzDlg::OnCruise()
{
    // The look follows the click, whatever the camera answers.
    const bool cruising = m_btnCruise.IsToggled() != FALSE;
    const CString picture = GetSkinPath() + (cruising ? kControls[kCruiseRow].normal : kControls[kCruiseRow].over);
    if (m_btnCruise.GetSafeHwnd()) {
        m_btnCruise.SetImages(picture, picture);
        m_btnCruise.Invalidate();
    }
    m_btnCruise.SetToggled(cruising ? FALSE : TRUE);
    SendPtz(cruising ? kStopCommand : kCruiseCommand, 0);
}

void CPtzDlg::SetPtzSwitchState(int light, int wiper)
{
    // Any value but 0 counts as on. The next click in OnLight or OnWiper toggles from the state
    // set here.
    m_nLight = light ? 1 : 0;
    m_nWiper = wiper ? 1 : 0;
    ShowSwitch(m_btnLight, m_nLight != 0, kControls[kLightRow].normal, kControls[kLightRow].over, kLightOnTipTextId,
               kLightOffTipTextId);
    ShowSwitch(m_btnWiper, m_nWiper != 0, kControls[kWiperRow].normal, kControls[kWiperRow].over, kWiperOnTipTextId,
               kWiperOffTipTextId);
}

CString CPtzDlg::PresetText() const
{
    CString text;
    GetDlgItemText(IDC_PTZ_PRESET_EDIT, text);
    return text;
}

// Checks the upper bound only, so the edit may be empty or hold 0 while the user is typing;
// ParsePreset refuses those on the click. With "12" in the edit, a typed 9 makes 129, and "12" is
// put back.
void CPtzDlg::OnPresetUpdate()
{
    const CString text = PresetText();
    const long value = std::wcstol(text.GetString(), nullptr, 10);
    if (value <= kMaxPreset)
        return;
    SetDlgItemText(IDC_PTZ_PRESET_EDIT, m_strLastPreset);
    HWND edit = ::GetDlgItem(m_hWnd, IDC_PTZ_PRESET_EDIT);
    // Setting the text moves the caret to the start, so it is put behind the last character for
    // typing to go on.
    const int length = m_strLastPreset.GetLength();
    ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(length), length);
    ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

void CPtzDlg::ShowRangeMessage()
{
    CString text;
    text.Format(LangText(kRangeTextId), 1, kMaxPreset);
    ShowMessageText(text, 0);
}

// Nothing is stored or sent for a refused number. An accepted one is stored and its button marked
// before the command goes out, whatever the answer.
void CPtzDlg::OnPreset(int action)
{
    const int number = ParsePreset(PresetText());
    if (!number) {
        ShowRangeMessage();
        if (HWND edit = ::GetDlgItem(m_hWnd, IDC_PTZ_PRESET_EDIT))
            ::SetFocus(edit);
        return;
    }
    m_nPresetNumber = number;
    m_nPresetAction = action;
    ShowPresetAction();
    SendPtz(kPresetCommand + action, number);
}

// Toggles the button of m_nPresetAction on and the other two off, so one action at a time is
// marked.
void CPtzDlg::ShowPresetAction()
{
    for (int i = 0; i < kPresetCount; ++i) {
        m_btnPreset[i].SetToggled(i == m_nPresetAction ? TRUE : FALSE);
        if (m_btnPreset[i].GetSafeHwnd())
            m_btnPreset[i].Invalidate();
    }
}
