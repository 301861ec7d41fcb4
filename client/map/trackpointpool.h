#pragma once
#include "recordpool.h"
#include "map/trackpointrecord.h"

// The buffers every received track point is copied into before it crosses to the window thread:
// 1024 ready from the start, 1024 more whenever none is free, and the free ones beyond 1024 freed
// at most every five minutes. The track panel gives each buffer back when it lets the point go.
class CTrackPointPool : public CRecordPool<TrackPointRecord> {
public:
    static constexpr int kBlock = 1024;
    CTrackPointPool() : CRecordPool(kBlock, kBlock, kBlock) {}
};
