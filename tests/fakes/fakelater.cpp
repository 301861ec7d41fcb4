/*
 * Runs delayed work on a single thread, soonest due first. After starts that thread when none is
 * running; After and Stop change the shared queue under the mutex and wake Run to look again.
 */
#include "fakelater.h"
#include <chrono>

void CFakeLater::After(uint32_t ms, std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStopping = false;
    m_due.emplace(GetTickCount64() + ms, std::move(work));
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
    m_changed.notify_all();
}

void CFakeLater::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
        m_due.clear();
        m_changed.notify_all();
    }
    // Joined outside the lock, because Run needs the mutex to wake and leave.
    if (m_thread.joinable())
        m_thread.join();
}

void CFakeLater::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStopping) {
        if (m_due.empty()) {
            m_changed.wait(lock);
            continue;
        }
        const ULONGLONG now = GetTickCount64();
        auto first = m_due.begin();
        if (first->first > now) {
            m_changed.wait_for(lock, std::chrono::milliseconds(first->first - now));
            continue;
        }
        std::function<void()> work = std::move(first->second);
        m_due.erase(first);
        // Unlocked while the work runs, so that it can call After itself.
        lock.unlock();
        work();
        lock.lock();
    }
}
