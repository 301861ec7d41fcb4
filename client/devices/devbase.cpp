/*
 * Keeps one device's server record together with its live session state, and answers the client's
 * questions from both. Full records and change notices replace m_record, after which the service
 * state is computed anew; status reports go to m_runStatus, which feeds position, alarm and
 * offline answers. The address text is tracked separately, with its own failure count and the
 * position it belongs to. TakeSessionState carries the live part over from another device object.
 */
#include "devices/devbase.h"
#include <atomic>
#include <cstring>
#include "devices/devclock.h"
#include "devices/devtext.h"
#include "devices/gpsconverter.h"
#include "devices/gpshelpers.h"
#include "langtable.h"
#include "textconv.h"
#include "timeutil.h"

IMPLEMENT_DYNAMIC(CDevBase, CObject)

namespace {
// One function serves all devices; while it is null, no device reports an alarm status.
std::atomic<DescribeAlarmStatusFn> g_describe{nullptr};

// An offline device whose last status is older than this is long offline (78 hours).
const int32_t kLongOfflineSeconds = 280800;
const int kAddressMaxFailures = 3;

// Both arrays share the one N, so copying between fields of different widths does not compile.
template <size_t N>
void CopyField(char (&destination)[N], const char (&source)[N])
{
    CopyDevField(destination, N, source, N);
}

// The type-dependent fields of a device-change notice.
void ApplyNoticeType1(DevInfoRecord& r, const AlarmPayload131& n)
{
    // The bytes from cByType on change meaning with the device type. This view is right only for
    // type 1, which the caller has checked.
    DevInfoMdvrPart& p = *reinterpret_cast<DevInfoMdvrPart*>(r.cByType);
    p.cIoCount = n.cIoCount;
    p.cSensorCount = n.cSensorCount;
    for (int i = 0; i < 12; ++i)
        CopyField(p.szChnName[i], n.szChnName[i]);
    for (int i = 0; i < 4; ++i)
        CopyField(p.szIoName9[i], n.szIoName9[i]);
    for (int i = 0; i < 8; ++i)
        CopyField(p.szIoName1[i], n.szIoName1[i]);
    for (int i = 0; i < 4; ++i)
        CopyField(p.szSensorName[i], n.szSensorName[i]);
    CopyField(p.szText684, n.szText548);
    CopyField(p.szBrand, n.szBrand);
    CopyField(p.szPlateType, n.szPlateType);
    CopyField(p.szVehiUse, n.szVehiUse);
    CopyField(p.szCompany, n.szCompany);
    CopyField(p.szDriverName, n.szDriverName);
    CopyField(p.szDriverPhone, n.szDriverPhone);
    // The 672-byte notice carries no company extension (its 60 bytes would start at the driver phone
    // and run past the notice's end).
    memset(p.szCompanyEx, 0, sizeof(p.szCompanyEx));
}

void ApplyNoticeType3(DevInfoRecord& r, const AlarmPayload131& n)
{
    DevInfoDvsPart& p = *reinterpret_cast<DevInfoDvsPart*>(r.cByType);
    p.cIoCount = n.cIoCount;
    p.cSensorCount = n.cSensorCount;
    for (int i = 0; i < 12; ++i)
        CopyField(p.szChnName[i], n.szChnName[i]);
    for (int i = 0; i < 8; ++i)
        CopyField(p.szIoName[i], n.szIoName1[i]);
    // The record keeps twelve names in one array where the notice has two: the eight of szIoName1
    // come first, then szIoName9 fills 8 to 11, so szIoName9[2] lands in szIoName[10].
    for (int i = 0; i < 4; ++i)
        CopyField(p.szIoName[8 + i], n.szIoName9[i]);
    for (int i = 0; i < 4; ++i)
        CopyField(p.szSensorName[i], n.szSensorName[i]);
    CopyField(p.szDriverName, n.szDriverName);
    CopyField(p.szDriverPhone, n.szDriverPhone);
}
}

void SetDescribeAlarmStatusFunction(DescribeAlarmStatusFn describe) { g_describe.store(describe); }

CDevBase::CDevBase()
    : m_record{}, m_nAlarmFlag(0), m_nAddressPending(0), m_nAddressAge(0), m_nAddressLongitude(0),
      m_nAddressLatitude(0), m_nPtzMaskA(0), m_nPtzMaskB(0), m_nNetPort(0)
{
}

CString CDevBase::Text(const char* field, size_t width) const { return DecodeDevText(field, width); }

// The index counts from 0 and the shown number from 1: index 0 gives the language text followed by
// "1".
CString CDevBase::NumberedText(int languageId, int index)
{
    CString text;
    text.Format(L"%s%d", CLangTable::GetInstance()->GetString(languageId).c_str(), index + 1);
    return text;
}

const DevInfoRecord* CDevBase::GetDeviceInfo() const { return &m_record; }

// Replaces the whole record, including the online flag and the fixed position, which are stored in
// it. The service state is derived from the record and must be computed after the assignment.
void CDevBase::SetDeviceInfo(const DevInfoRecord& record)
{
    m_record = record;
    m_runStatus.ComputeServiceState(m_record);
}

bool CDevBase::ApplyChangeNotice(const void* data, size_t bytes)
{
    // A notice that is too short is refused before anything changes; extra bytes beyond the
    // structure are ignored.
    if (!data || bytes < sizeof(AlarmPayload131))
        return false;
    AlarmPayload131 n;
    memcpy(&n, data, sizeof(n));
    // Work starts from a copy of the current record, so what the notice does not set, such as the
    // id, the device number and the settings, keeps its value. m_record is replaced only once the
    // copy is complete.
    DevInfoRecord r = m_record;
    CopyField(r.szName, n.szName);
    // The extension would lie past the notice's 672 bytes: a changed device has none.
    memset(r.szNameEx, 0, sizeof(r.szNameEx));
    r.nDevType = n.nDevType;
    r.cChnCount = n.cChnCount;
    CopyField(r.szShowText, n.szSimCard);
    r.nParentID = n.nParentID;
    r.nOnline = n.nOnline;
    r.nValue100 = n.nAbility;
    r.cValue105 = n.cIconKind;
    memcpy(r.cValues216, n.cService, sizeof(r.cValues216));
    r.nValue220 = n.nServiceStart;
    if (n.nDevType == 1)
        ApplyNoticeType1(r, n);
    else if (n.nDevType == 3)
        ApplyNoticeType3(r, n);
    m_record = r;
    m_runStatus.ComputeServiceState(m_record);
    return true;
}

int CDevBase::GetOnline() const { return m_record.nOnline; }
void CDevBase::SetOnline(int online) { m_record.nOnline = online; }

CString CDevBase::GetName() const
{
    if (!IsDeviceTextUtf8()) {
        // Here the extension is an alternative to the name, not its continuation: the longer of
        // the two is shown, and the name field wins a tie.
        size_t name = BoundedLengthA(m_record.szName, sizeof(m_record.szName));
        size_t ex = BoundedLengthA(m_record.szNameEx, sizeof(m_record.szNameEx));
        return ex > name ? Text(m_record.szNameEx, sizeof(m_record.szNameEx))
                         : Text(m_record.szName, sizeof(m_record.szName));
    }
    // A long UTF-8 name is its first 31 bytes in the name field and its continuation in the extension.
    char buffer[126] = {};
    // The bytes are joined before decoding because the cut can fall inside a character: with
    // three-byte characters, 31 bytes hold ten whole ones and the first byte of the eleventh. The
    // zeroed buffer leaves a gap after a shorter name.
    memcpy(buffer, m_record.szName, 31);
    if (m_record.szNameEx[0])
        memcpy(buffer + 31, m_record.szNameEx, sizeof(m_record.szNameEx));
    return Text(buffer, sizeof(buffer));
}

CString CDevBase::GetIdno() const { return Text(m_record.szIDNO, sizeof(m_record.szIDNO)); }
int CDevBase::GetId() const { return m_record.nID; }
int CDevBase::GetChannelCount() const { return m_record.cChnCount; }
CString CDevBase::GetSimNumber() const { return Text(m_record.szShowText, sizeof(m_record.szShowText)); }
int CDevBase::GetAbility() const { return m_record.nValue100; }
int CDevBase::GetType() const { return m_record.nDevType; }
int CDevBase::GetInfoValue() const { return m_record.nValue88; }
int CDevBase::GetIconKind() const { return m_record.cValue105; }
int CDevBase::GetParentGroupId() const { return m_record.nParentID; }

CString CDevBase::GetSecondaryText() const
{
    return IsDeviceTextUtf8() ? Text(m_record.szNameEx, sizeof(m_record.szNameEx)) : GetSimNumber();
}

// The base reads no type-dependent part of the record, so this and the four methods after it
// answer empty or 0.
CString CDevBase::GetIoName(int index) const { return CString(); }
int CDevBase::GetIoCount() const { return 0; }
CString CDevBase::GetSensorName(int index) const { return CString(); }
CString CDevBase::GetDriverName() const { return CString(); }
CString CDevBase::GetDriverPhone() const { return CString(); }
int CDevBase::GetProtocolKind() const { return m_record.cSettings[DEVINFO_PROTOCOL_KIND]; }
int CDevBase::GetSubType() const { return m_record.cSettings[DEVINFO_SUB_TYPE]; }

bool CDevBase::UpdateRunStatus(const GPSVehiStatus& status, bool onlyIfNewer)
{
    return m_runStatus.Update(status, onlyIfNewer);
}

void CDevBase::GetRunStatus(GPSVehiStatus& out) const { m_runStatus.Copy(out); }
bool CDevBase::CheckRunStatusBits() const { return m_runStatus.CheckBits(); }

// Gives the run status with the device's fixed position in place of the reported one when the
// fixed flag is set. Only longitude and latitude are replaced; the rest stays as reported.
void CDevBase::GetRunStatusFixed(GPSVehiStatus& out) const
{
    m_runStatus.Copy(out);
    if (!m_record.cSettings[DEVINFO_FIXED_FLAG])
        return;
    // Conversion works on local copies, so the stored point keeps its own map type and is not
    // converted a second time by the next call.
    int32_t longitude = m_record.nValue208, latitude = m_record.nValue212;
    CGpsConverter::ConvertPoint(m_record.cSettings[DEVINFO_FIXED_MAP_TYPE], longitude, latitude);
    out.gps.nLongitude = longitude;
    out.gps.nLatitude = latitude;
}

void CDevBase::SetFixedPosition(int flag, int mapType, int32_t longitude, int32_t latitude)
{
    // Flag and map type are kept in one byte each, so they must lie within 0 to 255; a flag of 256
    // would be stored as 0.
    m_record.cSettings[DEVINFO_FIXED_FLAG] = static_cast<uint8_t>(flag);
    m_record.cSettings[DEVINFO_FIXED_MAP_TYPE] = static_cast<uint8_t>(mapType);
    m_record.nValue208 = longitude;
    m_record.nValue212 = latitude;
}

void CDevBase::SetAlarmFlag(int flag) { m_nAlarmFlag = flag; }
int CDevBase::GetAlarmFlag() const { return m_nAlarmFlag; }
void CDevBase::SetAddressText(const CString& text) { m_strAddress = text; }

CString CDevBase::GetPositionText() const
{
    const GpsBlock gps = m_runStatus.GetStatus().gps;
    CString longitude = FormatGpsLongitude(gps), latitude = FormatGpsLatitude(gps);
    // Half a position is useless, so one empty part empties the whole text.
    if (longitude.IsEmpty() || latitude.IsEmpty())
        return CString();
    return longitude + L", " + latitude;
}

// Without an address the coordinates stand in, which is also what appears once AgeAddress has
// dropped an old address.
CString CDevBase::GetAddressText() const { return m_strAddress.IsEmpty() ? GetPositionText() : m_strAddress; }

int CDevBase::IsAddressPending() const { return m_nAddressPending; }
void CDevBase::SetAddressPending(int pending) { m_nAddressPending = pending; }

void CDevBase::AgeAddress(int succeeded)
{
    if (succeeded) {
        m_nAddressAge = 0;
        return;
    }
    // The first and second failure in a row keep the old address and the third clears it. The
    // count is not reset here, so further failures clear again until a success sets it to 0.
    if (++m_nAddressAge >= kAddressMaxFailures)
        m_strAddress = CString();
}

bool CDevBase::HasAlarmStatus() const
{
    if (!GetOnline())
        return false;
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // replaces it in between.
    DescribeAlarmStatusFn describe = g_describe.load();
    return describe && describe(m_runStatus.GetStatus().gps, this) != 0;
}

bool CDevBase::IsLongOffline() const
{
    if (GetOnline())
        return false;
    SYSTEMTIME last, now;
    UnpackDateTime(m_runStatus.GetStatus().gps.nValue0, last);
    GetDevNow(now);
    // Real elapsed time: the date key's 356-day years would make every device long offline for two
    // weeks after New Year. A status without a calendar date keeps the key's answer.
    FILETIME check;
    // The conversion serves only as a validity test; the file time itself is not used. An
    // impossible date such as month 0 fails it and falls through to the key comparison. The limit
    // is exclusive: exactly 280800 seconds is not yet long offline.
    if (SystemTimeToFileTime(&last, &check))
        return DiffSystemTimeSeconds(now, last) > kLongOfflineSeconds;
    return GetDateTimeKey(now) - GetDateTimeKey(last) > kLongOfflineSeconds;
}

int CDevBase::GetServiceState() const { return m_runStatus.GetServiceState(); }

void CDevBase::GetServiceInfo(int& state, int& days) const
{
    state = m_runStatus.GetServiceState();
    days = m_runStatus.GetDayCount();
}

bool CDevBase::IsServiceExpired() const { return m_runStatus.GetServiceState() == DEV_SERVICE_EXPIRED; }

// Takes over what was gathered while running, but not m_record: online flag, fixed position and
// names remain this object's own. A new session member must be added here, or it is lost when one
// object takes over from another.
void CDevBase::TakeSessionState(const CDevBase& from)
{
    m_nAlarmFlag = from.m_nAlarmFlag;
    m_strAddress = from.m_strAddress;
    m_nAddressPending = from.m_nAddressPending;
    m_nAddressAge = from.m_nAddressAge;
    m_nAddressLongitude = from.m_nAddressLongitude;
    m_nAddressLatitude = from.m_nAddressLatitude;
    m_nPtzMaskA = from.m_nPtzMaskA;
    m_nPtzMaskB = from.m_nPtzMaskB;
    m_runStatus.TakeStatusFrom(from.m_runStatus);
    m_strNetAddress = from.m_strNetAddress;
    m_nNetPort = from.m_nNetPort;
}

void CDevBase::SetAddressPosition(int32_t longitude, int32_t latitude)
{
    m_nAddressLongitude = longitude;
    m_nAddressLatitude = latitude;
}

bool CDevBase::IsAddressPosition(int32_t longitude, int32_t latitude) const
{
    // The comparison is exact, so a move of a single unit counts as a new position. Both values
    // start at 0, which a fresh device therefore matches.
    return m_nAddressLongitude == longitude && m_nAddressLatitude == latitude;
}

void CDevBase::UpdatePtzSwitchBits(int command, int channel)
{
    // Shifting a 32-bit value by 32 or more, or by a negative count, is undefined, hence the range
    // check before the shift.
    if (channel < 0 || channel > 31)
        return;
    uint32_t bit = 1u << channel;
    // Commands come in on and off pairs: 14 and 15 for mask A, 16 and 17 for mask B. For channel 3
    // the bit is 8, so 14 sets it and 15 clears it without touching the other channels.
    switch (command) {
    case 14:
        m_nPtzMaskA |= bit;
        break;
    case 15:
        m_nPtzMaskA &= ~bit;
        break;
    case 16:
        m_nPtzMaskB |= bit;
        break;
    case 17:
        m_nPtzMaskB &= ~bit;
        break;
    default:
        break;
    }
}

// Here mask selects the set, 0 for A and 1 for B; another selector or a channel outside 0 to 31
// reads as off.
int CDevBase::GetPtzSwitchBit(int mask, int channel) const
{
    if (channel < 0 || channel > 31)
        return 0;
    if (mask == 0)
        return (m_nPtzMaskA >> channel) & 1;
    if (mask == 1)
        return (m_nPtzMaskB >> channel) & 1;
    return 0;
}

void CDevBase::SetNetAddress(uint32_t address, int port)
{
    // The bytes are printed in memory order, so the address must arrive in network byte order,
    // with its first number in the lowest byte.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&address);
    m_strNetAddress.Format(L"%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    m_nNetPort = port;
}
