#pragma once
#include <windows.h>

// The system's network-connection call behind one seam, so tests can see what would be connected.
class CNetConnector {
public:
    CNetConnector() = default;
    virtual ~CNetConnector() = default;

    static CNetConnector* System();

    // Connects "X:" to \\server\share with the user and password as separate fields, replacing a
    // connection of that letter; not remembered in the user's profile. NO_ERROR or the system's code.
    virtual DWORD Connect(const wchar_t* localName, const wchar_t* remoteName, const wchar_t* user,
                          const wchar_t* password);
};
