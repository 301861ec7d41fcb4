/*
 * Builds, splits and searches the comma-separated login texts. Make protects a password and
 * RevealPassword turns it back, while the other functions work on whole lists and rely on Split to
 * recognise an entry. Temporary copies of passwords are overwritten at several steps, so new code
 * that takes one should do likewise.
 */
#include "shell/savedlogins.h"
#include <windows.h>
#include <string>
#include "protectedtext.h"

namespace SavedLogins {

bool Split(const CString& entry, CString& user, CString& passwordPart, CString& server)
{
    std::wstring text(entry.GetString());
    size_t first = text.find(L',');
    if (first == std::wstring::npos)
        return false;
    size_t second = text.find(L',', first + 1);
    // Exactly two commas are accepted: "ann,0A1B,srv" has them at 3 and 8 and yields "ann", "0A1B"
    // and "srv", while a third comma refuses the entry.
    if (second == std::wstring::npos || text.find(L',', second + 1) != std::wstring::npos)
        return false;
    user = text.substr(0, first);
    passwordPart = text.substr(first + 1, second - first - 1);
    server = text.substr(second + 1);
    return true;
}

CString RevealPassword(const CString& passwordPart, bool* wasPlain)
{
    std::wstring plain;
    // Text that cannot be unprotected counts as a plain password and is returned as it stands; an
    // empty part counts as neither.
    bool isProtected = !passwordPart.IsEmpty() && UnprotectHexText(passwordPart.GetString(), plain);
    if (wasPlain)
        *wasPlain = !isProtected && !passwordPart.IsEmpty();
    if (!isProtected)
        return passwordPart;
    CString password(plain);
    // The returned CString holds its own copy, so the decrypted buffer can be cleared here.
    SecureZeroMemory(&plain[0], plain.size() * sizeof(wchar_t));
    return password;
}

bool Make(LPCWSTR user, LPCWSTR password, LPCWSTR server, CString& entry)
{
    std::wstring hex;
    if (!ProtectTextToHex(password ? password : L"", hex))
        return false;
    entry = CString(user ? user : L"") + L"," + CString(hex) + L"," + CString(server ? server : L"");
    return true;
}

bool Find(const std::vector<CString>& entries, LPCWSTR user, LPCWSTR server, CString& password, CString& foundServer)
{
    for (const CString& entry : entries) {
        CString u, part, s;
        if (!Split(entry, u, part, s) || u != user)
            continue;
        if (server && s != server)
            continue;
        password = RevealPassword(part);
        foundServer = s;
        Wipe(part);
        return true;
    }
    return false;
}

std::vector<CString> RemoveFor(const std::vector<CString>& entries, LPCWSTR user, LPCWSTR server)
{
    std::vector<CString> kept;
    for (const CString& entry : entries) {
        CString u, part, s;
        // Entries that do not split are dropped too, so each update also tidies the list.
        if (!Split(entry, u, part, s))
            continue;
        if (u == user && s == server)
            continue;
        kept.push_back(entry);
    }
    return kept;
}

bool ProtectPlain(std::vector<CString>& entries)
{
    bool changed = false;
    for (CString& entry : entries) {
        CString u, part, s;
        bool wasPlain = false;
        if (!Split(entry, u, part, s))
            continue;
        CString password = RevealPassword(part, &wasPlain);
        CString renewed;
        // If protection fails, the plain entry stays as it was and the login still works.
        if (wasPlain && Make(u, password, s, renewed)) {
            Wipe(entry);
            entry = renewed;
            changed = true;
        }
        Wipe(password);
        Wipe(part);
    }
    return changed;
}

void Wipe(CString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
        text.SetAt(i, L'\0');
    text.Empty();
}

}  // namespace SavedLogins
