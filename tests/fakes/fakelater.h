#pragma once
#include <windows.h>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

// Work a fake peer does some time after a request (a late answer, a vehicle back online after a
// reboot) on one thread of its own, so the server's other answers never wait for it. Work still due
// when it stops is dropped.
class CFakeLater {
public:
    CFakeLater() = default;
    ~CFakeLater() { Stop(); }
    CFakeLater(const CFakeLater&) = delete;
    CFakeLater& operator=(const CFakeLater&) = delete;

    void After(uint32_t ms, std::function<void()> work);
    void Stop();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::multimap<ULONGLONG, std::function<void()>> m_due;  // by GetTickCount64 time
    std::thread m_thread;
    bool m_bStopping = false;
};
