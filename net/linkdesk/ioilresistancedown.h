#pragma once
#include "idirdown.h"

// The oil-resistance (fuel sensor) settings of the devices. Runs as a CIDirDown.
class CIOilResistanceDown : public CIDirDown {
public:
    CIOilResistanceDown() : CIDirDown(6, 56) {}
    ~CIOilResistanceDown() override { Stop(); }
    static const uint32_t kRecordBytes = 1064;
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};
