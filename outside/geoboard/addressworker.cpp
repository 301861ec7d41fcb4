/*
 * Turns longitude and latitude pairs into address text away from the caller's thread. Request
 * queues a position and starts the worker if none is running; Run takes the whole queue at once,
 * waits for the base map's loader, looks positions up in its gazetteer and hands each answer to
 * the map that asked. The mutex guards the queue, the stop flag and the thread handle, and is not
 * held during lookups.
 */
#include "addressworker.h"
#include <string>
#include <vector>
#include "basemaploader.h"
#include "degreetext.h"
#include "geomap.h"

// Never destroyed, as the base map's loader: its thread may outlive a host that skips
// MAP_UnInitialize.
CAddressWorker& CAddressWorker::Instance()
{
    static CAddressWorker* worker = new CAddressWorker();
    return *worker;
}

CAddressWorker::CAddressWorker() : m_bStopping(false) {}

bool CAddressWorker::Request(const std::shared_ptr<CGeoMap>& map, double longitude, double latitude, void* key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Started here and not in the constructor, so a Request made after Stop gets a new worker.
    if (!m_thread.joinable()) {
        m_bStopping = false;
        m_thread = std::thread([this] { Run(); });
    }
    // Held as a weak pointer, so a waiting request does not keep its map alive.
    m_queue.push_back(CRequest{map, longitude, latitude, key});
    m_wake.notify_one();
    return true;
}

void CAddressWorker::Stop()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
        m_queue.clear();
        m_wake.notify_all();
        // Moved out under the lock but joined after its release: Run needs the same mutex to see
        // the stop flag.
        thread.swap(m_thread);
    }
    if (thread.joinable())
        thread.join();
}

void CAddressWorker::Run()
{
    std::vector<CRequest> batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bStopping || !m_queue.empty(); });
            if (m_bStopping)
                return;
            batch.assign(m_queue.begin(), m_queue.end());
            m_queue.clear();
        }
        // The places are read by the base map's worker; answers wait for them.
        CBaseMapLoader& loader = CBaseMapLoader::Instance();
        loader.Start();
        while (!loader.IsComplete() && !IsStopping())
            Sleep(5);
        const CGazetteer& gazetteer = loader.Gazetteer();
        for (const CRequest& request : batch) {
            // Null once the map's last owner has let go; otherwise this pointer keeps the map
            // alive while the answer is made and pushed.
            std::shared_ptr<CGeoMap> map = request.map.lock();
            if (!map)
                continue;
            // An answer that cannot be made for want of memory is dropped, not the worker.
            try {
                CAddressAnswer answer;
                answer.key = request.key;
                answer.found = gazetteer.Describe(FormatDegrees(request.longitude).c_str(),
                                                  FormatDegrees(request.latitude).c_str(), answer.text)
                                   ? 1
                                   : 0;
                map->PushAddressAnswer(std::move(answer));
            } catch (...) {
            }
        }
        batch.clear();
    }
}

bool CAddressWorker::IsStopping()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bStopping;
}
