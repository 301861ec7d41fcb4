#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class CGeoMap;

// Looks addresses up on one worker thread. Answers go to the asking map, which delivers them on its
// window's thread; one posted message carries every answer waiting, so a burst of lookups never
// fills the window's message queue.
class CAddressWorker {
public:
    static CAddressWorker& Instance();

    // False when the worker cannot take the request.
    bool Request(const std::shared_ptr<CGeoMap>& map, double longitude, double latitude, void* key);
    // Drops what is queued and joins the worker.
    void Stop();

private:
    struct CRequest {
        std::weak_ptr<CGeoMap> map;
        double longitude;
        double latitude;
        void* key;
    };

    CAddressWorker();
    void Run();
    bool IsStopping();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<CRequest> m_queue;
    std::thread m_thread;
    bool m_bStopping;
};
