#pragma once
#include <string>
#include "configpage.h"
#include "devblocks.h"

// The video encoding of one camera channel at a time: main and sub stream, the channel's name, and
// where the picture shows its time and title. The page keeps the blocks of four channels; Set writes the
// shown channel's records only.
class CPageEncodeSetDlg : public CConfigPage {
public:
    // Places of the time and the title, in the order of their radio buttons.
    enum { kTopLeft, kTopRight, kBottomLeft, kBottomRight, kCentre, kPositions };

    // What Collect reads from the controls: list selections (-1 for none), edit texts, the checked
    // positions (-1 for none).
    struct Entry {
        int nMainResolution, nMainMode, nMainRate;
        int nSubResolution, nSubMode, nSubRate;
        std::string mainBitrate, mainIFrame, subBitrate, subIFrame;
        std::string name, title;
        bool bShowTime, bShowTitle;
        int nTimePosition, nTitlePosition;
    };
    // Why Collect stopped: the message (a language text, or a fixed one of the string table) and the
    // edit put back to its default (0: none).
    struct Refusal {
        int nMessageKey;
        bool bFixedText;
        int nResetControl;
        const char* pszReset;
    };

    CPageEncodeSetDlg();
    void* GetBlock(uint32_t command) override;
    int ReadChannel(uint32_t command) const override;
    void ShowParams() override;
    bool SaveParams() override;
    BOOL OnInitDialog() override;
    // Lists the channels before the first read shows the selected one.
    void OnFirstShow() override;

    // The selected channel's records in the controls; nothing when the list is empty.
    void FillChannel();
    // 1: the controls are in the selected channel's records; 0: a value was refused and shown.
    int Collect();

    // Collect without windows: writes channel's records from the entry in the order the checks run,
    // so a refusal leaves the fields before it written. 1, or 0 with the refusal.
    static int CollectEntry(int channel, const Entry& entry, DevStreamBlock& stream, DevOsdBlock& osd,
                            Refusal* refusal);
    // The pixel place of the time or the title; false for a resolution without places (QCIF and 2).
    static bool TimePosition(int position, int resolution, int* x, int* y);
    static bool TitlePosition(int position, int resolution, int titleLength, int* x, int* y);
    // The position a stored place matches, or -1.
    static int FindTimePosition(int x, int y, int resolution);
    static int FindTitlePosition(int x, int y, int resolution, int titleLength);
    // The main resolution list leaves out code 2: its items are codes 0, 1, 3 and 4.
    static int ResolutionItem(int code) { return code < 2 ? code : code - 1; }
    static int ResolutionCode(int item) { return item < 2 ? item : item + 1; }

    const DevStreamBlock& GetStreamBlock() const { return m_stream; }
    const DevOsdBlock& GetOsdBlock() const { return m_osd; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // The channel the list shows, 0 when none is picked, -1 when the list is empty.
    int SelectedChannel() const;
    void FillTableList(int id, const int* tableIds, int count);
    Entry ReadEntry() const;
    void ShowRefusal(const Refusal& refusal);
    int CheckedPosition(const int* radios) const;
    void CheckPosition(const int* radios, int position);
    // Enables a group's radios but the one at position (top left when position is -1).
    void EnableAllBut(const int* radios, int position);

    DevStreamBlock m_stream;
    DevOsdBlock m_osd;
    // One channel's main and sub record, as Set sends them.
    DevStreamRecord m_setStreams[2];
};
