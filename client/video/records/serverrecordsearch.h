#pragma once
#include "video/records/recordsearch.h"

// A search on the vehicle's device, the storage server or the download server, through streamhub.
class CServerRecordSearch : public CRecordSearch {
public:
    CServerRecordSearch(int location, int fileType) : CRecordSearch(location, fileType) {}
    ~CServerRecordSearch() override;
    int Start(const char* devIdno, int channel, int recordType, int year, int month, int day, int startSecond,
              int endSecond) override;
    void Stop() override;

private:
    static void CALLBACK OnStatus(int kind, int code, void* user);
    static void CALLBACK OnFile(const void* record, void* user);
};
