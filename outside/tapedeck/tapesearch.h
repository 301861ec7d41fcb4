#pragma once
#include <windows.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "lock.h"
#include "tapedeck.h"

// One local search: on its own thread, the record files of a device's folders whose span overlaps a
// window of one day, one record per file and then exactly one status call. Stop returns once no
// callback runs, and none comes afterwards (from inside a callback it only asks the thread to end).
class CTapeSearch {
public:
    CTapeSearch();
    ~CTapeSearch();
    CTapeSearch(const CTapeSearch&) = delete;
    CTapeSearch& operator=(const CTapeSearch&) = delete;

    void SetMsgCallback(void* user, TapedeckSearchMsgCB callback);
    void SetDataCallback(void* user, TapedeckSearchDataCB callback);
    // folders: where the device's recordings of the day may lie, each ending with a backslash. False
    // when one runs already.
    bool Start(const std::vector<std::wstring>& folders, int channel, int recordType, int year, int month, int day,
               int startSecond, int endSecond);
    void Stop();

private:
    void Run(std::vector<std::wstring> folders, int channel, int recordType, SYSTEMTIME from, SYSTEMTIME to);

    CLock m_lock;  // the callbacks; taken around every call of them
    void* m_pMsgUser;
    TapedeckSearchMsgCB m_pMsg;
    void* m_pDataUser;
    TapedeckSearchDataCB m_pData;
    std::thread m_thread;
    std::atomic<bool> m_bStop;
};
