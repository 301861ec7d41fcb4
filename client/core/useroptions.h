#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>
#include "cstring.h"
#include "lock.h"

// What the client offers, decided by the installation (feature bits of Versions.ini) and, after each
// login, by the user-information download (server switches, rights, map start, display flags). The
// download writes them on linkdesk's threads while the main thread waits for the login; afterwards
// only the main thread reads and changes them.

// The bits of Versions.ini's Client value that this client reads (bit 2 and bits 8 to 31 are unused).
namespace FeatureBit {
constexpr int kStandardEdition = 0;
constexpr int kPttIntercom = 1;
constexpr int kPlatformTitle = 3;
constexpr int kStationEdition = 4;
constexpr int kDeviceCallEdition = 5;
constexpr int kSeashipEdition = 6;
constexpr int kDeviceListEdition = 7;
}  // namespace FeatureBit

class CFeatureBits {
public:
    CFeatureBits() = default;
    static CFeatureBits& GetInstance();
    // VERSIONS/Client of programFolder + "Versions.ini", default 0.
    void Load(LPCWSTR programFolder);
    void SetMask(uint32_t mask) { m_dwMask = mask; }
    // The windows below the shell ask their hosts by bit number (FeatureBit).
    bool HasFeature(int bit) const { return bit >= 0 && bit < 32 && (m_dwMask >> bit) & 1u; }
    // The standard report plug-in and configuration plug-in 5; no fee texts, fleet counts or the
    // menu entries of the fee and statistics.
    bool IsStandardEdition() const { return HasFeature(FeatureBit::kStandardEdition); }
    // Talk to a vehicle goes through the push-to-talk intercom.
    bool HasPttIntercom() const { return HasFeature(FeatureBit::kPttIntercom); }
    // The platform title on the login dialog, the top bar and About, and the branded exit question.
    bool HasPlatformTitle() const { return HasFeature(FeatureBit::kPlatformTitle); }
    // The station report plug-in.
    bool IsStationEdition() const { return HasFeature(FeatureBit::kStationEdition); }
    // Talk is a call of the driver's phone; the large login dialog; the title right of the tabs.
    bool IsDeviceCallEdition() const { return HasFeature(FeatureBit::kDeviceCallEdition); }
    // The seaship report plug-in.
    bool IsSeashipEdition() const { return HasFeature(FeatureBit::kSeashipEdition); }
    // The device list without its type row and its tab named "Device list".
    bool IsDeviceListEdition() const { return HasFeature(FeatureBit::kDeviceListEdition); }

private:
    CString m_strPath;
    uint32_t m_dwMask = 0;
};

class CServerSwitches {
public:
    static CServerSwitches& GetInstance();
    // The record's first u32; a record shorter than 4 bytes changes nothing.
    void SetFromServer(const void* record, size_t length);
    bool HasSwitch(int bit) const { return bit >= 0 && bit < 32 && (m_dwMask >> bit) & 1u; }
    bool HasSwitch0() const { return HasSwitch(0); }
    bool HasSwitch1() const { return HasSwitch(1); }
    bool HasSwitch2() const { return HasSwitch(2); }
    bool HasSwitch3() const { return HasSwitch(3); }

private:
    uint32_t m_dwMask = 0xFFFFFFFFu;
};

class CRightList {
public:
    static CRightList& GetInstance();
    // u32 all-rights value, then the comma-separated rights text (ANSI, bounded by the record).
    void SetFromServer(const void* record, size_t length);
    bool HasRight(int id);
    // HasRight; without the right the operator is told so (text 35104).
    bool CheckRight(int id);
    int GetAllRights();

private:
    CLock m_lock;
    std::vector<int32_t> m_rights;
    int32_t m_nAllRights = -1;
};

class CUserInfoExtra {
public:
    static constexpr size_t kRecordSize = 144;
    static CUserInfoExtra& GetInstance();
    // Copies the record (at most 144 bytes, the rest zero) when given; marks received either way.
    void Set(bool hasRecord, const void* record, size_t length);
    bool IsReceived() const { return m_nReceived != 0; }
    int32_t GetLongitude() const;
    int32_t GetLatitude() const;
    uint32_t GetMapStartValue() const;
    CString FormatLongitude() const;
    CString FormatLatitude() const;

private:
    uint8_t m_record[kRecordSize] = {};
    int32_t m_nReceived = 0;
};

class CClientOptions {
public:
    static constexpr int kFlagCount = 28;
    CClientOptions();
    static CClientOptions& GetInstance();

    int GetLayoutMode() const { return m_nLayoutMode; }
    void SetLayoutMode(int mode) { m_nLayoutMode = mode; }
    void SetEventListFlag(uint32_t flag) { m_dwEventList = flag; }
    uint32_t GetEventListFlag() const { return m_dwEventList; }
    void SetSwitchC(uint32_t value) { m_dwSwitchC = value; }
    uint32_t GetSwitchC() const { return m_dwSwitchC; }
    bool IsFullScreen() const { return m_dwFullScreen != 0; }
    void ToggleFullScreen() { m_dwFullScreen = m_dwFullScreen ? 0 : 1; }

    // The 28 display flags (bytes), then ApplyServerFlags. A shorter record leaves the rest as it was.
    void SetFromServer(const void* record, size_t length);
    void ApplyServerFlags();
    bool GetFlag(int index) const { return index >= 0 && index < kFlagCount && m_flags[index] != 0; }

    bool GetFlagA() const { return GetFlag(0); }
    bool GetFlagB() const { return GetFlag(2); }
    bool GetFlagC() const { return GetFlag(3); }
    bool GetFlag4() const { return GetFlag(4); }
    bool GetFlagD() const { return GetFlag(5); }
    bool GetFlagE() const { return GetFlag(6); }
    bool GetFlagF() const { return GetFlag(7); }
    bool IsFlagGWithRight626() const;
    bool IsFlagHWithRight624() const;
    bool IsFlagIWithRight623() const;
    bool GetFlag11() const { return GetFlag(11); }
    bool GetFlag12() const { return GetFlag(12); }
    bool IsFlagHWithBit5() const;
    bool IsAnyRightFlag() const;
    bool AnyShownAndSwitchOn() const;

private:
    int32_t m_nLayoutMode;
    uint32_t m_dwEventList;
    uint32_t m_dwSwitchC;
    uint32_t m_dwFourth;
    uint32_t m_dwFullScreen;
    uint8_t m_flags[kFlagCount];
};
