/*
 * Shows the client's stored settings in a dialog, checks the edited values and writes them back.
 * OnInitDialog fills the controls and remembers the language, map type and UI style it found; Save
 * reads the controls again, refuses bad numbers before the first write, then compares those three
 * with the remembered ones to decide whether to offer a restart. Most lists carry their setting as
 * item data, so a value need not equal its position. The main window is reached only through
 * MainWindow, and work that needs it is skipped when there is none. Message boxes, close clocks
 * and the restart go through virtual methods that a derived class can replace.
 */
#include "shell/localsettingsdlg.h"
#include <shlobj.h>
#include <climits>
#include "shell/clientapp.h"
#include "core/clientconfig.h"
#include "core/dlgtexts.h"
#include "map/dlgtrackhost.h"
#include "fieldcheck.h"
#include "core/langconfig.h"
#include "core/langtext.h"
#include "shell/mainframe.h"
#include "shell/viewcommands.h"
#include "messageboxdlg.h"
#include "shell/resource.h"
#include "uicolorstore.h"
#include "core/useroptions.h"

namespace {
// Null when there is no application object; the callers here test the result before using it.
IMainFrame* MainWindow()
{
    CClientApp* app = GetClientApp();
    return app ? IMainFrame::Of(app->m_pMainWnd) : nullptr;
}

// Starts the folder picker at the current folder.
int CALLBACK BrowseStart(HWND hWnd, UINT message, LPARAM, LPARAM data)
{
    // The picker accepts a selection only once it is initialised. TRUE says that data is a path
    // string and not an item list.
    if (message == BFFM_INITIALIZED && data)
        SendMessageW(hWnd, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

// The whole text has to be a number: "30" gives 30, while "30s" stops at the s and fails, as does
// an empty text. Values too large for long long are clamped by wcstoll, so callers still check the
// range.
bool ParseInt(const CString& text, long long& value)
{
    if (text.IsEmpty())
        return false;
    wchar_t* end = nullptr;
    value = wcstoll(text, &end, 10);
    return end && *end == 0;
}
}  // namespace

const int CLocalSettingsDlg::kTimeValues[kTimeCount] = {0,   60,  120, 180, 240,  300,  360, 420,
                                                        480, 540, 600, 900, 1800, 2700, 3600};

// These starting values are replaced in OnInitDialog. Save reads the controls, so it needs the
// dialog window to exist.
CLocalSettingsDlg::CLocalSettingsDlg(CWnd* pParent)
    : CSkinDialog(IDD_LOCAL_SETTINGS, pParent), m_nDelayMax(8), m_nDelayMin(2), m_nPolling(0), m_nLanguageAtOpen(0),
      m_nMapTypeAtOpen(-1), m_nUiStyleAtOpen(1)
{
}

// Exact matches only: 900 gives 11, while 90 gives -1.
int CLocalSettingsDlg::FindTimeEntry(int seconds)
{
    for (int i = 0; i < kTimeCount; ++i) {
        if (kTimeValues[i] == seconds)
            return i;
    }
    return -1;
}

void CLocalSettingsDlg::AddEntry(int id, LPCWSTR text, int value)
{
    // The index comes from the list itself, as a sorted list may not put the entry last. A
    // negative result means that nothing was added, so no value is attached.
    const LRESULT index = ::SendDlgItemMessageW(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index >= 0)
        ::SendDlgItemMessageW(m_hWnd, id, CB_SETITEMDATA, static_cast<WPARAM>(index), value);
}

// Searches by attached value, not by position. Without a match the selection is cleared, which
// GetSelectedValue reports as -1 and Save takes as "keep the stored value" for the time lists.
void CLocalSettingsDlg::SelectValue(int id, int value)
{
    const int count = static_cast<int>(::SendDlgItemMessageW(m_hWnd, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (static_cast<int>(::SendDlgItemMessageW(m_hWnd, id, CB_GETITEMDATA, i, 0)) == value) {
            ::SendDlgItemMessageW(m_hWnd, id, CB_SETCURSEL, i, 0);
            return;
        }
    }
    ::SendDlgItemMessageW(m_hWnd, id, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

int CLocalSettingsDlg::GetSelectedValue(int id) const
{
    const LRESULT index = ::SendDlgItemMessageW(m_hWnd, id, CB_GETCURSEL, 0, 0);
    if (index < 0)
        return -1;
    return static_cast<int>(::SendDlgItemMessageW(m_hWnd, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

void CLocalSettingsDlg::FillTimeList(int id, int seconds)
{
    const CString never = LangText(39040);
    const CString minutes = LangText(39039);
    for (int i = 0; i < kTimeCount; ++i) {
        if (i == 0) {
            AddEntry(id, never, 0);
            continue;
        }
        // The buffer is zeroed and one character longer than the limit, so the text stays
        // terminated even when it is cut. The table is in seconds and the label in minutes: 900
        // shows as 15.
        wchar_t text[128] = {};
        _snwprintf(text, 127, minutes, kTimeValues[i] / 60);
        AddEntry(id, text, kTimeValues[i]);
    }
    // A stored value outside the table leaves the list without a selection.
    SelectValue(id, seconds);
}

BOOL CLocalSettingsDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    CClientConfig& config = GetAppSettings();

    // Pairs of control id and text id. Some texts serve two controls, such as 39021 for 1060 and
    // 1067.
    static const DlgText kTexts[] = {
        {1042, 39002}, {1411, 39052}, {1047, 39003}, {1057, 39051}, {1056, 39009}, {1007, 39010}, {1043, 39004},
        {1054, 39018}, {1058, 39053}, {1059, 39020}, {1060, 39021}, {1067, 39021}, {1272, 39520}, {1261, 39047},
        {1263, 39048}, {1258, 39041}, {1260, 39043}, {1255, 39041}, {1257, 39042}, {1071, 39028}, {1271, 39044},
        {1410, 39056}, {1038, 39015}, {1049, 39016}, {1070, 39019}, {1226, 39035}, {1072, 39046}, {1051, 39011},
    };
    SetWindowText(LangText(39001));
    ApplyDlgTexts(m_hWnd, kTexts);
    // These hints are fixed text and must be changed together with the limits checked in Save.
    SetDlgItemText(1061, L"(2 - 20) ");
    SetDlgItemText(1066, L"(20 - 300) ");

    CheckDlgButton(1411, config.GetAutoLogin() ? BST_CHECKED : BST_UNCHECKED);
    m_btnSave.SubclassDlgItem(1051, this);
    m_btnSave.SetImages(nullptr, nullptr);
    m_btnBrowse.SubclassDlgItem(1007, this);
    m_btnBrowse.SetImages(nullptr, nullptr);

    // The wrapper only borrows the control for the fill. Detach gives it back before the local
    // object ends.
    CComboBox languages;
    languages.Attach(::GetDlgItem(m_hWnd, 1039));
    CLangConfig::GetInstance().FillLanguageCombo(languages);
    languages.Detach();
    // Read after the fill, as a list position; Save compares positions to see whether the language
    // changed.
    m_nLanguageAtOpen = static_cast<int>(::SendDlgItemMessageW(m_hWnd, 1039, CB_GETCURSEL, 0, 0));
    CUiColorStore::FillStyleList(::GetDlgItem(m_hWnd, 1040));
    // Any other stored style is drawn as style 1 (and saved as such): show it as that.
    m_nUiStyleAtOpen = config.GetUiStyle() == 2 ? 2 : 1;
    ::SendDlgItemMessageW(m_hWnd, 1040, CB_SETCURSEL, static_cast<WPARAM>(m_nUiStyleAtOpen - 1), 0);

    // The list is disabled with its first entry selected, so Save stores 0 for it.
    AddEntry(1053, LangText(39517), 0);
    AddEntry(1053, LangText(39518), 1);
    ::SendDlgItemMessageW(m_hWnd, 1053, CB_SETCURSEL, 0, 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, 1053), FALSE);

    AddEntry(1050, LangText(39506), 0);
    AddEntry(1050, LangText(39507), 1);
    // Here value and position differ: the third entry has position 2 but value 3, so this list has
    // to be handled through its item data.
    AddEntry(1050, LangText(39521), 3);
    SelectValue(1050, config.Map().GetMapType());
    // Read back from the list, not from the settings. A stored type that is not listed gives -1
    // now and again in Save, so it does not count as a change.
    m_nMapTypeAtOpen = GetSelectedValue(1050);

    CheckDlgButton(1070, config.Map().GetGpsFix() ? BST_CHECKED : BST_UNCHECKED);
    // The download folder has no control here; Save writes it back as it was read. The capture
    // folder can be changed by BrowseFolder.
    m_strDownloadPath = config.GetDownloadPath();
    m_strCapturePath = config.GetCapturePath();

    const int delayMax = config.GetDelayMaxSec();
    const int delayMin = config.GetDelayMinSec();
    // A value out of range falls back to the outer limit on its own side: a stored maximum of 25
    // shows as 20 and a stored minimum of 0 as 2.
    m_nDelayMax = delayMax > 20 || delayMax < 2 ? 20 : delayMax;
    m_nDelayMin = delayMin > 20 || delayMin < 2 ? 2 : delayMin;
    CheckDlgButton(1071, config.GetDDrawRgb16() ? BST_CHECKED : BST_UNCHECKED);
    // Taken as stored and shown with its sign; its range is checked only on saving.
    m_nPolling = config.GetPolling();

    AddEntry(1062, LangText(16055), 0);
    AddEntry(1062, LangText(16054), 1);
    ::SendDlgItemMessageW(m_hWnd, 1062, CB_SETCURSEL, static_cast<WPARAM>(config.GetDragMainStream()), 0);
    CheckDlgButton(1072, config.GetGoogleHostCheck() ? BST_CHECKED : BST_UNCHECKED);
    AddEntry(1227, LangText(39033), 0);
    AddEntry(1227, LangText(39034), 1);
    AddEntry(1227, LangText(39055), 2);
    ::SendDlgItemMessageW(m_hWnd, 1227, CB_SETCURSEL, static_cast<WPARAM>(config.GetSpeedUnit()), 0);

    FillTimeList(1256, config.GetVideoAutoClose());
    FillTimeList(1259, config.GetVideoClose());
    FillTimeList(1262, config.GetVoiceClose());

    CheckDlgButton(1410, config.GetSoundOpen() ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(1001, m_strCapturePath);
    ::SetDlgItemInt(m_hWnd, 1003, m_nDelayMin, FALSE);
    ::SetDlgItemInt(m_hWnd, 1005, m_nDelayMax, FALSE);
    ::SetDlgItemInt(m_hWnd, 1273, m_nPolling, TRUE);

    if (!CClientOptions::GetInstance().GetFlagD())
        HideMapGroup();
    // Comes after HideMapGroup, so the dialog is centred at its final size.
    CenterWindow();
    return TRUE;
}

// The hidden controls keep the values they were loaded with, so Save still reads them and writes
// the same settings back. Needs m_btnSave to be subclassed already, as the button is moved here.
void CLocalSettingsDlg::HideMapGroup()
{
    static const int kMapControls[] = {1038, 1049, 1050, 1070, 1072, 1226, 1227};
    for (int id : kMapControls)
        ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    RECT video = {};
    ::GetWindowRect(::GetDlgItem(m_hWnd, 1043), &video);
    // GetWindowRect answers in screen coordinates, while a child window is placed in those of its
    // parent.
    ScreenToClient(&video);
    m_btnSave.SetWindowPos(nullptr, video.right - 85, video.bottom + 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT window = {};
    GetWindowRect(&window);
    // Only the height changes, by the 150 pixels the hidden group leaves free.
    SetWindowPos(nullptr, 0, 0, window.right - window.left, window.bottom - window.top - 150,
                 SWP_NOMOVE | SWP_NOZORDER);
}

BOOL CLocalSettingsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case 1051:
        Save();
        return TRUE;
    case 1007:
        BrowseFolder();
        return TRUE;
    default:
        return CSkinDialog::OnCommand(wParam, lParam);
    }
}

// The choice goes only into m_strCapturePath and its field; the settings are not touched until
// Save. Cancelling changes nothing.
void CLocalSettingsDlg::BrowseFolder()
{
    // Kept in a local variable because info holds only a pointer to the text while the picker is
    // open.
    const CString title = LangText(10013);
    BROWSEINFOW info = {};
    info.hwndOwner = m_hWnd;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = BrowseStart;
    info.lParam = reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(m_strCapturePath));
    LPITEMIDLIST picked = SHBrowseForFolderW(&info);
    if (!picked)
        return;
    wchar_t path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(picked, path)) {
        m_strCapturePath = path;
        // The stored folder ends in a backslash. A drive root such as "C:\" already has one, while
        // "C:\Pics" becomes "C:\Pics\".
        if (m_strCapturePath.IsEmpty() || m_strCapturePath[m_strCapturePath.GetLength() - 1] != L'\\')
            m_strCapturePath += L"\\";
        SetDlgItemText(1001, m_strCapturePath);
    }
    // The item list was allocated by the shell and is freed here, whether or not it had a path.
    CoTaskMemFree(picked);
}

int CLocalSettingsDlg::Alert(LPCWSTR text, int style) { return ShowMessageText(text, style); }

// The language text is the format and has to take two whole numbers, first the low and then the
// high limit.
void CLocalSettingsDlg::AlertRange(int textId, int low, int high)
{
    wchar_t text[512] = {};
    _snwprintf(text, 511, LangText(textId), low, high);
    Alert(text, 0);
}

void CLocalSettingsDlg::RestartCloseClocks()
{
    if (IMainFrame* main = MainWindow())
        main->GetViewCommands().RestartCloseClocksAll();
}

// The flag is set before the close is requested, so it is in place when the main window goes. The
// message is posted, not sent, which lets Save end this dialog first.
void CLocalSettingsDlg::RequestRestart()
{
    if (CClientApp* app = GetClientApp())
        app->m_nRestart = 1;
    if (IMainFrame* main = MainWindow())
        main->GetFrameWnd()->PostMessage(WM_CLOSE);
}

bool CLocalSettingsDlg::Save()
{
    // 1-4: nothing is written unless every value passes.
    if (!ValidateNumberRange(this, 1003, 2, 20) || !ValidateNumberRange(this, 1005, 2, 20)) {
        AlertRange(39022, 2, 20);
        return false;
    }
    // The texts are read again and parsed here, since the range check above hands back no numbers.
    CString minText, maxText, pollingText;
    GetDlgItemText(1003, minText);
    GetDlgItemText(1005, maxText);
    GetDlgItemText(1273, pollingText);
    long long minimum = 0, maximum = 0, polling = 0;
    if (!ParseInt(minText, minimum) || !ParseInt(maxText, maximum))
        return false;
    // The data exchange: a polling time that is no whole number fails it.
    if (!ParseInt(pollingText.Trim(), polling) || polling < INT_MIN || polling > INT_MAX) {
        // Puts the operator back in the field at fault before the message appears.
        SelectAndFocusField(this, 1273);
        AlertRange(39038, 20, 300);
        return false;
    }
    m_nDelayMin = static_cast<unsigned int>(minimum);
    m_nDelayMax = static_cast<unsigned int>(maximum);
    m_nPolling = static_cast<int>(polling);
    // The fields are unsigned, so a negative number would wrap to a huge one and fail the upper
    // limit: -1 becomes 4294967295.
    if (m_nDelayMax > 20 || m_nDelayMax < 2 || m_nDelayMin > 20 || m_nDelayMin < 2) {
        AlertRange(39022, 2, 20);
        return false;
    }
    // The maximum has to be strictly larger: 2 and 8 pass, 5 and 5 are refused.
    if (m_nDelayMax <= m_nDelayMin) {
        Alert(LangText(39023), 0);
        return false;
    }
    // Both limits are allowed: 20 and 300 pass, 19 and 301 do not.
    if (m_nPolling < 20 || m_nPolling > 300) {
        AlertRange(39038, 20, 300);
        return false;
    }

    // 5: the writes, in this order.
    CClientConfig& config = GetAppSettings();
    config.SetAutoLogin(IsDlgButtonChecked(1411) == BST_CHECKED ? 1 : 0);
    config.SetCntMode(GetSelectedValue(1053) < 0 ? 0 : GetSelectedValue(1053));
    config.SetDownloadPath(m_strDownloadPath);
    config.SetCapturePath(m_strCapturePath);
    config.Map().SetGpsFix(IsDlgButtonChecked(1070) == BST_CHECKED ? 1 : 0);
    config.SetDelayMinSec(static_cast<int>(m_nDelayMin));
    config.SetDelayMaxSec(static_cast<int>(m_nDelayMax));
    config.SetDDrawRgb16(IsDlgButtonChecked(1071) == BST_CHECKED ? 1 : 0);
    config.SetPolling(m_nPolling);
    // For this list the position itself is the value, as it was when the selection was set on
    // opening.
    const int stream = static_cast<int>(::SendDlgItemMessageW(m_hWnd, 1062, CB_GETCURSEL, 0, 0));
    if (stream >= 0)
        config.SetDragMainStream(stream);
    const int speedUnit = GetSelectedValue(1227);
    if (speedUnit >= 0) {
        // Stored first, then passed to a track page that is already open, which would otherwise
        // keep the old unit.
        config.SetSpeedUnit(speedUnit);
        IMainFrame* main = MainWindow();
        // An unmade track page reads the unit from the settings when it is made.
        if (CDlgTrackHost* track = main ? main->FindTrackPlaybackPanel() : nullptr)
            track->SetSpeedUnit(speedUnit);
    }
    // A time list without a selection (its stored value is not in the table) keeps the stored value.
    const int autoClose = GetSelectedValue(1256);
    if (autoClose >= 0)
        config.SetVideoAutoClose(autoClose);
    const int previewClose = GetSelectedValue(1259);
    if (previewClose >= 0) {
        // Compared while the old time is still stored, so the clocks restart only on a real change
        // and before the new time applies.
        if (previewClose != config.GetVideoClose())
            RestartCloseClocks();
        config.SetVideoClose(previewClose);
    }
    const int voiceClose = GetSelectedValue(1262);
    if (voiceClose >= 0)
        config.SetVoiceClose(voiceClose);
    config.SetSoundOpen(IsDlgButtonChecked(1410) == BST_CHECKED ? 1 : 0);
    config.SetGoogleHostCheck(IsDlgButtonChecked(1072) == BST_CHECKED ? 1 : 0);

    // 6-7: language, map type and UI style take effect at the next start.
    const int language = static_cast<int>(::SendDlgItemMessageW(m_hWnd, 1039, CB_GETCURSEL, 0, 0));
    const int mapType = GetSelectedValue(1050);
    // Styles count from 1 and positions from 0: position 1 is style 2. No selection gives -1 + 1 =
    // 0, which the test below keeps from being stored.
    const int uiStyle = static_cast<int>(::SendDlgItemMessageW(m_hWnd, 1040, CB_GETCURSEL, 0, 0)) + 1;
    // One change is enough to write all three, each only if its list has a selection. They are
    // stored before the question, so declining the restart keeps them for the next start.
    if (mapType != m_nMapTypeAtOpen || language != m_nLanguageAtOpen || uiStyle != m_nUiStyleAtOpen) {
        if (language >= 0)
            CLangConfig::GetInstance().SetLanguageIndex(language);
        if (mapType >= 0)
            config.Map().SetMapType(mapType);
        if (uiStyle >= 1)
            config.SetUiStyle(uiStyle);
        // On OK the method ends here, without re-applying the view settings, since the main window
        // is about to close.
        if (Alert(LangText(39013), 1) == IDOK) {
            RequestRestart();
            EndDialog(IDOK);
            return true;
        }
    } else if (config.GetUiStyle() != m_nUiStyleAtOpen) {
        // A stored style the client cannot show is put right without a question: nothing visible changes.
        config.SetUiStyle(m_nUiStyleAtOpen);
    }

    // 8: the grid's panes, the single view's pane and the record page re-apply the stored settings.
    if (IMainFrame* main = MainWindow())
        main->GetViewCommands().ApplyViewSettings();
    // Also reached when the restart was declined: the settings are saved and the dialog still ends
    // with IDOK.
    EndDialog(IDOK);
    return true;
}
