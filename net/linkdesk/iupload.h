#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include "idatasend.h"

// A file upload through the data server: kind 1 (upgrade file) or 3 (parameter file). The file is
// open from Start until Stop or Close; progress is the share of the file that the block offsets
// have reached.
class CIUpload : public CIDataSend {
public:
    // Kind 1 with the upgrade-file information, or kind 3 (info null) with the measured file size.
    CIUpload(const std::wstring& path, const UpgradeFileInfo* info);
    ~CIUpload() override;

    // 1 when the file is open already, cannot be opened or no longer has the announced size; else 0
    // after starting. Only the announced size is sent; a file that ends before it fails with code 1.
    int StartUpload();
    // 1 when no file is open; else 0 after stopping and closing it.
    int StopUpload();
    void GetDestination(uint32_t& value, char* text, size_t size);

protected:
    void SeekTo(uint32_t offset) override;
    bool ReadData(uint8_t* buffer, uint32_t& size, uint32_t& value, uint32_t& offset) override;
    void OnPacket(int kind, const uint8_t* payload, uint32_t length) override;

private:
    std::wstring m_path;
    HANDLE m_hFile;
    UploadResult m_result;
    uint32_t m_dwAnnounced;  // the size the server is told
    uint32_t m_dwFileSize;   // at least 1, for the percentage
    uint32_t m_dwPosition;
};
