#pragma once
#include "idirdown.h"

// Uploads oil-resistance settings; starts at creation. Runs as a CIDirDown.
class CIOilResistanceSet : public CIDirDown {
public:
    CIOilResistanceSet(const void* records, int count);
    ~CIOilResistanceSet() override { Stop(); }
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};
