// Network drives from the settings through a connector that records what the system would be asked,
// the password kept protected and out of every log line; and the language files.
#include "civaultkeepapp.h"
#include "langtable.h"
#include "netconnector.h"
#include "netdiskentry.h"
#include "protectedtext.h"
#include "vaultfixture.h"

namespace {

// Tests how the DISKNET keys of a letter become a connection request, without touching a network.
// The fixture puts a recording connector in the system's place, Share writes the four keys, and
// Initialize or MapNetDisk turns them into calls kept as Connection values. The tests then check
// those calls, the stored password and the log, which must never hold the password. The last two
// tests cover NetDiskEntry's own writing and reading and the switch between language files.
struct Connection {
    std::wstring local, remote, user, password;
};

class CRecordingConnector : public CNetConnector {
public:
    DWORD Connect(const wchar_t* local, const wchar_t* remote, const wchar_t* user, const wchar_t* password) override
    {
        // The arguments are copied into strings, because the test reads them after the caller's
        // buffers may be gone.
        m_calls.push_back({local, remote, user, password});
        return m_result;
    }
    std::vector<Connection> m_calls;
    DWORD m_result = NO_ERROR;
};

class VaultNetDiskTest : public VaultTableTest {
protected:
    void SetUp() override
    {
        VaultTableTest::SetUp();
        CIVaultkeepApp::SetConnector(&m_connector);
        m_drives.Set({Fixed(L'C', 9000)});
    }
    void TearDown() override
    {
        // The connector is a member of this fixture, so the application must drop it before the
        // fixture is destroyed.
        CIVaultkeepApp::SetConnector(nullptr);
        VaultTableTest::TearDown();
    }
    // Writes the password as given, plain or already protected, so a test can choose the form the
    // file starts with.
    void Share(wchar_t letter, const std::wstring& user, const std::wstring& password, const std::wstring& address,
               const std::wstring& share)
    {
        const std::wstring l(1, letter);
        WriteSettings({L"DISKNETUSER_" + l + L"=" + user, L"DISKNETPSW_" + l + L"=" + password,
                       L"DISKNETIP_" + l + L"=" + address, L"DISKNETNAME_" + l + L"=" + share});
    }
    void ExpectNoLineHolds(const std::wstring& secret)
    {
        for (const std::wstring& line : Log())
            EXPECT_EQ(line.find(secret), std::wstring::npos) << "a log line holds the password";
    }
    CRecordingConnector m_connector;
};

// E has a plain password, G a protected one and F none. F is skipped, and the two calls come in
// order of letter, both with the password in plain text.
TEST_F(VaultNetDiskTest, LettersWithAllFourKeysAreConnectedAtStart)
{
    std::wstring hex;
    ASSERT_TRUE(ProtectTextToHex(L"guarded7", hex));
    Share(L'E', L"op", L"secret1", L"10.1.2.3", L"rec");
    Share(L'G', L"admin", hex, L"nas-01.local", L"video");
    WriteSettings({L"DISKNETUSER_F=op", L"DISKNETIP_F=10.1.2.4", L"DISKNETNAME_F=rec"});  // no password
    CIVaultkeepApp::Get().Initialize(nullptr, SettingsFile().c_str(), 1);
    ASSERT_EQ(m_connector.m_calls.size(), 2u);
    const Connection& e = m_connector.m_calls[0];
    EXPECT_EQ(e.local, L"E:");
    EXPECT_EQ(e.remote, L"\\\\10.1.2.3\\rec");
    EXPECT_EQ(e.user, L"op");
    EXPECT_EQ(e.password, L"secret1");
    const Connection& g = m_connector.m_calls[1];
    EXPECT_EQ(g.local, L"G:");
    EXPECT_EQ(g.remote, L"\\\\nas-01.local\\video");
    EXPECT_EQ(g.password, L"guarded7");
    EXPECT_TRUE(Logged(L"CIVaultkeepApp::MapNetDisk [\\\\10.1.2.3\\rec][E]")) << LogText();

    // The plain password of the older file is now kept protected.
    std::wstring stored = ReadSetting(L"DISKNETPSW_E");
    std::wstring plain;
    // The stored text has to differ from the password and still lead back to it.
    EXPECT_NE(stored, L"secret1");
    ASSERT_TRUE(UnprotectHexText(stored, plain));
    EXPECT_EQ(plain, L"secret1");
    // A password already protected is left exactly as it was; protecting it a second time would
    // make it unreadable after one step back.
    EXPECT_EQ(ReadSetting(L"DISKNETPSW_G"), hex);
    ExpectNoLineHolds(L"secret1");
    ExpectNoLineHolds(L"guarded7");
}

// All four keys are there, so the third argument of Initialize is the one thing that prevents the
// connection.
TEST_F(VaultNetDiskTest, NoMappingWithoutTheFlag)
{
    Share(L'E', L"op", L"secret1", L"10.1.2.3", L"rec");
    CIVaultkeepApp::Get().Initialize(nullptr, SettingsFile().c_str(), 0);
    EXPECT_TRUE(m_connector.m_calls.empty());
}

// Each pair has one bad half. An address is refused for a separator, a blank, a colon, a leading
// hyphen, a number above 255 or too few parts, and a share for separators, a colon or double dots,
// since both are joined into one \\address\share path.
TEST_F(VaultNetDiskTest, HostileAddressesAndSharesSkipTheirLetter)
{
    struct {
        const wchar_t* address;
        const wchar_t* share;
    } const cases[] = {
        {L"10.1.2.3\\x", L"rec"}, {L"10.1.2.3/x", L"rec"},
        {L"a b", L"rec"},         {L"..", L"rec"},
        {L"1.2.3.999", L"rec"},   {L"1.2.3", L"rec"},
        {L"host:1", L"rec"},      {L"-host", L"rec"},
        {L"10.1.2.3", L"rec\\x"}, {L"10.1.2.3", L"a/b"},
        {L"10.1.2.3", L"c:"},     {L"10.1.2.3", L".."},
        {L"10.1.2.3", L"x..y"},   {L"10.1.2.3", L"rec\\..\\..\\c$"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.address, c.address + wcslen(c.address)) + " " +
                     std::string(c.share, c.share + wcslen(c.share)));
        ::DeleteFileW(SettingsFile().c_str());
        // Cleared for each case, so that a refusal logged earlier cannot satisfy a later one.
        m_connector.m_calls.clear();
        m_log.clear();
        Share(L'H', L"op", L"secret1", c.address, c.share);
        CIVaultkeepApp::MapNetDisk();
        EXPECT_TRUE(m_connector.m_calls.empty());
        EXPECT_TRUE(Logged(L"CIVaultkeepApp::MapNetDisk [H] refused"));
        ExpectNoLineHolds(L"secret1");
    }
    // Plain names and addresses pass the same check, so the refusals above do not come from a rule
    // that rejects everything.
    EXPECT_TRUE(NetDiskEntry::IsHostOrIPv4(L"10.1.2.3"));
    EXPECT_TRUE(NetDiskEntry::IsHostOrIPv4(L"server"));
}

TEST_F(VaultNetDiskTest, TheSystemCallAnswersWithoutANetworkAndIsLogged)
{
    // Without a connector the request goes to the system itself.
    CIVaultkeepApp::SetConnector(nullptr);
    Share(L'E', L"op", L"secret1", L"10.1.2.3", L"rec");
    CIVaultkeepApp::MapNetDisk();
    bool logged = false;
    // The line has to begin with this text; what follows the error code may vary.
    for (const std::wstring& line : Log())
        logged |= line.find(L"CIVaultkeepApp::MapNetDisk [\\\\10.1.2.3\\rec][E] err:[1222]") == 0;
    EXPECT_TRUE(logged) << LogText();
    ExpectNoLineHolds(L"secret1");
}

// The letter is given as k and the keys end in K. The address has 15 characters, the longest a
// dotted IPv4 address can be, and must come back uncut.
TEST_F(VaultNetDiskTest, DiskNetEntryWritesItsKeysWithTheLimits)
{
    NetDiskEntry entry;
    entry.user = L"operator";
    entry.password = L"pw";
    entry.address = L"192.168.100.200";
    entry.share = L"recordings";
    ASSERT_TRUE(entry.Write(L'k'));
    EXPECT_EQ(ReadSetting(L"DISKNETUSER_K"), L"operator");
    EXPECT_EQ(ReadSetting(L"DISKNETIP_K"), L"192.168.100.200");
    EXPECT_EQ(ReadSetting(L"DISKNETNAME_K"), L"recordings");
    EXPECT_NE(ReadSetting(L"DISKNETPSW_K"), L"pw");
    NetDiskEntry back;
    ASSERT_TRUE(back.Read(L'K'));
    EXPECT_EQ(back.password, L"pw");
    EXPECT_EQ(back.RemoteName(), L"\\\\192.168.100.200\\recordings");
}

TEST_F(VaultNetDiskTest, LanguageFilesBesideTheProgram)
{
    CIVaultkeepApp::Get().SetLanguage(L"english");
    EXPECT_EQ(CLangTable::GetInstance()->GetString(10041), L"Disk management");
    EXPECT_EQ(CLangTable::GetInstance()->GetString(10043), L"Select at least one disk to record on.");
    CIVaultkeepApp::Get().SetLanguage(L"chinese");
    EXPECT_EQ(CLangTable::GetInstance()->GetString(10041), L"\x78c1\x76d8\x7ba1\x7406");
    // The table is one shared instance that SetLanguage fills anew, so each id is looked up right
    // after its language is chosen.
    for (int id : {10024, 10025, 10026, 10027, 10032, 10033, 10034, 10035, 10036, 10037, 10041, 10043, 10044, 10045, 10046, 10047, 10048, 10049, 10050}) {
        CIVaultkeepApp::Get().SetLanguage(L"english");
        EXPECT_FALSE(CLangTable::GetInstance()->GetString(id).empty()) << id;
        CIVaultkeepApp::Get().SetLanguage(L"chinese");
        EXPECT_FALSE(CLangTable::GetInstance()->GetString(id).empty()) << id;
    }
}

}  // namespace
