#pragma once
#include "idirdown.h"

// The device and group list: every group, then every device, record by record. Runs as a CIDirDown.
class CIDevDownEx : public CIDirDown {
public:
    CIDevDownEx();
    ~CIDevDownEx() override { Stop(); }
    // Non-zero: the extended command 60 instead of 32.
    void SetCharEx(int flag) { SetCommand(flag ? 60 : 32); }
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};
