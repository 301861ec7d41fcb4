/*
 * Shows a weekly recording schedule and keeps it in one block for four channels. The channel list
 * picks the week that FillChannel draws on the seven bars. Edits from the week editor arrive
 * through SetTimeBucket, which changes block and bar together, while the upload switches are
 * collected only in SaveParams. ReadDay gives the editor a day's current state.
 */
#include "pagerecorddlg.h"
#include <string.h>
#include <algorithm>
#include "configpagetable.h"
#include "pagehost.h"
#include "dlgrecordsetting.h"
#include "tunedeckres.h"

namespace {
const int kChannels = 4;
const uint32_t kCmdGetRecord = 0x1D00;
const uint32_t kCmdSetRecord = 0x1E00;
}  // namespace

CPageRecordDlg::CPageRecordDlg() : CConfigPage(IDD_PAGE_RECORD, kPageRecord) { memset(&m_block, 0, sizeof(m_block)); }

void* CPageRecordDlg::GetBlock(uint32_t command)
{
    return command == kCmdGetRecord || command == kCmdSetRecord ? &m_block : nullptr;
}

// Adds up whole channels, days and buckets: channel 1, day 2, bucket 3 is one DevRecordChannel,
// two DevDaySchedule and three DevTimeBucket sizes past the two member offsets. No offset is added
// for buckets within a day, so they must come first in DevDaySchedule. The indexes are not
// checked.
size_t CPageRecordDlg::BucketOffset(int channel, int day, int bucket)
{
    return offsetof(DevRecordBlock, channels) + sizeof(DevRecordChannel) * static_cast<size_t>(channel) +
           offsetof(DevRecordChannel, days) + sizeof(DevDaySchedule) * static_cast<size_t>(day) +
           sizeof(DevTimeBucket) * static_cast<size_t>(bucket);
}

BOOL CPageRecordDlg::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    Translate();
    memset(&m_block, 0, sizeof(m_block));
    // The bars' texts in the page's own face: a 20-point one overflows bars of this height.
    LOGFONTW face = {};
    // The handle test lets the font be created only once, even if the dialog is initialised again.
    if (!m_font.GetSafeHandle() && ::GetObjectW(GetFont(), sizeof(face), &face))
        m_font.CreateFontIndirect(&face);
    // The seven bar control ids must be consecutive from Sunday, as day d is found by adding d.
    for (int d = 0; d < 7; ++d) {
        m_bars[d].SubclassDlgItem(IDC_RECORD_BAR_SUNDAY + d, this);
        m_bars[d].SetTextFont(&m_font);
    }
    return TRUE;
}

void CPageRecordDlg::OnFirstShow()
{
    // The block holds four, however many the device reports.
    FillNumberedList(IDC_RECORD_CHANNEL, IDS_CHANNEL,
                     m_pHost ? std::min<int>(m_pHost->GetSysInfo().byVideoIn, kChannels) : 0);
}

int CPageRecordDlg::SelectedChannel() const { return SelectedEntry(IDC_RECORD_CHANNEL, kChannels); }

void CPageRecordDlg::ShowParams() { FillChannel(SelectedChannel()); }

void CPageRecordDlg::FillChannel(int channel)
{
    if (channel < 0 || channel >= kChannels)
        return;
    // The four switches show every channel's upload flag, not just that of the selected channel.
    for (int i = 0; i < kChannels; ++i)
        ::CheckDlgButton(m_hWnd, IDC_RECORD_UPLOAD1 + i, m_block.byUpload[i] ? BST_CHECKED : BST_UNCHECKED);
    for (int d = 0; d < 7; ++d)
        FillDayBar(channel, d, m_bars[d]);
}

void CPageRecordDlg::FillDayBar(int channel, int day, CRecrodStaticEx& bar)
{
    if (channel < 0 || channel >= kChannels || day < 0 || day >= 7)
        return;
    const DevDaySchedule& schedule = m_block.channels[channel].days[day];
    for (int k = 0; k < 4; ++k) {
        const DevTimeBucket& b = schedule.buckets[k];
        // The bar gets the preset of a bucket before its segment, in the same order as in
        // SetTimeBucket.
        bar.SetPreset(k, b.byPreset);
        bar.SetSegment(0, k, TodayAt(b.byStartHour, b.byStartMinute, b.byStartSecond),
                       TodayAt(b.byEndHour, b.byEndMinute, b.byEndSecond));
    }
}

int CPageRecordDlg::CollectUpload()
{
    for (int i = 0; i < kChannels; ++i)
        m_block.byUpload[i] = ::IsDlgButtonChecked(m_hWnd, IDC_RECORD_UPLOAD1 + i) == BST_CHECKED ? 1 : 0;
    return 0;
}

bool CPageRecordDlg::SaveParams()
{
    // A device without channels gets nothing.
    if (SelectedChannel() < 0)
        return false;
    // Schedule edits are already in the block by now, so only the switches remain to be collected.
    CollectUpload();
    return true;
}

// Stores one bucket for the selected channel and redraws it; an index out of range or an empty
// channel list changes nothing.
void CPageRecordDlg::SetTimeBucket(int enable, int day, int bucket, const SYSTEMTIME& start, const SYSTEMTIME& end,
                                   int preset)
{
    const int channel = SelectedChannel();
    if (channel < 0 || day < 0 || day >= 7 || bucket < 0 || bucket >= 4)
        return;
    DevRecordChannel& record = m_block.channels[channel];
    record.byChannel = static_cast<uint8_t>(channel);
    // The enable flag belongs to the whole day, so with several buckets set in turn the last call
    // decides it.
    record.days[day].byEnable = static_cast<uint8_t>(enable);
    DevTimeBucket& b = record.days[day].buckets[bucket];
    b.byStartHour = static_cast<uint8_t>(start.wHour);
    b.byStartMinute = static_cast<uint8_t>(start.wMinute);
    b.byStartSecond = static_cast<uint8_t>(start.wSecond);
    b.byEndHour = static_cast<uint8_t>(end.wHour);
    b.byEndMinute = static_cast<uint8_t>(end.wMinute);
    b.byEndSecond = static_cast<uint8_t>(end.wSecond);
    // With kKeepPreset the stored preset stays, and the bar below is given that stored value.
    if (preset != kKeepPreset)
        b.byPreset = static_cast<uint8_t>(preset);
    m_bars[day].SetPreset(bucket, b.byPreset);
    m_bars[day].SetSegment(0, bucket, start, end);
}

bool CPageRecordDlg::ReadDay(int day, DevDaySchedule& schedule) const
{
    // With an empty channel list this falls back to channel 0, so a day can still be read,
    // although SetTimeBucket would store nothing.
    const int channel = std::max(SelectedChannel(), 0);
    if (day < 0 || day >= 7)
        return false;
    schedule = m_block.channels[channel].days[day];
    return true;
}

void CPageRecordDlg::OpenEditor(int day)
{
    CDlgRecordSetting editor(this, this);
    // Mode and day must be set before DoModal, which returns only once the editor is closed.
    editor.m_nMode = CDlgRecordSetting::kModeRecord;
    editor.m_nDay = day;
    editor.DoModal();
}

BOOL CPageRecordDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        if (id == IDC_RECORD_SET) {
            // Day -1 names no single day; the seven day buttons pass 0 to 6 instead.
            OpenEditor(-1);
            return TRUE;
        }
        // Relies on the day buttons having consecutive ids: the one two above Sunday opens day 2.
        if (id >= IDC_RECORD_DAY_SET_SUNDAY && id < IDC_RECORD_DAY_SET_SUNDAY + 7) {
            OpenEditor(id - IDC_RECORD_DAY_SET_SUNDAY);
            return TRUE;
        }
    }
    if (id == IDC_RECORD_CHANNEL && HIWORD(wParam) == CBN_SELCHANGE) {
        FillChannel(SelectedChannel());
        return TRUE;
    }
    return CConfigPage::OnCommand(wParam, lParam);
}
