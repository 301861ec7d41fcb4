/*
 * Answers the toolkit from the settings, options, language and path singletons, read at the moment
 * of the call so that a changed value shows on the next query. The two lookups search the device
 * store and copy names into the caller's strings. When the device is unknown they return false and
 * leave those strings as they were.
 */
#include "shell/shelluiservices.h"
#include "core/apppaths.h"
#include "core/clientconfig.h"
#include "core/langconfig.h"
#include "core/useroptions.h"
#include "devices/devbase.h"
#include "devices/devstore.h"
#include "lock.h"

int CShellUiServices::GetSpeedUnit() const { return GetAppSettings().GetSpeedUnit(); }
int CShellUiServices::GetLanguageIndex() const { return CLangConfig::GetInstance().GetLanguageIndex(); }
bool CShellUiServices::IsFullScreen() const { return CClientOptions::GetInstance().IsFullScreen(); }
CString CShellUiServices::GetMarkerPictureDir() const { return CAppPaths::GetInstance().GetMarkerPictureDir(); }
int CShellUiServices::GetDirPort() const { return GetAppSettings().GetDirPort(); }
void CShellUiServices::SetDirPort(int port) const { GetAppSettings().SetDirPort(port); }

bool CShellUiServices::FindChannelNameById(int deviceId, int channel, CString& channelName) const
{
    CDevStore& store = CDevStore::GetInstance();
    // Held until the return, because the found pointer is still read after the search.
    CAutoLock guard(store.GetLock());
    CDevBase* device = store.FindById(deviceId);
    if (!device)
        return false;
    channelName = device->GetChannelName(channel);
    return true;
}

bool CShellUiServices::FindDeviceByIdno(LPCWSTR deviceNumber, int channel, CString& name, CString& number,
                                        CString& channelName) const
{
    CDevStore& store = CDevStore::GetInstance();
    // Covers the search and all three reads, so they are made under one hold of the store's lock.
    CAutoLock guard(store.GetLock());
    CDevBase* device = store.FindByIdno(deviceNumber);
    if (!device)
        return false;
    name = device->GetName();
    number = device->GetIdno();
    channelName = device->GetChannelName(channel);
    return true;
}
