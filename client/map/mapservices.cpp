/*
 * Supplies the fallback answers and the switch between them and the program's own object. Get
 * follows one atomic pointer that starts at the defaults, so callers can ask before anything is
 * installed.
 */
#include "map/mapservices.h"
#include <atomic>

namespace {
const CMapServices g_defaults;
std::atomic<const CMapServices*> g_installed{&g_defaults};
}

CMapServices::~CMapServices() = default;

int CMapServices::GetMapType() const { return 0; }
void CMapServices::SetMapType(int) const {}
int CMapServices::GetUiStyle() const { return 0; }
int CMapServices::GetViewMode() const { return 0; }
void CMapServices::SetViewMode(int) const {}
bool CMapServices::IsFullScreen() const { return false; }
void CMapServices::ToggleFullScreen() const {}
// True together with the zero start view below: a caller that checks for the record first goes on
// and reads zeros.
bool CMapServices::IsUserInfoReceived() const { return true; }

void CMapServices::GetStartView(int32_t& longitude, int32_t& latitude, int& zoom) const
{
    longitude = latitude = 0;
    zoom = 0;
}

CString CMapServices::GetServerWebRoot() const { return CString(); }
void CMapServices::OpenWebPage(const CString&) const {}
void CMapServices::RequestRestart() const {}
void CMapServices::ShowGeoQueryDlg(const MapMarkerRecord&) const {}
void CMapServices::MarkDeviceItem(int) const {}
void CMapServices::RunVehicleCommand(int commandTextId, CDevBase*) const { (void)commandTextId; }
void CMapServices::SetMapVehicleMenu(void*, void*, CDevBase*) const {}
// Cleared, so entries the caller's list held before do not pass for captions.
void CMapServices::GetMapAdminTextIds(CDevBase*, std::vector<int>& adminTextIds) const { adminTextIds.clear(); }
void CMapServices::AddMapTypeEntries(HMENU, int&) const {}

// False reads as a cancelled editor, and the marker is left untouched.
bool CMapServices::RunMarkerEditor(int, const CString&, const CString&, const CString&, MapMarkerRecord&) const
{
    return false;
}

void CMapServices::AddToMyMap(const MapMarkerRecord&) const {}
void CMapServices::DispatchToMembers(int32_t, int32_t, const std::vector<std::pair<int, CString>>&) const {}
void CMapServices::ShowPictureViewer() const {}

bool CMapServices::RunRouteEditor(const CString&, const CString&, MapRouteRecord&) const { return false; }
void CMapServices::AddRouteToMyMap(const MapRouteRecord&) const {}
CDlgMapView* CMapServices::GetMapView(int) const { return nullptr; }

// The reference is to the object installed at this moment; a later Install does not redirect it.
const CMapServices& CMapServices::Get() { return *g_installed.load(); }

// Null selects the defaults, which keeps the pointer Get dereferences non-null.
void CMapServices::Install(const CMapServices* services) { g_installed.store(services ? services : &g_defaults); }
