/*
 * Checks the saved logins, each one string of user, password and server joined by commas, and the
 * command that starts the upgrader. Entries are built by Make, then split, searched, removed and
 * protected again as plain strings in a vector, with no window involved. One test sends a long
 * entry through the recent-file list and the registry, so it needs an application object and a key
 * of its own. The upgrader test only compares the program path and argument that are built;
 * nothing is started.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "shell/clientapp.h"
#include "crecentfilelist.h"
#include "shell/clientupgrade.h"
#include "shell/savedlogins.h"

namespace {
// Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value; after a
// failure the caller still gets whatever Make left in the entry.
CString Saved(LPCWSTR user, LPCWSTR password, LPCWSTR server)
{
    CString entry;
    EXPECT_TRUE(SavedLogins::Make(user, password, server, entry));
    return entry;
}
}  // namespace

TEST(SavedLogins, AnEntryIsThreePartsWithThePasswordProtected)
{
    CString entry = Saved(L"anna", L"s3cret", L"10.0.0.1");
    CString user, part, server;
    ASSERT_TRUE(SavedLogins::Split(entry, user, part, server));
    EXPECT_EQ(CString(L"anna"), user);
    EXPECT_EQ(CString(L"10.0.0.1"), server);
    EXPECT_EQ(std::wstring::npos, std::wstring(part.GetString()).find(L"s3cret")) << "never in the clear";
    // Hex digits alone also mean that the protected part can never hold a comma, which would break
    // the split into three.
    EXPECT_EQ(std::wstring::npos, std::wstring(part.GetString()).find_first_not_of(L"0123456789ABCDEF"));
    // Starts as true so that the check below proves the call cleared it.
    bool plain = true;
    EXPECT_EQ(CString(L"s3cret"), SavedLogins::RevealPassword(part, &plain));
    EXPECT_FALSE(plain);
}

TEST(SavedLogins, ThreePartRuleMatchAndRemoval)
{
    // The order matters: searches take the first match, and the checks after RemoveFor refer to
    // entries by index.
    const std::vector<CString> entries = {
        L"bob,pw-only-two",          // two parts: matches nothing
        L"anna,x,y,10.0.0.1",        // four parts: matches nothing
        L"anna,plainpass,10.0.0.2",  // plain text from an older version
        Saved(L"anna", L"first", L"10.0.0.1"),
        Saved(L"Anna", L"upper", L"10.0.0.1"),
        Saved(L"anna", L"second", L"10.0.0.1"),
        Saved(L"bob", L"bobs", L"10.0.0.1"),
    };
    struct Case {
        LPCWSTR user;
        LPCWSTR server;  // null: any
        bool found;
        LPCWSTR password;
        LPCWSTR foundServer;
    } cases[] = {
        {L"anna", nullptr, true, L"plainpass", L"10.0.0.2"},  // the first of the user, plain accepted
        {L"anna", L"10.0.0.1", true, L"first", L"10.0.0.1"},
        {L"Anna", L"10.0.0.1", true, L"upper", L"10.0.0.1"},  // names are case-sensitive
        {L"ANNA", nullptr, false, L"", L""},
        {L"anna", L"10.0.0.1 ", false, L"", L""},       // servers exactly
        {L"bob", nullptr, true, L"bobs", L"10.0.0.1"},  // "bob,pw-only-two" is skipped
        {L"carl", nullptr, false, L"", L""},
    };
    for (const Case& c : cases) {
        // New strings for each case, so a search that finds nothing must leave both empty to match
        // the table.
        CString password, server;
        EXPECT_EQ(c.found, SavedLogins::Find(entries, c.user, c.server, password, server)) << c.user;
        EXPECT_EQ(CString(c.password), password) << c.user;
        EXPECT_EQ(CString(c.foundServer), server) << c.user;
    }

    // Of the seven, 0 and 1 are malformed and 3 and 5 match. What stays, in its old order, is 2
    // (another server), 4 (another spelling of the name) and 6 (another user).
    std::vector<CString> kept = SavedLogins::RemoveFor(entries, L"anna", L"10.0.0.1");
    ASSERT_EQ(3u, kept.size()) << "both of anna at 10.0.0.1 and the two malformed entries go";
    EXPECT_EQ(entries[2], kept[0]);
    EXPECT_EQ(entries[4], kept[1]);
    EXPECT_EQ(entries[6], kept[2]);
}

TEST(SavedLogins, PlainEntriesAreWrittenBackProtected)
{
    std::vector<CString> entries = {L"anna,plainpass,10.0.0.2", Saved(L"bob", L"bobs", L"10.0.0.1"), L"odd,entry"};
    // Copied first, because ProtectPlain changes the vector in place.
    const CString protectedOne = entries[1];
    ASSERT_TRUE(SavedLogins::ProtectPlain(entries));
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ(std::wstring::npos, std::wstring(entries[0].GetString()).find(L"plainpass"));
    EXPECT_EQ(protectedOne, entries[1]) << "a protected entry stays as it is";
    EXPECT_EQ(CString(L"odd,entry"), entries[2]);
    CString password, server;
    ASSERT_TRUE(SavedLogins::Find(entries, L"anna", nullptr, password, server));
    EXPECT_EQ(CString(L"plainpass"), password);
    EXPECT_FALSE(SavedLogins::ProtectPlain(entries)) << "nothing left to protect";
}

TEST(SavedLogins, ALongEntryKeepsEveryCharacterInTheProfile)
{
    CClientApp app;
    app.SetRegistryKey(L"vexra-saved-logins-test");
    // In plain text the parts make 280 + 100 + 200 characters and two commas, 582 in all; reaching
    // 600 takes the growth of the protected password.
    std::wstring user(280, L'u');
    CString entry = Saved(user.c_str(), std::wstring(100, L'p').c_str(), std::wstring(200, L's').c_str());
    ASSERT_GE(entry.GetLength(), 600);
    {
        // This list is gone before the second one reads, so the entry must come from the profile.
        // Both need the same section and entry format to meet at the same value.
        CRecentFileList list(1, L"user-psw-ip", L"#%d", 30);
        list.Add(entry);
        list.WriteList();
    }
    CRecentFileList again(1, L"user-psw-ip", L"#%d", 30);
    again.ReadList();
    EXPECT_EQ(entry, again[0]);
    CString password, server;
    ASSERT_TRUE(SavedLogins::Find({again[0]}, user.c_str(), nullptr, password, server));
    EXPECT_EQ(CString(std::wstring(100, L'p').c_str()), password);
    // Removes the key set above, so that no entry is left for the next run.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\vexra-saved-logins-test");
}

TEST(Upgrader, TheProgramBesideTheClientGetsOneArgument)
{
    CString program, argument;
    ASSERT_TRUE(ClientUpgrade::BuildCommand(L"C:\\Program Files\\vexra\\vexra.exe", L"10.1.2.3", 6605, 8080, program,
                                            argument));
    EXPECT_EQ(CString(L"C:\\Program Files\\vexra\\Upgrade\\Upgrade.exe"), program);
    EXPECT_EQ(CString(L"vexra.exe;vexra;10.1.2.3,6605;vexra;8080"), argument);
    ASSERT_TRUE(ClientUpgrade::BuildCommand(L"C:\\v.exe", L"a\"b", 1, 0, program, argument));
    EXPECT_EQ(CString(L"v.exe;vexra;ab,1;vexra;0"), argument)
        << "a quote in the server text never reaches the command line";
    // Without a backslash there is no folder to look for the upgrader in, so the call reports
    // failure.
    EXPECT_FALSE(ClientUpgrade::BuildCommand(L"noslash.exe", L"x", 1, 0, program, argument));
    // A server text that would overflow the 260-character buffer is cut, terminated.
    ASSERT_TRUE(ClientUpgrade::BuildCommand(L"C:\\v.exe", std::wstring(400, L's').c_str(), 1, 0, program, argument));
    // 259 characters and the terminator fill the buffer; the server text alone, at 400, would not
    // fit.
    EXPECT_EQ(259, argument.GetLength());
}
