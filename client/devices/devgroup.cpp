/*
 * Decodes a group's name from its record; the display name may span two fields.
 */
#include "devices/devgroup.h"
#include <cstring>
#include "devices/devtext.h"

IMPLEMENT_DYNAMIC(CDevGroup, CObject)

CDevGroup::CDevGroup() : m_record{} {}

CString CDevGroup::GetName() const { return DecodeDevText(m_record.szName, sizeof(m_record.szName)); }

CString CDevGroup::GetDisplayName() const
{
    if (!IsDeviceTextUtf8())
        return GetName();
    char buffer[96] = {};
    // Joined as bytes before decoding, so a character split between the two fields stays whole.
    memcpy(buffer, m_record.szName, 31);
    if (m_record.szNameEx[0])
        memcpy(buffer + 31, m_record.szNameEx, sizeof(m_record.szNameEx));
    return DecodeDevText(buffer, sizeof(buffer));
}
