#pragma once
#include <cstdint>
#include "idatasend.h"

// A request with no file: kind 2 (device upgrade) or 4 (configuration set). Only the end of data
// goes out; the server reports progress and the device's result.
class CIDevCfgSend : public CIDataSend {
public:
    CIDevCfgSend(uint32_t kind, const char* devId, uint32_t value, const char* text, const UpgradeFileInfo* info);
    ~CIDevCfgSend() override { Stop(); }

protected:
    void OnPacket(int kind, const uint8_t* payload, uint32_t length) override;
};
