#pragma once
#include "idirdown.h"

// The application information after login (the client version, web server and release notes). Runs as a CIDirDown.
class CIAppInfoDown : public CIDirDown {
public:
    CIAppInfoDown();
    ~CIAppInfoDown() override { Stop(); }
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
    // A whole application record: without one the client would read version 0 and take itself for
    // newer than the server.
    bool IsWhole(const uint8_t* body, uint32_t length) const override;
};
