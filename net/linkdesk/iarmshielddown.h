#pragma once
#include "idirdown.h"

// The alarm types the user has shielded. Runs as a CIDirDown.
class CIArmShieldDown : public CIDirDown {
public:
    CIArmShieldDown() : CIDirDown(6, 3) {}
    ~CIArmShieldDown() override { Stop(); }
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};
