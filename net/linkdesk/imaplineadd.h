#pragma once
#include "idirdown.h"

// Uploads a map line table; starts at creation. Runs as a CIDirDown.
class CIMapLineAdd : public CIDirDown {
public:
    explicit CIMapLineAdd(const void* lineTable);
    ~CIMapLineAdd() override { Stop(); }
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};
