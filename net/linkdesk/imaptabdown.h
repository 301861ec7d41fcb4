#pragma once
#include "idirdown.h"

// The map table: markers, then lines. Runs as a CIDirDown.
class CIMapTabDown : public CIDirDown {
public:
    CIMapTabDown() : CIDirDown(6, 21) {}
    ~CIMapTabDown() override { Stop(); }
    static const uint32_t kMarkerBytes = 672;
    static const uint32_t kLineBytes = 220672;
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};
