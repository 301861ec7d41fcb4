#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "lock.h"
#include "video/live/videocell.h"
#include "workerthread.h"

// The cell of a video window that cycles through the (device, channel) pairs of a poll group on a
// thread of its own, each on the sub stream for "POLLING" seconds. The tour thread starts and closes
// the live stream and only posts to the window; the main thread changes the pair list under the
// list lock and starts and stops the tour.
class CTourCell : public CVideoCell {
public:
    struct Pair {
        int32_t nDevId;
        int32_t nChannel;
    };

    CTourCell();
    ~CTourCell() override;

    // The pairs of the named poll group, then Start; 1.
    int LoadGroup(const wchar_t* groupName);
    // For tests and the poll-group panel: the pairs given, then Start.
    int LoadPairs(const wchar_t* groupName, const std::vector<Pair>& pairs);
    // 0 when running or without a group name.
    int Start();
    // Waits for the tour thread, then closes the stream; 0 when not running.
    int Stop();
    int Close() override;
    void AddPair(const Pair& pair, const wchar_t* groupName);
    void RemovePair(int index, const wchar_t* groupName);
    bool IsGroup(const wchar_t* name) const;
    bool HasGroup() const { return !m_strGroup.empty(); }
    const std::wstring& GetGroupName() const { return m_strGroup; }
    bool IsGroupEmpty(const wchar_t* name) const;
    bool IsRunning() const { return m_nRunning != 0; }
    int GetDeviceChannel(int* deviceId, int* channel) override;
    int CaptureBMP(const wchar_t* path) override;
    void AppendMenuItems(HMENU menu, int& position) override;
    void AppendTourMenuItem(HMENU menu, int& position);
    int GetPairCount();

private:
    static uint32_t TourThread(void* self);
    void RunTour();

    std::wstring m_strEmpty;
    CLock m_listLock;
    std::vector<Pair> m_pairs;
    volatile int32_t m_nCurDevId;
    volatile int32_t m_nCurChannel;
    CWorkerThread m_thread;
    int m_nRunning;
    std::wstring m_strGroup;  // at most 31 characters
    int m_nNextIndex;
    int m_nPairRemoved;
    int m_nEmptyTitle;
};
