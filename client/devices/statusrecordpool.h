#pragma once
#include "linkdeskrecords.h"
#include "recordpool.h"

// Status record copies for the running-state channel, the device tree panel and the event panel:
// made a block at a time, handed out first in first out, and trimmed to the maximum free count at
// most once per five minutes. A record posted on belongs to its receiver, which gives it back.
class CStatusRecordPool : public CRecordPool<GPSVehiStatus> {
public:
    using CRecordPool::CRecordPool;
    // The process-wide pool (1024, 1024), made on first use.
    static CStatusRecordPool& GetInstance();
};
