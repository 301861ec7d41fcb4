/*
 * Answers name and text queries for a type 1 device by decoding fixed slots of its record on every
 * call, with nothing cached here. Channel, IO and sensor names fall back to a numbered text when
 * the slot is empty or the index has none. The other texts may come back empty.
 */
#include "devices/devmdvr.h"
#include <cstring>
#include "devices/devtext.h"

IMPLEMENT_DYNAMIC(CDevMDVR, CDevBase)

CString CDevMDVR::GetChannelName(int index) const
{
    if (index >= 0 && index < GetChannelCount() && index < 12) {
        CString name = Text(Part().szChnName[index], 16);
        if (!name.IsEmpty())
            return name;
    }
    return NumberedText(10004, index);
}

CString CDevMDVR::GetIoName(int index) const
{
    CString name;
    // The names lie in two arrays, so index 8 reads szIoName9[0]; if that is empty, the result is
    // "IO_ 9".
    if (index >= 0 && index < 8)
        name = Text(Part().szIoName1[index], 16);
    else if (index >= 8 && index < 12)
        name = Text(Part().szIoName9[index - 8], 16);
    if (name.IsEmpty())
        name.Format(L"%s %d", L"IO_", index + 1);
    return name;
}

int CDevMDVR::GetIoCount() const { return Part().cIoCount; }

CString CDevMDVR::GetSensorName(int index) const
{
    if (index >= 0 && index < Part().cSensorCount && index < 4) {
        CString name = Text(Part().szSensorName[index], 16);
        if (!name.IsEmpty())
            return name;
    }
    return NumberedText(39600, index);
}

CString CDevMDVR::GetDriverName() const { return Text(Part().szDriverName, 16); }
CString CDevMDVR::GetDriverPhone() const { return Text(Part().szDriverPhone, 16); }
CString CDevMDVR::GetInfoText1() const { return Text(Part().szBrand, 16); }
CString CDevMDVR::GetInfoText2() const { return Text(Part().szPlateType, 16); }
CString CDevMDVR::GetInfoText3() const { return Text(Part().szVehiUse, 16); }

CString CDevMDVR::GetLongInfoText() const
{
    if (!IsDeviceTextUtf8())
        return Text(Part().szCompany, 16);
    // 15 + 60 bytes fill 75 of the 76, so the last stays zero; leaving out szCompany's 16th byte
    // lets the extension follow on directly.
    char buffer[76] = {};
    memcpy(buffer, Part().szCompany, 15);
    if (Part().szCompanyEx[0])
        memcpy(buffer + 15, Part().szCompanyEx, sizeof(Part().szCompanyEx));
    return Text(buffer, sizeof(buffer));
}
