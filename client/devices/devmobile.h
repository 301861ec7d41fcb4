#pragma once
#include "devices/devbase.h"

// Device type 2: mobile terminal. Its one picture source carries the device's name on every channel.
class CDevMoblie : public CDevBase {
    DECLARE_DYNAMIC(CDevMoblie)

public:
    CDevMoblie() = default;
    CString GetChannelName(int index) const override;

    CString GetKindText1() const;  // kind A: language text 20062 / 20063
    CString GetText19() const;
    CString GetText16() const;
    CString GetExtendedText() const;  // the 256-byte text
    CString GetKindText2() const;     // kind B: language text 20061 / 20060

private:
    const DevInfoMobilePart& Part() const { return *reinterpret_cast<const DevInfoMobilePart*>(m_record.cByType); }
};
