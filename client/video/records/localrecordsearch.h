#pragma once
#include "video/records/recordsearch.h"
#include "tapedeck.h"

// A search of this computer's recordings through tapedeck. Every status it reports means finished.
class CLocalRecordSearch : public CRecordSearch {
public:
    explicit CLocalRecordSearch(int location) : CRecordSearch(location, RECORD_FILE_VIDEO) {}
    ~CLocalRecordSearch() override;
    int Start(const char* devIdno, int channel, int recordType, int year, int month, int day, int startSecond,
              int endSecond) override;
    void Stop() override;

private:
    static void __stdcall OnStatus(int code, int value, void* user);
    static void __stdcall OnData(const TapedeckFileRecord* record, void* user);
};
