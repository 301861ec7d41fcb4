/*
 * Edits one video channel at a time: its main stream, its sub stream and the time and title drawn
 * on the picture. Reads land in m_stream and m_osd, and FillChannel puts the selected channel's
 * records into the controls. On a save, ReadEntry gathers the controls and CollectEntry checks
 * them and writes them into those records. SaveParams then copies the two stream records into
 * m_setStreams, so it has to succeed before the stream set command takes that buffer. The OSD set
 * command takes the channel's record straight from m_osd. Places are stored as coordinates, and
 * the radios are worked out from them.
 */
#include "pageencodesetdlg.h"
#include <string.h>
#include <algorithm>
#include "configpagetable.h"
#include "pagehost.h"
#include "tunedeckres.h"

namespace {
const int kChannels = 4;
const uint32_t kCmdGetStreams = 0x1700;
const uint32_t kCmdSetStreams = 0x1800;
const uint32_t kCmdGetOsd = 0x1100;
const uint32_t kCmdSetOsd = 0x1200;
const int kNameLimit = 62;
const int kTitleLimit = 40;
const int kBitrateDigits = 4;
const int kIFrameDigits = 3;
const int kMinBitrate = 32, kMaxBitrate = 4000;
const int kMinIFrame = 1, kMaxIFrame = 149;
const int kFrameRates = 30;
// On CIF a title that shares its line with the time may be this long.
const size_t kSharedLineTitle = 22;
// Stored resolution codes, compared by size when the sub stream is checked against the main one.
// They skip 2, so they are not positions in the four-entry main list; ResolutionItem and
// ResolutionCode convert between the two.
const int kCif = 1, kHalfD1 = 3, kD1 = 4;
const int kGlyphWidth = 8;

// The index is the position number. It must run in the same order as kTitleRadios and as the
// coordinate arrays in TimePosition and TitlePosition.
const int kTimeRadios[CPageEncodeSetDlg::kPositions] = {IDC_OSD_TIME_TOP_LEFT, IDC_OSD_TIME_TOP_RIGHT,
                                                        IDC_OSD_TIME_BOTTOM_LEFT, IDC_OSD_TIME_BOTTOM_RIGHT,
                                                        IDC_OSD_TIME_CENTRE};
const int kTitleRadios[CPageEncodeSetDlg::kPositions] = {IDC_OSD_TITLE_TOP_LEFT, IDC_OSD_TITLE_TOP_RIGHT,
                                                         IDC_OSD_TITLE_BOTTOM_LEFT, IDC_OSD_TITLE_BOTTOM_RIGHT,
                                                         IDC_OSD_TITLE_CENTRE};

// The picture's width and the y of its bottom and middle lines for a resolution with places.
bool Frame(int resolution, int* width, int* bottom, int* middle)
{
    // Any other code, such as that of QCIF, has no places. Callers then get false and their
    // outputs stay untouched.
    if (resolution != kCif && resolution != kHalfD1 && resolution != kD1)
        return false;
    *width = resolution == kCif ? 352 : 704;
    *bottom = resolution == kD1 ? 558 : 270;
    *middle = resolution == kD1 ? 279 : 135;
    return true;
}

// A decimal number typed into an edit; -1 for an empty or non-numeric text.
int DecimalValue(const std::string& text)
{
    // Nine digits at most keep the sum within an int: 999999999 fits, while ten digits could
    // overflow.
    if (text.empty() || text.size() > 9)
        return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Counts the bytes of the stored field, not of the text typed, so saving and finding a place
// measure the same title.
int TitleLength(const char* title, size_t size) { return static_cast<int>(CConfigPage::FieldText(title, size).size()); }

// The two places that put the time and a CIF title on one line.
bool ShareALine(int time, int title)
{
    using P = CPageEncodeSetDlg;
    // The centre is in no pair, and a position of -1 matches none of them.
    return (time == P::kTopLeft && title == P::kTopRight) || (time == P::kTopRight && title == P::kTopLeft) ||
           (time == P::kBottomLeft && title == P::kBottomRight) || (title == P::kBottomLeft && time == P::kBottomRight);
}
}  // namespace

CPageEncodeSetDlg::CPageEncodeSetDlg() : CConfigPage(IDD_PAGE_ENCODE, kPageEncode)
{
    memset(&m_stream, 0, sizeof(m_stream));
    memset(&m_osd, 0, sizeof(m_osd));
    memset(m_setStreams, 0, sizeof(m_setStreams));
}

void* CPageEncodeSetDlg::GetBlock(uint32_t command)
{
    // With no channel selected the index falls back to 0, so the OSD record's address stays inside
    // the array.
    const int channel = std::max(SelectedChannel(), 0);
    switch (command) {
    case kCmdGetStreams:
        return &m_stream;
    case kCmdSetStreams:
        // Holds main then sub of the channel last saved, as filled by SaveParams; it is not
        // refreshed here.
        return m_setStreams;
    case kCmdGetOsd:
        return &m_osd;
    case kCmdSetOsd:
        return &m_osd.channels[channel];
    default:
        return nullptr;
    }
}

int CPageEncodeSetDlg::ReadChannel(uint32_t command) const
{
    // Without a channel there is nothing to ask for or to show.
    const int channel = SelectedChannel();
    if (channel < 0)
        return -1;
    // The stream read counts channels from 1, so the first channel asks with 1. Other commands ask
    // with 0.
    return command == kCmdGetStreams ? channel + 1 : 0;
}

BOOL CPageEncodeSetDlg::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    Translate();
    // These limits only bound the typing. Four digits still allow 9999, so CollectEntry checks the
    // ranges itself.
    const int limits[][2] = {{IDC_ENCODE_NAME, kNameLimit},
                             {IDC_ENCODE_MAIN_BITRATE, kBitrateDigits},
                             {IDC_ENCODE_SUB_BITRATE, kBitrateDigits},
                             {IDC_ENCODE_MAIN_IFRAME, kIFrameDigits},
                             {IDC_ENCODE_SUB_IFRAME, kIFrameDigits},
                             {IDC_OSD_TITLE, kTitleLimit}};
    for (const auto& limit : limits)
        ::SendDlgItemMessageW(m_hWnd, limit[0], EM_LIMITTEXT, static_cast<WPARAM>(limit[1]), 0);
    std::string rates[kFrameRates];
    // Entry 0 is one frame per second, so a stored rate is its entry plus one: 25 is entry 24.
    for (int i = 0; i < kFrameRates; ++i)
        rates[i] = std::to_string(i + 1);
    FillList(IDC_ENCODE_MAIN_RATE, rates, kFrameRates);
    FillList(IDC_ENCODE_SUB_RATE, rates, kFrameRates);
    const int modes[] = {IDS_ENCODE_VARIABLE, IDS_ENCODE_CONSTANT};
    FillTableList(IDC_ENCODE_MAIN_MODE, modes, 2);
    FillTableList(IDC_ENCODE_SUB_MODE, modes, 2);
    const int types[] = {IDS_ENCODE_H264};
    FillTableList(IDC_ENCODE_MAIN_TYPE, types, 1);
    FillTableList(IDC_ENCODE_SUB_TYPE, types, 1);
    const int resolutions[] = {IDS_ENCODE_QCIF, IDS_ENCODE_CIF, IDS_ENCODE_HALF_D1, IDS_ENCODE_D1};
    FillTableList(IDC_ENCODE_MAIN_RESOLUTION, resolutions, 4);
    // The sub stream is offered only the first two resolutions. Their positions, 0 and 1, are
    // stored directly as codes.
    FillTableList(IDC_ENCODE_SUB_RESOLUTION, resolutions, 2);
    return TRUE;
}

void CPageEncodeSetDlg::FillTableList(int id, const int* tableIds, int count)
{
    // The family's fixed texts, which the ANSI code page may lack.
    ::SendDlgItemMessageW(m_hWnd, id, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i) {
        const std::wstring item = TableTextW(tableIds[i]);
        ::SendDlgItemMessageW(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
}

void CPageEncodeSetDlg::OnFirstShow()
{
    // The block holds four, however many the device reports.
    FillNumberedList(IDC_ENCODE_CHANNEL, IDS_CHANNEL,
                     m_pHost ? std::min<int>(m_pHost->GetSysInfo().byVideoIn, kChannels) : 0);
}

int CPageEncodeSetDlg::SelectedChannel() const { return SelectedEntry(IDC_ENCODE_CHANNEL, kChannels); }

void CPageEncodeSetDlg::ShowParams() { FillChannel(); }

// Loads the controls from the blocks already held and asks the device for nothing. The frame rate
// is shown as the stored value less one; a stored 0 becomes -1, which clears the selection, and
// CollectEntry then leaves that field alone.
void CPageEncodeSetDlg::FillChannel()
{
    const int c = SelectedChannel();
    if (c < 0)
        return;
    DevStreamRecord& m = m_stream.main[c];
    const DevStreamRecord& s = m_stream.sub[c];
    const DevOsdRecord& o = m_osd.channels[c];
    ::SendDlgItemMessageW(m_hWnd, IDC_ENCODE_MAIN_TYPE, CB_SETCURSEL, 0, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_ENCODE_SUB_TYPE, CB_SETCURSEL, 0, 0);
    // The channel number goes into the main record as soon as the channel is shown; CollectEntry
    // sets it in the sub and OSD records.
    m.byChannel = static_cast<uint8_t>(c);

    // A value the lists lack selects nothing, and Collect keeps it as read.
    SetItemTextA(IDC_ENCODE_NAME, FieldText(m.szName, sizeof(m.szName)));
    ::SendDlgItemMessageW(m_hWnd, IDC_ENCODE_MAIN_RESOLUTION, CB_SETCURSEL, ResolutionItem(m.byResolution), 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_ENCODE_MAIN_MODE, CB_SETCURSEL, m.byBitrateMode, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_ENCODE_MAIN_RATE, CB_SETCURSEL, static_cast<WPARAM>(m.byFrameRate - 1), 0);
    SetItemTextA(IDC_ENCODE_MAIN_BITRATE, std::to_string(m.wBitrate));
    SetItemTextA(IDC_ENCODE_MAIN_IFRAME, std::to_string(m.wIFrame));
    ::SendDlgItemMessageW(m_hWnd, IDC_ENCODE_SUB_RESOLUTION, CB_SETCURSEL, s.byResolution, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_ENCODE_SUB_MODE, CB_SETCURSEL, s.byBitrateMode, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_ENCODE_SUB_RATE, CB_SETCURSEL, static_cast<WPARAM>(s.byFrameRate - 1), 0);
    SetItemTextA(IDC_ENCODE_SUB_BITRATE, std::to_string(s.wBitrate));
    SetItemTextA(IDC_ENCODE_SUB_IFRAME, std::to_string(s.wIFrame));

    // Both lookups use the main stream's resolution, since the coordinates of a place depend on
    // it. The title also needs its length, because its right and centre places move with it.
    const int timeAt = FindTimePosition(o.wTimeX, o.wTimeY, m.byResolution);
    const int titleAt = FindTitlePosition(o.wTitleX, o.wTitleY, m.byResolution,
                                          TitleLength(o.szTitle, sizeof(o.szTitle)));
    CheckPosition(kTimeRadios, timeAt);
    CheckPosition(kTitleRadios, titleAt);
    // Time and title never share a place.
    EnableAllBut(kTitleRadios, timeAt);
    EnableAllBut(kTimeRadios, titleAt);

    ::CheckDlgButton(m_hWnd, IDC_OSD_SHOW_TIME, o.byShowTime ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_OSD_SHOW_TITLE, o.byShowTitle ? BST_CHECKED : BST_UNCHECKED);
    SetItemTextA(IDC_OSD_TITLE, FieldText(o.szTitle, sizeof(o.szTitle)));
}

void CPageEncodeSetDlg::CheckPosition(const int* radios, int position)
{
    // Nothing matched: no radio is checked (another channel's check would be written into this one),
    // and the Set sends the stored place back unless the operator picks one.
    for (int i = 0; i < kPositions; ++i)
        ::CheckDlgButton(m_hWnd, radios[i], i == position ? BST_CHECKED : BST_UNCHECKED);
}

void CPageEncodeSetDlg::EnableAllBut(const int* radios, int position)
{
    // With no position known, the top left radio is the one switched off.
    const int off = position >= 0 && position < kPositions ? position : kTopLeft;
    for (int i = 0; i < kPositions; ++i)
        ::EnableWindow(::GetDlgItem(m_hWnd, radios[i]), i != off);
}

// The result is -1 when no radio is checked, which CollectEntry takes as keeping the stored place.
int CPageEncodeSetDlg::CheckedPosition(const int* radios) const
{
    for (int i = 0; i < kPositions; ++i) {
        if (::IsDlgButtonChecked(m_hWnd, radios[i]) == BST_CHECKED)
            return i;
    }
    return -1;
}

// Turns a place into coordinates, or returns false with x and y unchanged. Unlike the title, the
// time has a fixed right edge: on CIF the top right is (190, 1) and the centre (95, 135), on D1
// the centre is (270, 279).
bool CPageEncodeSetDlg::TimePosition(int position, int resolution, int* x, int* y)
{
    int width = 0, bottom = 0, middle = 0;
    if (position < 0 || position >= kPositions || !Frame(resolution, &width, &bottom, &middle))
        return false;
    const int right = resolution == kCif ? 190 : 540;
    const int xs[kPositions] = {1, right, 1, right, right / 2};
    const int ys[kPositions] = {1, 1, bottom, bottom, middle};
    *x = xs[position];
    *y = ys[position];
    return true;
}

// Places the title by its length at eight pixels a character. On D1 a title of 10 leaves 704 - 80
// = 624, so its right places start at x 624 and its centre at 312.
bool CPageEncodeSetDlg::TitlePosition(int position, int resolution, int titleLength, int* x, int* y)
{
    int width = 0, bottom = 0, middle = 0;
    if (position < 0 || position >= kPositions || !Frame(resolution, &width, &bottom, &middle))
        return false;
    // A title wider than the picture starts at its left edge rather than left of it.
    const int room = width - kGlyphWidth * titleLength;
    // On CIF a title of 44 leaves 0, which becomes 1, the same x as the left places.
    const int right = std::max(room, 1);
    const int centre = std::max(room / 2, 1);
    const int xs[kPositions] = {1, right, 1, right, centre};
    const int ys[kPositions] = {1, 1, bottom, bottom, middle};
    *x = xs[position];
    *y = ys[position];
    return true;
}

// Runs TimePosition for each place and compares exactly, so coordinates even one pixel off give
// -1. Changing a coordinate there means places saved earlier are no longer recognised.
int CPageEncodeSetDlg::FindTimePosition(int x, int y, int resolution)
{
    for (int p = 0; p < kPositions; ++p) {
        int px = 0, py = 0;
        if (TimePosition(p, resolution, &px, &py) && px == x && py == y)
            return p;
    }
    return -1;
}

// The first match wins. Where a long title makes left and right coincide, a title saved at the top
// right is found as top left.
int CPageEncodeSetDlg::FindTitlePosition(int x, int y, int resolution, int titleLength)
{
    for (int p = 0; p < kPositions; ++p) {
        int px = 0, py = 0;
        if (TitlePosition(p, resolution, titleLength, &px, &py) && px == x && py == y)
            return p;
    }
    return -1;
}

// Checks the entry and writes it into the channel's records, using no windows. It returns 1 when
// everything is stored and 0 on a refusal, which stops midway: fields handled before it are
// already in the records, later ones are untouched. The main resolution has to come first, because
// the sub stream's check and both places depend on it. A selection of -1 keeps the stored value.
int CPageEncodeSetDlg::CollectEntry(int channel, const Entry& entry, DevStreamBlock& stream, DevOsdBlock& osd,
                                    Refusal* refusal)
{
    if (channel < 0 || channel >= kChannels)
        return 0;
    DevStreamRecord& m = stream.main[channel];
    DevStreamRecord& s = stream.sub[channel];
    DevOsdRecord& o = osd.channels[channel];
    // Lets each check refuse in one statement. The caller may pass no refusal, in which case only
    // the 0 is returned.
    auto refuse = [refusal](int key, bool fixed, int control, const char* reset) {
        if (refusal)
            *refusal = {key, fixed, control, reset};
        return 0;
    };
    const uint8_t c = static_cast<uint8_t>(channel);

    m.byChannel = c;
    if (entry.nMainResolution >= 0)
        m.byResolution = static_cast<uint8_t>(ResolutionCode(entry.nMainResolution));
    if (entry.nMainMode >= 0)
        m.byBitrateMode = static_cast<uint8_t>(entry.nMainMode);
    if (entry.nMainRate >= 0)
        m.byFrameRate = static_cast<uint8_t>(entry.nMainRate + 1);
    int value = DecimalValue(entry.mainBitrate);
    // Empty or non-numeric text arrives as -1 and fails the same test as a number that is too
    // small. Both limits are allowed, and 4000 fits the 16-bit field.
    if (value < kMinBitrate || value > kMaxBitrate)
        return refuse(IDS_ENCODE_BITRATE_RANGE, false, IDC_ENCODE_MAIN_BITRATE, "1024");
    m.wBitrate = static_cast<uint16_t>(value);
    value = DecimalValue(entry.mainIFrame);
    if (value < kMinIFrame || value > kMaxIFrame)
        return refuse(IDS_ENCODE_IFRAME_RANGE, false, IDC_ENCODE_MAIN_IFRAME, "25");
    m.wIFrame = static_cast<uint16_t>(value);

    s.byChannel = c;
    // A sub resolution missing from the list is still checked, with its stored value.
    const int subResolution = entry.nSubResolution >= 0 ? entry.nSubResolution : s.byResolution;
    // Equal is allowed: CIF under CIF passes as 1 against 1, while 1 against a main code of 0 is
    // refused.
    if (subResolution > m.byResolution)
        return refuse(IDS_ENCODE_SUB_ABOVE_MAIN, false, 0, nullptr);
    s.byResolution = static_cast<uint8_t>(subResolution);
    if (entry.nSubMode >= 0)
        s.byBitrateMode = static_cast<uint8_t>(entry.nSubMode);
    if (entry.nSubRate >= 0)
        s.byFrameRate = static_cast<uint8_t>(entry.nSubRate + 1);
    value = DecimalValue(entry.subBitrate);
    if (value < kMinBitrate || value > kMaxBitrate)
        return refuse(IDS_ENCODE_BITRATE_RANGE, false, IDC_ENCODE_SUB_BITRATE, "512");
    s.wBitrate = static_cast<uint16_t>(value);
    value = DecimalValue(entry.subIFrame);
    if (value < kMinIFrame || value > kMaxIFrame)
        return refuse(IDS_ENCODE_IFRAME_RANGE, false, IDC_ENCODE_SUB_IFRAME, "50");
    s.wIFrame = static_cast<uint16_t>(value);

    PutFieldText(m.szName, sizeof(m.szName), entry.name.c_str());

    // No place chosen (the stored one matches no radio): the stored place stays as it is.
    int timeX = o.wTimeX, timeY = o.wTimeY;
    // A place was chosen but the resolution has none, so the time goes to 0, 0.
    if (entry.nTimePosition >= 0 && !TimePosition(entry.nTimePosition, m.byResolution, &timeX, &timeY))
        timeX = timeY = 0;
    o.wTimeX = static_cast<uint16_t>(timeX);
    o.wTimeY = static_cast<uint16_t>(timeY);
    o.byChannel = c;
    o.byShowTime = entry.bShowTime ? 1 : 0;
    o.byShowTitle = entry.bShowTitle ? 1 : 0;

    // With the time at the top left and the title at the top right of a CIF picture, 22 characters
    // pass and 23 are refused. Larger pictures have no such limit.
    if (m.byResolution == kCif && ShareALine(entry.nTimePosition, entry.nTitlePosition) &&
        entry.title.size() > kSharedLineTitle)
        return refuse(IDS_ENCODE_TITLE_TOO_LONG, true, 0, nullptr);
    // The title is stored before its place is worked out, because the length is taken from the
    // field. FindTitlePosition is given that same length later and so finds the same radio.
    PutFieldText(o.szTitle, sizeof(o.szTitle), entry.title.c_str());
    // Without a place of its own the title goes where the time is; none chosen keeps the stored one.
    int titleX = o.wTitleX, titleY = o.wTitleY;
    if (entry.nTitlePosition >= 0 &&
        !TitlePosition(entry.nTitlePosition, m.byResolution, TitleLength(o.szTitle, sizeof(o.szTitle)), &titleX,
                       &titleY)) {
        titleX = timeX;
        titleY = timeY;
    }
    o.wTitleX = static_cast<uint16_t>(titleX);
    o.wTitleY = static_cast<uint16_t>(titleY);
    return 1;
}

CPageEncodeSetDlg::Entry CPageEncodeSetDlg::ReadEntry() const
{
    // A list without a selection yields CB_ERR, which is -1, the value CollectEntry reads as
    // unchanged.
    auto selection = [this](int id) { return static_cast<int>(::SendDlgItemMessageW(m_hWnd, id, CB_GETCURSEL, 0, 0)); };
    Entry entry;
    entry.nMainResolution = selection(IDC_ENCODE_MAIN_RESOLUTION);
    entry.nMainMode = selection(IDC_ENCODE_MAIN_MODE);
    entry.nMainRate = selection(IDC_ENCODE_MAIN_RATE);
    entry.nSubResolution = selection(IDC_ENCODE_SUB_RESOLUTION);
    entry.nSubMode = selection(IDC_ENCODE_SUB_MODE);
    entry.nSubRate = selection(IDC_ENCODE_SUB_RATE);
    entry.mainBitrate = GetItemTextA(IDC_ENCODE_MAIN_BITRATE);
    entry.mainIFrame = GetItemTextA(IDC_ENCODE_MAIN_IFRAME);
    entry.subBitrate = GetItemTextA(IDC_ENCODE_SUB_BITRATE);
    entry.subIFrame = GetItemTextA(IDC_ENCODE_SUB_IFRAME);
    entry.name = GetItemTextA(IDC_ENCODE_NAME);
    entry.title = GetItemTextA(IDC_OSD_TITLE);
    entry.bShowTime = ::IsDlgButtonChecked(m_hWnd, IDC_OSD_SHOW_TIME) == BST_CHECKED;
    entry.bShowTitle = ::IsDlgButtonChecked(m_hWnd, IDC_OSD_SHOW_TITLE) == BST_CHECKED;
    entry.nTimePosition = CheckedPosition(kTimeRadios);
    entry.nTitlePosition = CheckedPosition(kTitleRadios);
    return entry;
}

int CPageEncodeSetDlg::Collect()
{
    const int c = SelectedChannel();
    if (c < 0)
        return 0;
    ::SendDlgItemMessageW(m_hWnd, IDC_ENCODE_MAIN_TYPE, CB_SETCURSEL, 0, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_ENCODE_SUB_TYPE, CB_SETCURSEL, 0, 0);
    // Zeroed so that a refusal left unfilled names no control to reset.
    Refusal refusal = {};
    if (CollectEntry(c, ReadEntry(), m_stream, m_osd, &refusal))
        return 1;
    ShowRefusal(refusal);
    return 0;
}

void CPageEncodeSetDlg::ShowRefusal(const Refusal& refusal)
{
    // Refusals that concern no single edit, such as a sub stream above the main one, carry control
    // 0 and reset nothing. Otherwise the default is put in before the message is shown.
    if (refusal.nResetControl && refusal.pszReset)
        SetItemTextA(refusal.nResetControl, refusal.pszReset);
    if (refusal.bFixedText)
        ShowTablePrompt(refusal.nMessageKey);
    else
        ShowPrompt(refusal.nMessageKey);
}

// Without a channel, or after a refusal, this returns false and m_setStreams keeps its previous
// contents, so values from a refused entry do not reach it.
bool CPageEncodeSetDlg::SaveParams()
{
    const int c = SelectedChannel();
    if (c < 0 || !Collect())
        return false;
    // The order is fixed: main first, sub second.
    m_setStreams[0] = m_stream.main[c];
    m_setStreams[1] = m_stream.sub[c];
    return true;
}

BOOL CPageEncodeSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        for (int p = 0; p < kPositions; ++p) {
            if (id == kTitleRadios[p]) {
                // Taking a place for the title disables it for the time and enables the time's
                // other four, including the one the title has just left. The time radios below do
                // the reverse.
                EnableAllBut(kTimeRadios, p);
                return TRUE;
            }
            if (id == kTimeRadios[p]) {
                EnableAllBut(kTitleRadios, p);
                return TRUE;
            }
        }
    }
    if (id == IDC_ENCODE_CHANNEL && HIWORD(wParam) == CBN_SELCHANGE) {
        // Refills from the blocks, so edits not yet collected for the channel left are dropped.
        FillChannel();
        return TRUE;
    }
    return CConfigPage::OnCommand(wParam, lParam);
}
