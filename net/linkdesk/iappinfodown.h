#pragma once
#include "idirdown.h"

// The application information after login (the client version, web server and release notes). Runs as a CIDirDown.
class CIAppInfoDown : public CIDirDown {
public:
    CIAppInfoDown();
    ~CIAppInfoDown() override { Stop(); }
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};
