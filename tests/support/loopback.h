#pragma once
#include <cstdint>

// A loopback port with nothing listening on it (connects are refused). Servers for tests are the
// fakes' listeners (tests/fakes/fakeservercore.h).
uint16_t UnusedLoopbackPort();
