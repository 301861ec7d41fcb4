#pragma once
#include <stdint.h>
#include <memory>
#include "cdialog.h"
#include "configpagetable.h"
#include "ctreectrl.h"
#include "devblocks.h"
#include "lock.h"
#include "pagehost.h"
#include "tunedeck.h"

class CConfigPage;

// The panel window: the page tree, the shown page, Refresh and Set; and the one road to the device,
// the parameter exchange through the host's callback. It is its pages' host. Host user-interface thread
// only; an exchange may be started again from within a handler that runs during one (the lock is
// re-entrant).
class CConfigManage : public CDialog, public IConfigPageHost {
public:
    CConfigManage();
    ~CConfigManage() override;

    // Writes a frame into buffer (room for 16 + length bytes); the payload is copied only when length
    // is not 0 and payload is not null; the checksum always follows at 14 + length. Returns 16 + length.
    static int BuildFrame(uint8_t* buffer, uint32_t magic, uint8_t head1, uint16_t head2, uint32_t command,
                          uint8_t head3, uint16_t length, const void* payload);
    // The sum of count bytes, modulo 65536.
    static uint16_t CalcChecksum(const uint8_t* bytes, int count);
    // True when the big-endian last two bytes are the checksum of the ones before.
    static bool CheckFrame(const uint8_t* bytes, int length);

    // One read: the callback's result (non-zero: answered), or -1 without a callback. A valid reply
    // fills size bytes of block (payload bytes the reply lacks become zero), or goes to the search page
    // or the scan list for the commands that hand it on. channel > 0 asks for one channel.
    int GetDevParam(uint32_t command, void* block, int size, int channel = 0, uint8_t value = 0) override;
    // One write of the first size bytes of block: the callback's result, or -1 without a callback; 0
    // without sending when the block does not fit a frame.
    int SetDevParam(uint32_t command, const void* block, int size) override;

    // The last Wi-Fi scan reply from its payload on (and its frame length).
    const uint8_t* GetScanBytes() const override { return m_scan; }
    int GetScanLength() const override { return m_nScanLength; }
    // The windows that take the search replies (null: none).
    void SetSearchWindow(uint32_t command, HWND window) override;
    // The payload bytes of the reply being handed on (what a search page may read of it).
    int GetReplyPayloadSize() const override { return m_nReplyPayload; }

    // Shows the page of the slot (when it has one) and hides the rest; the buttons follow.
    void ShowPage(int index);
    // Reads the page's blocks and shows them; -1.
    int RefreshPage(int index, int newSearch) override;
    // Takes the current page's controls and writes its blocks.
    void OnSet();
    // After the device's configuration changed as a whole (an import, a reset): the shown page reads
    // again now, every other page when next shown, so no Set writes the old values back. Searches stay.
    void ReadAgainAfterChange() override;
    int GetCurrentIndex() const { return m_nCurrent; }
    // The page of a slot whose window is made, or null: a page's window is made when it is first shown.
    CConfigPage* GetPage(int index) const;
    // The device information block (its channel and input counts serve every page).
    DevSysInfoBlock& GetSysInfo() override { return m_sysInfo; }
    int HandFileToHost(int direction, const char* path) override;

    // A panel made on the heap for a host goes with its window.
    void SetAutoDelete(bool autoDelete) { m_bAutoDelete = autoDelete; }

    BOOL OnInitDialog() override;

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    void PostNcDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    struct TreeItemRecord {
        int nIndex;
        CConfigPage* pPage;
    };
    void BuildPageTree();
    // The window of a slot's page, made (hidden, in the page area) when it is first asked for.
    CConfigPage* MakePage(int index);
    void PlacePage(CConfigPage& page, int cx, int cy);
    void InsertPageItem(const CString& label, int index, CConfigPage* page, HTREEITEM parent);
    CConfigPage* PageOfSlot(int index);
    void HandOnReply(uint32_t command, void* block, int size);

    CTreeCtrl m_tree;
    // The page objects of the table's slots, and those whose window is made.
    std::unique_ptr<CConfigPage> m_owned[kPageSlots];
    CConfigPage* m_pages[kPageSlots];
    int m_nCurrent;
    int m_nGetMode;
    DevSysInfoBlock m_sysInfo;
    CLock m_lock;
    TransparentData m_in;
    TransparentData m_out;
    uint8_t m_frame[TUNEDECK_DATA_SIZE];
    uint8_t m_scan[TUNEDECK_DATA_SIZE];
    int m_nScanLength;
    HWND m_hRecordSearch;
    HWND m_hSnapshotSearch;
    int m_nReplyPayload;
    bool m_bAutoDelete;
};
