/*
 * Runs the modal editor for a marker, an area or a route drawn on the map and sends the result to
 * the server. SetMode must come before Init, which puts the drawn points into the record of that
 * mode; OnInitDialog shows them, and OnOK adds the operator's choices and sends the record. The
 * fields stay disabled until the answer, which callbacks post to the window and OnAppMessage takes
 * up: success keeps the new id and ends with IDOK, refusal opens the fields again. The two
 * functions at the end wrap this sequence and hand the record back on IDOK.
 */
#include "map/dlgmarkereditor.h"
#include <cstring>
#include <cwchar>
#include <string>
#include "devices/devtext.h"
#include "core/dlgtexts.h"
#include "fieldcheck.h"
#include "core/langtext.h"
#include "linkdesk.h"
#include "map/mappanelsres.h"
#include "map/mapservices.h"
#include "map/markereditorrecord.h"
#include "messageboxdlg.h"
#include "core/resulttext.h"
#include "uiformat.h"

namespace {
const int kTextNameMissing = 69407;
const int kTextRouteTitle = 69414;
const int kTextRouteFailed = 69415;
const int kTextAreaTitle2 = 69410;
const int kTextAreaTitle3 = 69411;
const int kTextSending = 10032;
const int kTextDone = 10030;
const int kTypeCount = 10;
// A zero-based list index, not a type number: the list is filled from type 1, so index 6 is the
// seventh one added, type 7.
const int kDefaultType = 6;
const int kNameLimit = 32;
const int kDescriptionLimit = 64;

// Static captions and their texts.
const DlgText kCaptions[] = {
    {IDC_MKED_POSITION_BOX, 69402},       {IDC_MKED_START_LABEL, 69412},       {IDC_MKED_END_LABEL, 69413},
    {IDC_MKED_NAME_LABEL, 69405},         {IDC_MKED_TYPE_LABEL, 69408},        {IDC_MKED_SHARED, 69409},
    {IDC_MKED_EXTINGUISHER_LABEL, 69505}, {IDC_MKED_DESCRIPTION_LABEL, 69406}, {IDC_MKED_COLOUR_LABEL, 33103},
};

void CALLBACK OnMarkerAnswerCallback(_tagMCAnswer* answer, void* user)
{
    if (!PostMessageW(static_cast<HWND>(user), CDlgMarkerEditor::kMarkerAnswerMessage,
                      reinterpret_cast<WPARAM>(answer), 0))
        LINKDESK_MCReleaseMsg(answer);
}

// "RRGGBB" as a colour; false for any other text.
bool ParseColour(const CString& text, COLORREF& colour)
{
    if (text.GetLength() != 6)
        return false;
    wchar_t* end = nullptr;
    const unsigned long value = std::wcstoul(text.GetString(), &end, 16);
    // Parsing stops at the first character that is not a hex digit, so "12G456" is refused, and
    // the caller's colour keeps its value.
    if (!end || *end != 0)
        return false;
    // "FF8000" gives red 255, green 128 and blue 0. RGB() puts red in the lowest byte, so the
    // parsed value cannot be used as a COLORREF directly.
    colour = RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    return true;
}

void CopyToField(char* field, size_t width, const std::string& text)
{
    std::memset(field, 0, width);
    // At most width - 1 bytes, so the last byte stays zero as terminator; a longer text is cut.
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}
}  // namespace

CDlgMarkerEditor::CDlgMarkerEditor(CWnd* pParent)
    : CSkinDialog(IDD, pParent), m_nMode(kModeMarker), m_record{}, m_route(new MapRouteRecord()),
      m_nExtinguishers(0), m_crPicked(RGB(255, 0, 0)), m_hMarkerCommand(nullptr), m_hRouteCommand(nullptr)
{
    std::memset(m_route.get(), 0, sizeof(MapRouteRecord));
}

CDlgMarkerEditor::~CDlgMarkerEditor()
{
    if (m_hWnd)
        DestroyWindow();
    // DestroyWindow already releases them through OnDestroy; this call covers a window that went
    // earlier, and nulled handles make a second call do nothing.
    ReleaseCommands();
}

void CDlgMarkerEditor::Init(int shapeKind, const CString& longitudes, const CString& latitudes, const CString& colour)
{
    // A colour that does not parse leaves the constructor's red in place.
    ParseColour(colour, m_crPicked);
    std::string lons = ToAnsiText(longitudes);
    std::string lats = ToAnsiText(latitudes);
    if (m_nMode == kModeRoute) {
        MapRouteRecord& route = *m_route;
        route.head.nShapeKind = shapeKind;
        PutAnsiField(route.head.szColor, sizeof(route.head.szColor), colour, kMarkerColourChars);
        // Both lists end after the same whole point: a cut number or unequal lists make a wrong route.
        CutToSamePoint(lons, lats, kRouteListChars);
        CopyToField(route.szLongitudes, sizeof(route.szLongitudes), lons);
        CopyToField(route.szLatitudes, sizeof(route.szLatitudes), lats);
        return;
    }
    m_record.nShapeKind = shapeKind;
    PutAnsiField(m_record.szColor, sizeof(m_record.szColor), colour, kMarkerColourChars);
    CutToSamePoint(lons, lats, kMarkerListChars);
    CopyToField(m_record.szLongitude, sizeof(m_record.szLongitude), lons);
    CopyToField(m_record.szLatitude, sizeof(m_record.szLatitude), lats);
}

CString CDlgMarkerEditor::ShapeTitle() const
{
    if (m_nMode == kModeRoute)
        return LangText(kTextRouteTitle);
    return LangText(m_record.nShapeKind == MAP_SHAPE_AREA_B ? kTextAreaTitle3 : kTextAreaTitle2);
}

BOOL CDlgMarkerEditor::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    ApplyDlgTexts(m_hWnd, kCaptions);
    SetTitle(ShapeTitle());
    if (m_btnOK.SubclassDlgItem(IDOK, this)) {
        m_btnOK.SetImages(nullptr, nullptr);
        m_btnOK.SetCaption(LangText(10001));
    }
    if (m_btnCancel.SubclassDlgItem(IDCANCEL, this)) {
        m_btnCancel.SetImages(nullptr, nullptr);
        m_btnCancel.SetCaption(LangText(10003));
    }
    HWND types = ::GetDlgItem(m_hWnd, IDC_MKED_TYPE);
    for (int type = 1; type <= kTypeCount; ++type)
        ::SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetMarkerTypeText(type).GetString()));
    ::SendMessageW(types, CB_SETCURSEL, kDefaultType, 0);
    ::CheckDlgButton(m_hWnd, IDC_MKED_SHARED, BST_CHECKED);
    ::SendDlgItemMessageW(m_hWnd, IDC_MKED_NAME, EM_LIMITTEXT, kNameLimit, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_MKED_DESCRIPTION, EM_LIMITTEXT, kDescriptionLimit, 0);
    if (m_btnColour.SubclassDlgItem(IDC_MKED_COLOUR, this)) {
        m_btnColour.SetColor(m_crPicked);
    }
    for (int hidden : {IDC_MKED_EXTINGUISHERS, IDC_MKED_EXTINGUISHER_LABEL, IDC_MKED_PICTURE, IDC_MKED_PICTURE_CLEAR,
                       IDC_MKED_PICTURE_LABEL})
        if (HWND control = ::GetDlgItem(m_hWnd, hidden))
            ::ShowWindow(control, SW_HIDE);
    // The operator sees just the first and last point of the shape, decoded from the stored,
    // possibly cut lists, so the end shown is the end that will be sent.
    CString first, last;
    if (m_nMode == kModeRoute)
        GetEndPairs(DecodeAnsiText(m_route->szLongitudes, sizeof(m_route->szLongitudes)),
                    DecodeAnsiText(m_route->szLatitudes, sizeof(m_route->szLatitudes)), first, last);
    else
        GetEndPairs(DecodeAnsiText(m_record.szLongitude, sizeof(m_record.szLongitude)),
                    DecodeAnsiText(m_record.szLatitude, sizeof(m_record.szLatitude)), first, last);
    SetDlgItemText(IDC_MKED_START, first);
    SetDlgItemText(IDC_MKED_END, last);
    // The operator starts with the name.
    if (HWND name = ::GetDlgItem(m_hWnd, IDC_MKED_NAME))
        ::SetFocus(name);
    // FALSE tells the dialog manager that the focus is set already; TRUE would move it to its
    // default control.
    return FALSE;
}

BOOL CDlgMarkerEditor::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_MKED_COLOUR && HIWORD(wParam) == BN_CLICKED) {
        m_crPicked = m_btnColour.GetColor();
        m_btnColour.Invalidate();
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

void CDlgMarkerEditor::SetTitle(const CString& title)
{
    SetWindowText(title);
    // The skinned title bar paints the window's text.
    if (CSkinTitleBar* bar = GetTitleBar())
        if (bar->GetSafeHwnd())
            bar->Invalidate();
}

void CDlgMarkerEditor::EnableFields(BOOL enable)
{
    // IDCANCEL is left out, so that Cancel keeps reaching OnCancel while a command is out.
    for (int id : {IDC_MKED_NAME, IDC_MKED_TYPE, IDC_MKED_SHARED, IDC_MKED_DESCRIPTION, IDOK})
        if (HWND control = ::GetDlgItem(m_hWnd, id))
            ::EnableWindow(control, enable);
}

void CDlgMarkerEditor::OnOK()
{
    // Keeps a second OK from sending the object twice while the first answer is awaited.
    if (IsSending())
        return;
    MarkerEditorChoice choice;
    choice.name = GetDlgItemTrimmedText(this, IDC_MKED_NAME);
    if (choice.name.IsEmpty()) {
        TellUser(LangText(kTextNameMissing));
        SelectAndFocusField(this, IDC_MKED_NAME);
        return;
    }
    choice.description = GetDlgItemTrimmedText(this, IDC_MKED_DESCRIPTION);
    choice.colour = m_btnColour.GetSafeHwnd() ? m_btnColour.GetColorText() : CString(L"FF0000");
    const LRESULT type = ::SendDlgItemMessageW(m_hWnd, IDC_MKED_TYPE, CB_GETCURSEL, 0, 0);
    choice.typeIndex = type == CB_ERR ? kDefaultType : static_cast<int>(type);
    choice.shared = ::IsDlgButtonChecked(m_hWnd, IDC_MKED_SHARED) == BST_CHECKED;
    choice.extinguishers = m_nExtinguishers;
    choice.mapType = CMapServices::Get().GetMapType();
    ApplyMarkerChoice(m_record, choice);
    if (m_nMode == kModeMarker)
        SetTitle(ShapeTitle() + L" - " + LangText(kTextSending));
    EnableFields(FALSE);
    void* command = nullptr;
    int sent;
    if (m_nMode == kModeRoute) {
        // The record filled above becomes the route's head, replacing what Init put there, so the
        // shape kind must be set again afterwards.
        m_route->head = m_record;
        m_route->head.nShapeKind = MAP_SHAPE_ROUTE;
        sent = LINKDESK_CMDAddMapLine(m_route.get(), m_hWnd, &CDlgMarkerEditor::OnRouteCallback, &command);
        if (sent == 0)
            m_hRouteCommand = command;
    } else {
        sent = LINKDESK_MCAddMapMarker(&m_record, m_hWnd, &OnMarkerAnswerCallback, &command);
        if (sent == 0)
            m_hMarkerCommand = command;
    }
    // A call that returns 0 but gives no handle counts as failed too: without a handle the answer
    // would be discarded and the fields would stay disabled.
    if (sent != 0 || !command) {
        // Nothing went out: the operator may try again.
        TellUser(FormatResultMessage(sent));
        SetTitle(ShapeTitle());
        EnableFields(TRUE);
    }
}

// A route is answered in steps: the data call brings the new id, then an end call reports success
// or failure. These are just posted to the dialog's window, and OnAppMessage does the work there.
void CALLBACK CDlgMarkerEditor::OnRouteCallback(int kind, intptr_t value, void* user)
{
    HWND dialog = static_cast<HWND>(user);
    switch (kind) {
    case LINKDESK_DOWN_DATA:
        ::PostMessageW(dialog, kRouteIdMessage, static_cast<WPARAM>(value), 0);
        break;
    case LINKDESK_DOWN_END_FAILED:
        ::PostMessageW(dialog, kRouteFailedMessage, static_cast<WPARAM>(value), 0);
        break;
    case LINKDESK_DOWN_END_OK:
        ::PostMessageW(dialog, kRouteDoneMessage, 0, 0);
        break;
    default:
        break;
    }
}

void CDlgMarkerEditor::OnMarkerAnswer(_tagMCAnswer* answer)
{
    if (!answer)
        return;
    if (m_hMarkerCommand) {
        if (answer->nResult != 0) {
            // Copied before the answer is released, since the message is built afterwards.
            const int result = answer->nResult;
            ReleaseCommands();
            LINKDESK_MCReleaseMsg(answer);
            Refused(FormatResultMessage(result));
            return;
        }
        m_record.nId = static_cast<int32_t>(answer->nValue2);
        // A picture left under the new id belongs to a deleted marker, not to this one.
        const CString picture = GetMarkerPicturePath(m_record.nId);
        if (GetFileAttributesW(picture) != INVALID_FILE_ATTRIBUTES)
            DeleteFileW(picture);
        ReleaseCommands();
        LINKDESK_MCReleaseMsg(answer);
        TellUser(LangText(kTextDone));
        // Ends with IDOK even when Cancel was pressed meanwhile, because the marker now exists on
        // the server.
        EndDialog(IDOK);
        return;
    }
    // No command is open, so nobody waits for this answer; it still has to be released.
    LINKDESK_MCReleaseMsg(answer);
}

BOOL CDlgMarkerEditor::OnAppMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case kMarkerAnswerMessage:
        OnMarkerAnswer(reinterpret_cast<_tagMCAnswer*>(wParam));
        break;
    case kRouteIdMessage:
        // A message may still be in the queue after the command was released; without an open
        // handle it is ignored, here and in the two cases below.
        if (m_hRouteCommand) {
            m_route->head.nId = static_cast<int32_t>(wParam);
            // Both records get the id, so the caller's copy carries it whichever of the two is
            // read.
            m_record.nId = m_route->head.nId;
        }
        break;
    case kRouteFailedMessage:
        if (m_hRouteCommand) {
            ReleaseCommands();
            Refused(LangText(kTextRouteFailed));
        }
        break;
    case kRouteDoneMessage:
        if (m_hRouteCommand) {
            // The handle is cleared before the message box opens, whose message loop could deliver
            // further messages for this command.
            ReleaseCommands();
            TellUser(LangText(kTextDone));
            EndDialog(IDOK);
        }
        break;
    default:
        return CSkinDialog::OnAppMessage(message, wParam, lParam, pResult);
    }
    *pResult = 0;
    return TRUE;
}

void CDlgMarkerEditor::ReleaseCommands()
{
    if (m_hMarkerCommand) {
        // The two kinds of handle have separate release functions. Nulling after the release lets
        // this method run repeatedly and tells the message handlers that nothing is awaited.
        LINKDESK_MCReleaseHandle(m_hMarkerCommand);
        m_hMarkerCommand = nullptr;
    }
    if (m_hRouteCommand) {
        LINKDESK_CMDReleaseHandle(m_hRouteCommand);
        m_hRouteCommand = nullptr;
    }
}

// The server refused: the operator may try again, or the editor closes when Cancel came meanwhile.
void CDlgMarkerEditor::Refused(const CString& text)
{
    TellUser(text);
    // Cancel was held back while waiting and is carried out now that the server has refused.
    if (m_bCloseWhenAnswered) {
        EndDialog(IDCANCEL);
        return;
    }
    SetTitle(ShapeTitle());
    EnableFields(TRUE);
}

void CDlgMarkerEditor::OnCancel()
{
    // The object may be stored already: dropping the answer would lose it from every list and map.
    if (IsSending()) {
        // The request is just noted: Refused closes the dialog later, while a success closes it
        // with IDOK.
        m_bCloseWhenAnswered = true;
        return;
    }
    ReleaseCommands();
    CSkinDialog::OnCancel();
}

void CDlgMarkerEditor::OnDestroy()
{
    ReleaseCommands();
    CSkinDialog::OnDestroy();
}

void CDlgMarkerEditor::TellUser(const CString& text) { ShowMessageText(text, 0); }

bool RunMarkerEditorDialog(CWnd* parent, int kind, const CString& longitudes, const CString& latitudes,
                           const CString& colour, MapMarkerRecord& marker)
{
    CDlgMarkerEditor editor(parent);
    editor.SetMode(CDlgMarkerEditor::kModeMarker);
    editor.Init(kind, longitudes, latitudes, colour);
    // The marker is written on IDOK alone, and then includes the id from the server.
    if (editor.DoModal() != IDOK)
        return false;
    marker = editor.GetRecord();
    return true;
}

bool RunRouteEditorDialog(CWnd* parent, const CString& longitudes, const CString& latitudes, MapRouteRecord& route)
{
    CDlgMarkerEditor editor(parent);
    // Before Init, which chooses the record and the length limit by the mode.
    editor.SetMode(CDlgMarkerEditor::kModeRoute);
    editor.Init(MAP_SHAPE_ROUTE, longitudes, latitudes, L"FF0000");
    if (editor.DoModal() != IDOK)
        return false;
    // Copied out because the editor, and with it the route record, is gone when this function
    // returns.
    std::memcpy(&route, &editor.GetRoute(), sizeof(MapRouteRecord));
    return true;
}
