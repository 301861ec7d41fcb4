// The messages one recording sent its callback, for the tapedeck tests.
#pragma once
#include <windows.h>
#include <atomic>
#include <mutex>
#include <vector>

namespace TapedeckTest {
constexpr int kKey = 0x63643000;
constexpr int kPicture = 0x63643100;

// The callbacks one recording received, and a gate that, when made, holds the writer inside each call
// until it is set.
struct Messages {
    std::mutex mutex;
    std::vector<int> codes;
    HANDLE gate = nullptr;
    std::atomic<int> calls{0};
    std::vector<int> Codes()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return codes;
    }
};

inline void __stdcall OnRecMsg(int code, int, void* user)
{
    auto* m = static_cast<Messages*>(user);
    {
        std::lock_guard<std::mutex> guard(m->mutex);
        m->codes.push_back(code);
    }
    ++m->calls;
    if (m->gate)
        WaitForSingleObject(m->gate, 10000);
}
}  // namespace TapedeckTest
