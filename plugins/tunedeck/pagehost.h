#pragma once
#include <stdint.h>
#include <windows.h>
#include "devblocks.h"

// Messages to the search pages with the reply's payload (wParam 0, lParam the payload).
const UINT kMsgRecordResults = WM_USER + 1034;
const UINT kMsgSnapshotResults = WM_USER + 1035;

// What a page needs of the panel that holds it: the exchanges with the device, the device information
// block every page takes its channel and input counts from, the replies that are handed on (search
// results, the Wi-Fi scan), the host program's file hand-over, and the panel's refresh actions.
// The panel implements it; pages know nothing else of the panel or of the application object.
class IConfigPageHost {
public:
    // One read into size bytes of block: the host's result (non-zero: answered), -1 without a device.
    // channel > 0 asks for one channel.
    virtual int GetDevParam(uint32_t command, void* block, int size, int channel = 0, uint8_t value = 0) = 0;
    // One write of the first size bytes of block: the host's result, -1 without a device.
    virtual int SetDevParam(uint32_t command, const void* block, int size) = 0;
    // The device information block, kept by the panel whether or not its page was made.
    virtual DevSysInfoBlock& GetSysInfo() = 0;
    // The last Wi-Fi scan reply from its payload on (and its frame length).
    virtual const uint8_t* GetScanBytes() const = 0;
    virtual int GetScanLength() const = 0;
    // The window that takes a search's replies (null: none), and the payload bytes of the reply being
    // handed on.
    virtual void SetSearchWindow(uint32_t command, HWND window) = 0;
    virtual int GetReplyPayloadSize() const = 0;
    // Reads the page's blocks and shows them.
    virtual int RefreshPage(int index, int newSearch) = 0;
    // After the device's configuration changed as a whole: every page reads again.
    virtual void ReadAgainAfterChange() = 0;
    // Hands a configuration file's path to the host program (TUNEDECK_FILE_SEND or _FETCH): its
    // result, 0 without a file callback.
    virtual int HandFileToHost(int direction, const char* path) = 0;

protected:
    ~IConfigPageHost() = default;
};
