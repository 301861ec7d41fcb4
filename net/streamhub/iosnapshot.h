#pragma once
#include "iochannel.h"

typedef void(CALLBACK* SnapDataCallback)(const char* data, int length, int offset, void* user);

// Snapshot: the device sends one picture in kind-16 pieces (data kind 3), each with its byte offset
// in the picture; the host puts them together. It does not restart after a failure.
class CIOSnapshot : public CIOChannel {
public:
    CIOSnapshot();
    ~CIOSnapshot() override;

    int FillMediaRequest(uint8_t* body) override;
    void OnPacket(const SubPack& subpack, const uint8_t* data, int length) override;
    void OnPeriodic() override;

    int StartSnap();
    int StopSnap();
    void SetSnapDataCallback(void* user, SnapDataCallback callback);

private:
    CLock m_pictureLock;
    void* m_pPictureUser;
    SnapDataCallback m_pPictureCallback;
};
