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
    // The counts and the body agree to the byte: a list cut short (or padded) would log the client
    // in to part of its fleet, or none of it, as if that were all.
    bool IsWhole(const uint8_t* body, uint32_t length) const override;
};
