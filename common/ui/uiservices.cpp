/*
 * Supplies the default answers of CUiServices and the pointer through which Get reaches the
 * installed object.
 */
#include "uiservices.h"

namespace {
// Answers through the base class methods while nothing is installed, so Get has an object to
// return in either case.
const CUiServices g_empty;
const CUiServices* g_pInstalled = nullptr;
}  // namespace

CUiServices::~CUiServices() {}

int CUiServices::GetSpeedUnit() const { return 0; }
int CUiServices::GetLanguageIndex() const { return 0; }
bool CUiServices::IsFullScreen() const { return false; }
CString CUiServices::GetMarkerPictureDir() const { return CString(); }
bool CUiServices::FindChannelNameById(int, int, CString&) const { return false; }
bool CUiServices::FindDeviceByIdno(LPCWSTR, int, CString&, CString&, CString&) const { return false; }

int CUiServices::GetDirPort() const { return 6605; }
void CUiServices::SetDirPort(int) const {}

const CUiServices& CUiServices::Get() { return g_pInstalled ? *g_pInstalled : g_empty; }
// Stores the bare pointer and deletes nothing, neither the old object nor the new one.
void CUiServices::Install(const CUiServices* pServices) { g_pInstalled = pServices; }
