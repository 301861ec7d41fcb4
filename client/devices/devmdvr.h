#pragma once
#include "devices/devbase.h"

// Device type 1: mobile digital video recorder.
class CDevMDVR : public CDevBase {
    DECLARE_DYNAMIC(CDevMDVR)

public:
    CDevMDVR() = default;
    CString GetChannelName(int index) const override;
    CString GetIoName(int index) const override;
    int GetIoCount() const override;
    CString GetSensorName(int index) const override;
    CString GetDriverName() const override;
    CString GetDriverPhone() const override;

    CString GetInfoText1() const;  // vehicle brand
    CString GetInfoText2() const;  // plate type
    CString GetInfoText3() const;  // vehicle use
    // The company; in UTF-8 mode its first 15 bytes and the extension at record byte 796.
    CString GetLongInfoText() const;

private:
    const DevInfoMdvrPart& Part() const { return *reinterpret_cast<const DevInfoMdvrPart*>(m_record.cByType); }
};
