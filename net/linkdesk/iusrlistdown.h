#pragma once
#include "idirdown.h"

// The user list. Runs as a CIDirDown.
class CIUsrListDown : public CIDirDown {
public:
    explicit CIUsrListDown(uint32_t value);
    ~CIUsrListDown() override { Stop(); }
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};
