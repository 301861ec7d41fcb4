/*
 * Maps a drive letter to a network share through the Windows WNet calls, first dropping whatever
 * connection the letter already has.
 */
#include "netconnector.h"
#include <winnetwk.h>

CNetConnector* CNetConnector::System()
{
    static CNetConnector system;
    return &system;
}

DWORD CNetConnector::Connect(const wchar_t* localName, const wchar_t* remoteName, const wchar_t* user,
                             const wchar_t* password)
{
    ::WNetCancelConnection2W(localName, 0, TRUE);
    // Zeroed so that the fields not set here, lpProvider among them, are null and Windows finds
    // the provider itself.
    NETRESOURCEW resource = {};
    resource.dwType = RESOURCETYPE_DISK;
    resource.lpLocalName = const_cast<wchar_t*>(localName);
    resource.lpRemoteName = const_cast<wchar_t*>(remoteName);
    return ::WNetAddConnection2W(&resource, password, user, 0);
}
