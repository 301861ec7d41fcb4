#pragma once
#include "idirdown.h"

// Transparent user data: the whole answer once; no end notice after success. Runs as a CIDirDown.
class CIUserTransparent : public CIDirDown {
public:
    CIUserTransparent();
    ~CIUserTransparent() override { Stop(); }
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};
