/*
 * Edits a table of service ports of which only one channel's and one session's row is visible at a
 * time. m_block holds the whole table; the two lists choose the row that the show methods copy
 * into the edits. SaveParams reads the eleven edits as numbers and passes them to CheckPorts,
 * which merges them into a copy of the table and stores that copy only if it has no clash. The
 * lists must be filled before ports are shown, because without a selection the channel and session
 * edits are skipped.
 */
#include "pageportbind.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <vector>
#include "configpagetable.h"
#include "pagehost.h"
#include "tunedeckres.h"

namespace {

// The order is a contract with CheckPorts, which takes values by position: 0 to 3 device-wide, 4
// to 6 for the channel, 7 to 10 for the session.
const int kEditIds[CPagePortBind::kPortEdits] = {
    IDC_PORT_REGISTER, IDC_PORT_UPGRADE, IDC_PORT_TALK,     IDC_PORT_LISTEN,   IDC_PORT_MAIN,    IDC_PORT_SUB,
    IDC_PORT_AUDIO,    IDC_PORT_SEARCH,  IDC_PORT_PLAYBACK, IDC_PORT_DOWNLOAD, IDC_PORT_SNAPSHOT};
// Where the edits' values start: the device-wide four, the channel's three, the session's four.
const int kFirstChannelEdit = 4;
const int kFirstSessionEdit = 7;
const int kPortLimit = 5;

// Finds a channel's port by row, in the order of the edits from kFirstChannelEdit on, so edit 5 is
// row 1, the sub stream. The caller must keep which within 0 to 2 and channel within the array.
uint16_t* ChannelPort(DevPortBindBlock& block, int which, int channel)
{
    uint16_t* rows[3] = {block.wMainStream, block.wSubStream, block.wAudio};
    return &rows[which][channel];
}

// Same scheme for sessions with four rows: edit 9 is row 2, the download port.
uint16_t* SessionPort(DevPortBindBlock& block, int which, int session)
{
    uint16_t* rows[4] = {block.wSearch, block.wPlayback, block.wDownload, block.wSnapshot};
    return &rows[which][session];
}

}  // namespace

CPagePortBind::CPagePortBind() : CConfigPage(IDD_PAGE_PORT_BIND, kPagePortBind), m_bListsFilled(false)
{
    memset(&m_block, 0, sizeof(m_block));
}

void* CPagePortBind::GetBlock(uint32_t command) { return command == 0x6800 || command == 0x6700 ? &m_block : nullptr; }

BOOL CPagePortBind::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    Translate();
    memset(&m_block, 0, sizeof(m_block));
    // Five characters still admit 99999, so the range check in CheckPorts is needed as well.
    for (int id : kEditIds)
        ::SendDlgItemMessageW(m_hWnd, id, EM_LIMITTEXT, kPortLimit, 0);
    return TRUE;
}

void CPagePortBind::OnShowWindow(BOOL show, UINT status)
{
    // Runs ahead of the base handler, since showing the ports needs a selected channel and
    // session. The flag keeps later shows from rebuilding the lists and losing the selection.
    if (show && !m_bListsFilled) {
        FillLists();
        m_bListsFilled = true;
    }
    // The first show reads the block and shows it; every later one shows it again.
    CConfigPage::OnShowWindow(show, status);
    if (show)
        ShowParams();
}

void CPagePortBind::FillLists()
{
    ::SendDlgItemMessageW(m_hWnd, IDC_PORT_CHANNEL, CB_RESETCONTENT, 0, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_PORT_SESSION, CB_RESETCONTENT, 0, 0);
    // The device's video input count bounds both lists, each capped by its own array size. Without
    // a host the count is 0 and both stay empty.
    const int inputs = m_pHost ? m_pHost->GetSysInfo().byVideoIn : 0;
    const std::string word = GetLangText(IDS_CHANNEL);
    const std::wstring sessionFormat = TableTextW(IDS_SESSION_FORMAT);
    for (int n = 1; n <= std::min(inputs, static_cast<int>(kPortBindChannels)); ++n) {
        const std::string item = word + " " + std::to_string(n);
        ::SendDlgItemMessageA(m_hWnd, IDC_PORT_CHANNEL, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    for (int n = 1; n <= std::min(inputs, static_cast<int>(kPortBindSessions)); ++n) {
        wchar_t item[64] = {};
        // At most 63 characters are written into 64 zeroed ones, so a long translated format is
        // cut but still terminated.
        _snwprintf(item, 63, sessionFormat.c_str(), n);
        ::SendDlgItemMessageW(m_hWnd, IDC_PORT_SESSION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    ::SendDlgItemMessageW(m_hWnd, IDC_PORT_CHANNEL, CB_SETCURSEL, 0, 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_PORT_SESSION, CB_SETCURSEL, 0, 0);
}

// Gives -1 when nothing is selected, which the callers and CheckPorts treat as no row.
int CPagePortBind::Selected(int listId) const
{
    return static_cast<int>(::SendDlgItemMessageW(m_hWnd, listId, CB_GETCURSEL, 0, 0));
}

void CPagePortBind::ShowParams()
{
    ::SetDlgItemInt(m_hWnd, IDC_PORT_REGISTER, m_block.wRegister, FALSE);
    ::SetDlgItemInt(m_hWnd, IDC_PORT_UPGRADE, m_block.wUpgrade, FALSE);
    ::SetDlgItemInt(m_hWnd, IDC_PORT_TALK, m_block.wTalk, FALSE);
    ::SetDlgItemInt(m_hWnd, IDC_PORT_LISTEN, m_block.wListen, FALSE);
    ShowChannelPorts();
    ShowSessionPorts();
}

void CPagePortBind::ShowChannelPorts()
{
    const int channel = Selected(IDC_PORT_CHANNEL);
    if (channel < 0 || channel >= kPortBindChannels)
        return;
    for (int i = 0; i < 3; ++i)
        ::SetDlgItemInt(m_hWnd, kEditIds[kFirstChannelEdit + i], *ChannelPort(m_block, i, channel), FALSE);
}

void CPagePortBind::ShowSessionPorts()
{
    const int session = Selected(IDC_PORT_SESSION);
    if (session < 0 || session >= kPortBindSessions)
        return;
    for (int i = 0; i < 4; ++i)
        ::SetDlgItemInt(m_hWnd, kEditIds[kFirstSessionEdit + i], *SessionPort(m_block, i, session), FALSE);
}

// strtol stops at the first character that is not a digit, so "80x" reads as 80. A number too
// large for long is clamped to its limit, which CheckPorts then rejects as out of range.
long CPagePortBind::ReadPortText(const std::string& text) { return strtol(text.c_str(), nullptr, 10); }

CPagePortBind::PortCheck CPagePortBind::CheckPorts(DevPortBindBlock& block, const long values[kPortEdits], int channel,
                                                   int session, int channelCount)
{
    // All eleven values are checked, even those of a channel or session that is not selected,
    // before any is narrowed to 16 bits.
    for (int i = 0; i < kPortEdits; ++i) {
        if (values[i] < 0 || values[i] > 65535)
            return kPortOutOfRange;
    }
    const bool hasChannel = channel >= 0 && channel < kPortBindChannels;
    const bool hasSession = session >= 0 && session < kPortBindSessions;
    // Work goes on in a copy, so a clash leaves the caller's block unchanged.
    DevPortBindBlock work = block;
    work.wRegister = static_cast<uint16_t>(values[0]);
    work.wUpgrade = static_cast<uint16_t>(values[1]);
    work.wTalk = static_cast<uint16_t>(values[2]);
    work.wListen = static_cast<uint16_t>(values[3]);
    // Gathers the four device-wide ports first; the rows being edited and then the stored rows of
    // the others are appended for one comparison.
    std::vector<long> ports(values, values + kFirstChannelEdit);
    if (hasChannel) {
        for (int i = 0; i < 3; ++i) {
            *ChannelPort(work, i, channel) = static_cast<uint16_t>(values[kFirstChannelEdit + i]);
            ports.push_back(values[kFirstChannelEdit + i]);
        }
    }
    if (hasSession) {
        for (int i = 0; i < 4; ++i) {
            *SessionPort(work, i, session) = static_cast<uint16_t>(values[kFirstSessionEdit + i]);
            ports.push_back(values[kFirstSessionEdit + i]);
        }
    }
    // Every channel the list offers takes part, not only the first four: a larger device's ports
    // must not collide either.
    const int channels = std::max(0, std::min(channelCount, static_cast<int>(kPortBindChannels)));
    for (int c = 0; c < channels; ++c) {
        // The chosen channel is left out because its new values were added above; adding them
        // again would report each as a duplicate of itself.
        for (int i = 0; c != channel && i < 3; ++i)
            ports.push_back(*ChannelPort(work, i, c));
    }
    // All sessions of the block are compared, not just those the list offers.
    for (int s = 0; s < kPortBindSessions; ++s) {
        for (int i = 0; s != session && i < 4; ++i)
            ports.push_back(*SessionPort(work, i, s));
    }
    // Port 0 may occur many times, so zeros are removed before looking for duplicates.
    ports.erase(std::remove(ports.begin(), ports.end(), 0L), ports.end());
    std::sort(ports.begin(), ports.end());
    // Sorting puts equal ports side by side: 8000, 554, 8000 becomes 554, 8000, 8000, and the
    // neighbouring pair is reported.
    if (std::adjacent_find(ports.begin(), ports.end()) != ports.end())
        return kPortDuplicate;
    block = work;
    return kPortsValid;
}

bool CPagePortBind::SaveParams()
{
    long values[kPortEdits];
    for (int i = 0; i < kPortEdits; ++i)
        values[i] = ReadPortText(GetItemTextA(kEditIds[i]));
    // The length of the list, not the device's count, tells CheckPorts which channels take part.
    const int channelCount = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_PORT_CHANNEL, CB_GETCOUNT, 0, 0));
    switch (CheckPorts(m_block, values, Selected(IDC_PORT_CHANNEL), Selected(IDC_PORT_SESSION), channelCount)) {
    case kPortOutOfRange:
        ShowPrompt(IDS_NUMBER_RANGE);
        return false;
    case kPortDuplicate:
        ShowTablePrompt(IDS_PORT_INVALID);
        return false;
    default:
        return true;
    }
}

BOOL CPagePortBind::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == CBN_SELCHANGE) {
        // What was typed for the previous channel or session and not set is dropped.
        if (LOWORD(wParam) == IDC_PORT_CHANNEL) {
            // Only the three channel edits are refilled; the device-wide and session edits keep
            // what was typed.
            ShowChannelPorts();
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_PORT_SESSION) {
            ShowSessionPorts();
            return TRUE;
        }
    }
    return CConfigPage::OnCommand(wParam, lParam);
}
