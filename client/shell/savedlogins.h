#pragma once
#include <vector>
#include "cstring.h"

// Saved logins of the login dialog: texts "user,password part,server" in a recent list. The password
// part is the password encrypted for this Windows account as hexadecimal text; an entry from an older
// version may hold the password itself and is still accepted.
namespace SavedLogins {

// The three parts; false for any other number of commas (such an entry matches nothing).
bool Split(const CString& entry, CString& user, CString& passwordPart, CString& server);
// The password of a password part; `wasPlain` says the part was not protected text.
CString RevealPassword(const CString& passwordPart, bool* wasPlain = nullptr);
// The entry for the list, with the password protected; false (nothing) when the system refuses to
// protect it: a password is never saved in the clear.
bool Make(LPCWSTR user, LPCWSTR password, LPCWSTR server, CString& entry);
// The first entry of the user (any server when `server` is null): its password and server.
bool Find(const std::vector<CString>& entries, LPCWSTR user, LPCWSTR server, CString& password, CString& foundServer);
// The entries without those of this user and server and without those that do not split into three
// parts, in their order.
std::vector<CString> RemoveFor(const std::vector<CString>& entries, LPCWSTR user, LPCWSTR server);
// Plain entries rewritten with their password protected; true when one changed.
bool ProtectPlain(std::vector<CString>& entries);
// Overwrites the text's characters before it is let go.
void Wipe(CString& text);

}  // namespace SavedLogins
