#pragma once
#include <vector>
#include "cstring.h"

class CRecentCombo;

// The login dialog's saved logins, kept in its hidden recent list (an entry's text: SavedLogins):
// looked up by user and server, replaced after a login. The copies of the entries taken to do so are
// wiped once used.
class CSavedLoginList {
public:
    explicit CSavedLoginList(CRecentCombo& list) : m_list(list) {}

    // Saved logins from older versions hold the password itself: they get it protected.
    void ProtectPlainEntries();
    // The password and server of the user's first entry (on any server when `server` is null).
    bool Find(LPCWSTR user, LPCWSTR server, CString& password, CString& foundServer) const;
    // After a login: the user's entry for the server taken out, and put first when it is remembered.
    void Update(LPCWSTR user, LPCWSTR password, LPCWSTR server, bool remember);

private:
    std::vector<CString> Entries() const;
    void Put(const std::vector<CString>& entries);

    CRecentCombo& m_list;
};
