#pragma once
#include "idirdown.h"

// The user information: the parts named by the answer's mask, in bit order. Runs as a CIDirDown.
class CIUserInfoDown : public CIDirDown {
public:
    CIUserInfoDown();
    ~CIUserInfoDown() override { Stop(); }
    void SetVariant(uint32_t flag);
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};
