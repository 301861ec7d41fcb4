#pragma once
#include <cstdint>
#include "cobject.h"
#include "cstring.h"
#include "devices/devrecords.h"
#include "devices/devrunstatus.h"

// The alarm subsystem's status description of a GPS block (with record byte 202): non-zero when the
// description is not empty. Until that subsystem provides it, no device reports an alarm status.
typedef int (*DescribeAlarmStatusFn)(const GpsBlock& block, const class CDevBase* device);
void SetDescribeAlarmStatusFunction(DescribeAlarmStatusFn describe);

// One vehicle or device: the record as the device-list download delivered it and the device's volatile
// state. No lock of its own: read and changed on the main thread, and on linkdesk threads only under
// the device store's lock.
class CDevBase : public CObject {
    DECLARE_DYNAMIC(CDevBase)

public:
    ~CDevBase() override = default;

    virtual const DevInfoRecord* GetDeviceInfo() const;
    virtual void SetDeviceInfo(const DevInfoRecord& record);
    // Lays a device-change notice into the record; false (nothing changed) for a null or short notice.
    virtual bool ApplyChangeNotice(const void* notice, size_t bytes);
    virtual int GetOnline() const;
    virtual void SetOnline(int online);
    virtual CString GetName() const;
    virtual CString GetIdno() const;
    virtual int GetId() const;
    virtual int GetChannelCount() const;
    virtual CString GetChannelName(int index) const = 0;
    virtual CString GetSimNumber() const;
    virtual int GetAbility() const;
    virtual int GetType() const;
    virtual int GetInfoValue() const;
    virtual int GetIconKind() const;
    virtual int GetParentGroupId() const;
    virtual CString GetSecondaryText() const;
    virtual CString GetIoName(int index) const;
    virtual int GetIoCount() const;
    virtual CString GetSensorName(int index) const;
    virtual CString GetDriverName() const;
    virtual CString GetDriverPhone() const;
    virtual int GetProtocolKind() const;
    virtual int GetSubType() const;
    virtual bool UpdateRunStatus(const GPSVehiStatus& status, bool onlyIfNewer);
    virtual void GetRunStatus(GPSVehiStatus& out) const;
    virtual bool CheckRunStatusBits() const;
    virtual void GetRunStatusFixed(GPSVehiStatus& out) const;
    virtual void SetFixedPosition(int flag, int mapType, int32_t longitude, int32_t latitude);
    virtual void SetAlarmFlag(int flag);
    virtual int GetAlarmFlag() const;
    virtual void SetAddressText(const CString& text);
    virtual CString GetAddressText() const;
    virtual int IsAddressPending() const;
    virtual void SetAddressPending(int pending);
    virtual void AgeAddress(int succeeded);
    virtual bool HasAlarmStatus() const;
    virtual bool IsLongOffline() const;
    virtual int GetServiceState() const;
    virtual void GetServiceInfo(int& state, int& days) const;
    virtual bool IsServiceExpired() const;

    bool IsMdvr() const { return GetType() == 1; }
    bool IsMobile() const { return GetType() == 2; }
    bool IsDvs() const { return GetType() == 3; }
    bool IsAddressFresh() const { return m_nAddressAge <= 0; }
    void SetAddressPosition(int32_t longitude, int32_t latitude);
    bool IsAddressPosition(int32_t longitude, int32_t latitude) const;
    // Commands 14/15 set/clear the channel's bit in mask A, 16/17 in mask B.
    void UpdatePtzSwitchBits(int command, int channel);
    int GetPtzSwitchBit(int mask, int channel) const;
    // The IPv4 address in network order.
    void SetNetAddress(uint32_t address, int port);
    // What a device learnt during the session (alarm flag, address, PTZ bits, running status, network
    // address), for the object of another type that replaces it.
    void TakeSessionState(const CDevBase& from);
    CString GetNetAddressText() const { return m_strNetAddress; }
    int GetNetPort() const { return m_nNetPort; }

protected:
    CDevBase();
    // The address text when none is cached: the position of the running status.
    CString GetPositionText() const;
    CString Text(const char* field, size_t width) const;
    // "%s%d" of a language text and index + 1.
    static CString NumberedText(int languageId, int index);

    DevInfoRecord m_record;
    int m_nAlarmFlag;
    CString m_strAddress;
    int m_nAddressPending;
    int m_nAddressAge;
    int32_t m_nAddressLongitude;
    int32_t m_nAddressLatitude;
    uint32_t m_nPtzMaskA;
    uint32_t m_nPtzMaskB;
    CDevRunStatus m_runStatus;
    CString m_strNetAddress;
    int m_nNetPort;
};
