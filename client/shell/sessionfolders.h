#pragma once
#include <windows.h>
#include "cstring.h"

// The session's folder (the user's and server's) and the folders made in it for what is kept per
// session: poll groups, preview layouts, the devices' own logins and the alarm linkage.
class CSessionFolders {
public:
    // Makes the folders of the session and points the session's stores at them.
    void Prepare(LPCWSTR user, LPCWSTR server);

    CString GetUserFolder() const { return m_strUserFolder; }
    CString GetPreviewFolder() const { return m_strPreviewFolder; }
    CString GetAlarmActionDir() const { return m_strAlarmActionFolder; }
    CString GetDevUserInfoFolder() const { return m_strDevUserInfoFolder; }
    CString GetPollGroupFolder() const { return m_strPollGroupFolder; }

private:
    CString m_strUserFolder;
    CString m_strPreviewFolder;
    CString m_strAlarmActionFolder;
    CString m_strDevUserInfoFolder;
    CString m_strPollGroupFolder;
};
