#pragma once
#include "idirdown.h"

// The network addresses of the named devices. Runs as a CIDirDown.
class CIDevIPDown : public CIDirDown {
public:
    CIDevIPDown() : CIDirDown(2, 58) {}
    ~CIDevIPDown() override { Stop(); }
    // The request names these devices (32-byte id texts); false (nothing changed) for a count no
    // request can carry.
    bool SetDevices(const char* devIds, int count);
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};
