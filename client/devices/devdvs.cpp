/*
 * Reads a type 3 device's names and counts from the type-specific bytes of its record through
 * Part(). A channel, IO or sensor name that is empty or outside the stored table gives way to a
 * numbered text.
 */
#include "devices/devdvs.h"

IMPLEMENT_DYNAMIC(CDevDvs, CDevBase)

CString CDevDvs::GetChannelName(int index) const
{
    // Twelve names are stored, so index 12 and up gets the numbered text whatever the channel
    // count.
    if (index >= 0 && index < GetChannelCount() && index < 12) {
        CString name = Text(Part().szChnName[index], 16);
        if (!name.IsEmpty())
            return name;
    }
    return NumberedText(10004, index);
}

CString CDevDvs::GetIoName(int index) const
{
    CString name;
    if (index >= 0 && index < 12)
        name = Text(Part().szIoName[index], 16);
    // Index 0 without a name gives "IO_ 1".
    if (name.IsEmpty())
        name.Format(L"%s %d", L"IO_", index + 1);
    return name;
}

int CDevDvs::GetIoCount() const { return Part().cIoCount; }

CString CDevDvs::GetSensorName(int index) const
{
    if (index >= 0 && index < Part().cSensorCount && index < 4) {
        CString name = Text(Part().szSensorName[index], 16);
        if (!name.IsEmpty())
            return name;
    }
    return NumberedText(39600, index);
}

CString CDevDvs::GetDriverName() const { return Text(Part().szDriverName, 16); }
CString CDevDvs::GetDriverPhone() const { return Text(Part().szDriverPhone, 16); }
CString CDevDvs::GetAddressText() const { return m_strAddress; }
