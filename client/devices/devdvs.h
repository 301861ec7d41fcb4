#pragma once
#include "devices/devbase.h"

// Device type 3: DVS.
class CDevDvs : public CDevBase {
    DECLARE_DYNAMIC(CDevDvs)

public:
    CDevDvs() = default;
    CString GetChannelName(int index) const override;
    CString GetIoName(int index) const override;
    int GetIoCount() const override;
    CString GetSensorName(int index) const override;
    CString GetDriverName() const override;
    CString GetDriverPhone() const override;
    // The cached text only: a DVS stands still, it shows no position instead.
    CString GetAddressText() const override;

private:
    const DevInfoDvsPart& Part() const { return *reinterpret_cast<const DevInfoDvsPart*>(m_record.cByType); }
};
