/*
 * Runs five downloads: application information, user information, device list, alarm shield and
 * map markers. Each Start ends its previous run, opens a handle, registers a static callback with
 * this object as user pointer and starts; the callback takes in records by kind, hands them to the
 * shared stores and posts the outcome to the window. Application information must be complete
 * before the device list starts, because its character set field decides how the list is
 * requested. m_lock guards the application record and the collected shield types.
 */
#include "shell/postloginloader.h"
#include <cstring>
#include "map/alarmshieldset.h"
#include "shell/clientapp.h"
#include "devices/devfactory.h"
#include "devices/devgroup.h"
#include "devices/devstore.h"
#include "map/mapmarkerstore.h"
#include "core/useroptions.h"

namespace {
// User-information parts and their sizes as delivered.
const uint32_t kUserInfoParts = 0x37;
// These sizes travel with the raw record pointers to the receivers, which cannot tell the length
// from the pointer, so they must match what is delivered.
const size_t kPartSwitches = 4;
const size_t kPartRights = 1028;
const size_t kPartOptions = 28;
}  // namespace

// A null handle means that download is not running, which the Stop methods test. The application
// record starts zeroed, so GetAppInfo gives defined values before any download.
CPostLoginLoader::CPostLoginLoader()
    : m_hWnd(nullptr), m_nMessage(0), m_hDevices(nullptr), m_hShield(nullptr), m_hMarkers(nullptr), m_hAppInfo(nullptr),
      m_dwUserInfoParts(kUserInfoParts), m_hUserInfo(nullptr), m_bUserExtraReceived(false), m_appInfo()
{
}

// The callbacks hold a plain pointer to this object, so every download has to end before the
// members go away.
CPostLoginLoader::~CPostLoginLoader() { StopAll(); }

// Call this before the first Start: while no window is set, Notify drops its steps and they are
// not repeated later.
void CPostLoginLoader::SetWindow(HWND hWnd, UINT message)
{
    m_hWnd = hWnd;
    m_nMessage = message;
}

// Posting returns at once, so a callback never waits for the window's thread. Sending instead
// could deadlock when that thread is inside a Stop call waiting for the download to end.
void CPostLoginLoader::Notify(int step, LPARAM value)
{
    if (m_hWnd)
        ::PostMessageW(m_hWnd, m_nMessage, static_cast<WPARAM>(step), value);
}

// Returns a copy made under the lock, so the caller can read it while a callback replaces the
// original.
AppInfoRecord CPostLoginLoader::GetAppInfo() const
{
    AppInfoRecord record;
    CAutoLock guard(&m_lock);
    memcpy(&record, m_appInfo, sizeof record);
    return record;
}

// Each Stop accepts a download that was never started, so this can be called at any time and more
// than once.
void CPostLoginLoader::StopAll()
{
    StopDeviceList();
    StopAppInfo();
    StopAlarmShield();
    StopMapMarkers();
    StopUserInfo();
}

// ---- application information --------------------------------------------------------------

void CPostLoginLoader::StartAppInfo()
{
    // Ends the earlier run first; otherwise its handle would be overwritten and lost, and its
    // callback could still write into the record cleared below.
    StopAppInfo();
    Notify(LOADER_STEP_STARTED, 0);
    {
        CAutoLock guard(&m_lock);
        memset(m_appInfo, 0, sizeof m_appInfo);
    }
    LINKDESK_DOWNOpenAppInfo(&m_hAppInfo);
    LINKDESK_DOWNRegAppInfoCB(m_hAppInfo, this, OnAppInfo);
    LINKDESK_DOWNStartAppInfo(m_hAppInfo);
}

void CPostLoginLoader::StopAppInfo()
{
    if (!m_hAppInfo)
        return;
    // Stop comes before Close so that the handle is idle when it is released; setting it to null
    // makes a second call do nothing.
    LINKDESK_DOWNStopAppInfo(m_hAppInfo);
    LINKDESK_DOWNCloseAppInfo(m_hAppInfo);
    m_hAppInfo = nullptr;
}

void CALLBACK CPostLoginLoader::OnAppInfo(int kind, intptr_t value, void* user)
{
    CPostLoginLoader* self = static_cast<CPostLoginLoader*>(user);
    if (kind == 1 && value) {
        CAutoLock guard(&self->m_lock);
        memcpy(self->m_appInfo, reinterpret_cast<const void*>(value), sizeof self->m_appInfo);
    } else if (kind == LINKDESK_DOWN_END_FAILED) {
        self->Notify(LOADER_STEP_FAILED, 0);
    } else if (kind == LINKDESK_DOWN_END_OK) {
        // GetAppInfo takes the lock itself, so it is called with the lock not held. The
        // application gets the record before the message is posted, so the window's handler
        // already finds it there.
        AppInfoRecord record = self->GetAppInfo();
        if (CClientApp* app = GetClientApp())
            app->SetAppInfo(record);
        self->Notify(LOADER_STEP_APPINFO, static_cast<LPARAM>(record.dwClientVersion));
    }
}

// ---- user information ---------------------------------------------------------------------

void CPostLoginLoader::StartUserInfo()
{
    StopUserInfo();
    Notify(LOADER_STEP_STARTED, 0);
    // Reset before the start, since the callback may set it as soon as the download runs. A value
    // left from an earlier run would hide that part 2 is missing.
    m_bUserExtraReceived = false;
    LINKDESK_DEVOpenUserInfoDown(&m_hUserInfo);
    LINKDESK_DEVRegUserInfoDownCB(m_hUserInfo, this, OnUserInfo);
    // The mask has one bit per part: 0x37 is binary 110111, which asks for parts 0, 1, 2, 4 and 5,
    // the ones OnUserInfo handles. A new case there also needs its bit here.
    LINKDESK_DEVSetUserInfoConfigDown(m_hUserInfo, m_dwUserInfoParts);
    LINKDESK_DEVStartUserInfoDown(m_hUserInfo);
}

void CPostLoginLoader::StopUserInfo()
{
    if (!m_hUserInfo)
        return;
    LINKDESK_DEVStopUserInfoDown(m_hUserInfo);
    LINKDESK_DEVCloseUserInfoDown(m_hUserInfo);
    m_hUserInfo = nullptr;
}

void CALLBACK CPostLoginLoader::OnUserInfo(int kind, int part, intptr_t value, void* user)
{
    CPostLoginLoader* self = static_cast<CPostLoginLoader*>(user);
    const void* record = reinterpret_cast<const void*>(value);
    if (kind == 1 && record) {
        // Each part goes to its receiver on arrival, not at the end, so a download that fails
        // midway leaves the parts already received in place.
        switch (part) {
        case 0:
            CServerSwitches::GetInstance().SetFromServer(record, kPartSwitches);
            break;
        case 1:
            CRightList::GetInstance().SetFromServer(record, kPartRights);
            break;
        case 2:
            CUserInfoExtra::GetInstance().Set(true, record, CUserInfoExtra::kRecordSize);
            self->m_bUserExtraReceived = true;
            break;
        case 4:
            if (CClientApp* app = GetClientApp()) {
                int32_t number;
                // The record arrives as untyped bytes, so the number is copied out instead of
                // being read through a cast pointer.
                memcpy(&number, record, sizeof number);
                app->SetUserInfoNumber(number);
            }
            break;
        case 5:
            CClientOptions::GetInstance().SetFromServer(record, kPartOptions);
            break;
        default:
            break;
        }
    } else if (kind == LINKDESK_DOWN_END_FAILED) {
        self->Notify(LOADER_STEP_FAILED, 0);
    } else if (kind == LINKDESK_DOWN_END_OK) {
        // Without part 2 the user has no map start: an all-zero record counts as received.
        if (!self->m_bUserExtraReceived)
            CUserInfoExtra::GetInstance().Set(false, nullptr, 0);
        self->Notify(LOADER_STEP_USERINFO, 0);
    }
}

// ---- device list --------------------------------------------------------------------------

void CPostLoginLoader::StartDeviceList()
{
    StopDeviceList();
    Notify(LOADER_STEP_STARTED, 0);
    LINKDESK_DEVOpenDevDownEx(&m_hDevices);
    // Has to be set between opening and starting. If the application information has not arrived,
    // the zeroed record fails this test and the list is requested without the setting.
    if (GetAppInfo().bCharSet == 1)
        LINKDESK_DEVSetCharEx(m_hDevices, 1);
    LINKDESK_DEVRegDevDownCBEx(m_hDevices, this, OnDeviceList);
    LINKDESK_DEVStartDevDownEx(m_hDevices, 0, 0);
}

void CPostLoginLoader::StopDeviceList()
{
    if (m_hDevices) {
        // Returns once the download thread has ended: no callback touches the collections after it.
        LINKDESK_DEVStopDevDownEx(m_hDevices);
        LINKDESK_DEVCloseDevDownEx(m_hDevices);
        m_hDevices = nullptr;
    }
    // Runs even without an open handle, and only after the download has ended, because the
    // callback fills these maps without a lock.
    FreeCollected();
}

// The maps hold plain pointers, so clearing them alone would leak the objects. Emptying them after
// the deletes makes a repeated call harmless.
void CPostLoginLoader::FreeCollected()
{
    for (auto& d : m_devices)
        delete d.second;
    m_devices.clear();
    for (auto& g : m_groups)
        delete g.second;
    m_groups.clear();
}

void CALLBACK CPostLoginLoader::OnDeviceList(int kind, intptr_t value, void* user)
{
    CPostLoginLoader* self = static_cast<CPostLoginLoader*>(user);
    const void* record = reinterpret_cast<const void*>(value);
    if (kind == 0 && record) {
        DevInfoRecord info;
        memcpy(&info, record, sizeof info);
        CDevBase* device = CDevFactory::CreateDevice(info.nDevType);
        // A device type the factory gives no object for is skipped, and the rest of the list
        // carries on.
        if (!device)
            return;
        device->SetDeviceInfo(info);
        // The first record of an id is kept; a later duplicate is dropped with its object.
        if (!self->m_devices.emplace(static_cast<uint32_t>(info.nID), device).second)
            delete device;
    } else if (kind == 1 && record) {
        GPSGroupInfo info;
        memcpy(&info, record, sizeof info);
        CDevGroup* group = new CDevGroup();
        group->SetRecord(info);
        if (!self->m_groups.emplace(static_cast<uint32_t>(info.nGroupID), group).second)
            delete group;
    } else if (kind == LINKDESK_DOWN_END_FAILED) {
        self->Notify(LOADER_STEP_FAILED, 0);
    } else if (kind == LINKDESK_DOWN_END_OK) {
        // The collected maps use unsigned keys and the store's maps signed ones, so each id is
        // converted back: -1 is collected as 4294967295 and handed over as -1. Only the pointers
        // are copied, not the objects.
        DevObjectMap devices;
        for (const auto& d : self->m_devices)
            devices.emplace(static_cast<int>(d.first), d.second);
        GroupObjectMap groups;
        for (const auto& g : self->m_groups)
            groups.emplace(static_cast<int>(g.first), g.second);
        CDevStore::GetInstance().MergeFrom(devices, groups);
        self->Notify(LOADER_STEP_DEVICES, 0);
    }
}

// ---- alarm shield -------------------------------------------------------------------------

void CPostLoginLoader::StartAlarmShield()
{
    StopAlarmShield();
    Notify(LOADER_STEP_STARTED, 0);
    {
        // Types from an earlier run must not mix with the new ones, so the set is emptied before
        // the download can add to it.
        CAutoLock guard(&m_lock);
        m_shieldTypes.clear();
    }
    LINKDESK_DEVOpenArmShieldDown(&m_hShield);
    LINKDESK_DEVRegArmShieldDownCB(m_hShield, this, OnAlarmShield);
    LINKDESK_DEVStartArmShieldDown(m_hShield);
}

void CPostLoginLoader::StopAlarmShield()
{
    if (!m_hShield)
        return;
    LINKDESK_DEVStopArmShieldDown(m_hShield);
    LINKDESK_DEVCloseArmShieldDown(m_hShield);
    m_hShield = nullptr;
}

void CALLBACK CPostLoginLoader::OnAlarmShield(int kind, intptr_t value, void* user)
{
    CPostLoginLoader* self = static_cast<CPostLoginLoader*>(user);
    if (kind == 1 && value) {
        int32_t type;
        memcpy(&type, reinterpret_cast<const void*>(value), sizeof type);
        // The set drops repeats: 5, 7, 5 leaves 5 and 7.
        CAutoLock guard(&self->m_lock);
        self->m_shieldTypes.insert(type);
    } else if (kind == LINKDESK_DOWN_END_FAILED) {
        self->Notify(LOADER_STEP_FAILED, 0);
    } else if (kind == LINKDESK_DOWN_END_OK) {
        // The set is copied under the lock and assigned after its release, so m_lock is not held
        // during the call into the shared set. A failed download never gets here and assigns
        // nothing.
        std::set<int32_t> types;
        {
            CAutoLock guard(&self->m_lock);
            types = self->m_shieldTypes;
        }
        CAlarmShieldSet::GetInstance().Assign(types);
        self->Notify(LOADER_STEP_SHIELD, 0);
    }
}

// ---- map markers --------------------------------------------------------------------------

void CPostLoginLoader::StartMapMarkers()
{
    StopMapMarkers();
    Notify(LOADER_STEP_STARTED, 0);
    LINKDESK_DEVOpenMapTabDown(&m_hMarkers);
    LINKDESK_DEVRegMapTabDownCB(m_hMarkers, this, OnMapMarkers);
    LINKDESK_DEVStartMapTabDown(m_hMarkers);
}

void CPostLoginLoader::StopMapMarkers()
{
    if (!m_hMarkers)
        return;
    LINKDESK_DEVStopMapTabDown(m_hMarkers);
    LINKDESK_DEVCloseMapTabDown(m_hMarkers);
    m_hMarkers = nullptr;
}

// Markers and routes go to the store one by one as they arrive and nothing is collected in this
// object. After a failure, the ones already put stay there.
void CALLBACK CPostLoginLoader::OnMapMarkers(int kind, intptr_t value, void* user)
{
    CPostLoginLoader* self = static_cast<CPostLoginLoader*>(user);
    const void* record = reinterpret_cast<const void*>(value);
    if (kind == 4) {
        // Shape kind 1 is a point; every other kind is an area.
        const MapMarkerRecord* marker = static_cast<const MapMarkerRecord*>(record);
        if (marker && marker->nShapeKind == MAP_SHAPE_POINT)
            CMapMarkerStore::GetInstance().PutPoint(marker);
        else if (marker)
            CMapMarkerStore::GetInstance().PutArea(marker);
    } else if (kind == 5) {
        // Routes are 215 KiB: handed to the store as they are, never copied here.
        if (record)
            CMapMarkerStore::GetInstance().PutRoute(static_cast<const MapRouteRecord*>(record));
    } else if (kind == LINKDESK_DOWN_END_FAILED) {
        self->Notify(LOADER_STEP_FAILED, 0);
    } else if (kind == LINKDESK_DOWN_END_OK) {
        // The data is already in the store, so this step only reports that the download is
        // complete.
        self->Notify(LOADER_STEP_MARKERS, 0);
    }
}
