#pragma once
#include "cfont.h"
#include "configpage.h"
#include "devblocks.h"
#include "recrodstaticex.h"
#include "scheduletarget.h"

// The recording schedule of up to four channels: the week of the chosen channel as seven bars, changed
// through the week editor, and a switch per channel for uploading after recording. The device gets
// the whole block with the panel's Set.
class CPageRecordDlg : public CConfigPage, public CScheduleTarget {
public:
    CPageRecordDlg();
    void* GetBlock(uint32_t command) override;
    void ShowParams() override;
    bool SaveParams() override;
    BOOL OnInitDialog() override;
    // Lists the channels before the first read shows the selected one.
    void OnFirstShow() override;

    void SetTimeBucket(int enable, int day, int bucket, const SYSTEMTIME& start, const SYSTEMTIME& end,
                       int preset) override;
    bool ReadDay(int day, DevDaySchedule& schedule) const override;

    // The channel's uploads and week into the controls and bars; nothing for a channel outside 0 to 3.
    void FillChannel(int channel);
    void FillDayBar(int channel, int day, CRecrodStaticEx& bar);
    // The upload switches into the block; 0.
    int CollectUpload();
    const DevRecordBlock& GetRecordBlock() const { return m_block; }

    // The block's byte offset of a bucket, for a channel 0 to 3, day 0 to 6 and bucket 0 to 3.
    static size_t BucketOffset(int channel, int day, int bucket);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // The channel the list shows, 0 when none is picked, -1 when the list is empty.
    int SelectedChannel() const;
    void OpenEditor(int day);

    DevRecordBlock m_block;
    CRecrodStaticEx m_bars[7];
    CFont m_font;
};
