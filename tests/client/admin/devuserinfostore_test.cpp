// The per-device login store and its file, headless (the data protection runs under Wine).
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <string>
#include <vector>
#include "admin/devuserinfostore.h"
#include "tempfolder.h"

namespace {
// Builds one record of the unprotected file as raw bytes: a 4-byte id and two 8-byte text fields,
// 20 bytes in all. The zeroed struct pads a short text with NULs. A text of 8 or more characters
// fills its field and leaves no terminator, which the unterminated case below depends on.
std::string PlainRecord(int32_t id, const char* user, const char* password)
{
    DevUserInfoRecord r = {};
    r.nDeviceId = id;
    memcpy(r.szUser, user, strnlen(user, 8));
    memcpy(r.szPassword, password, strnlen(password, 8));
    return std::string(reinterpret_cast<const char*>(&r), sizeof(r));
}

// Reads four bytes as a little-endian number, highest byte first into v: 15 00 00 00 gives 21. The
// cast to unsigned char keeps a byte of 0x80 or above from being sign-extended over the others.
uint32_t U32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// The ids of a protected file in the order written.
std::vector<int32_t> ProtectedIds(const std::string& bytes)
{
    std::vector<int32_t> ids;
    // The records start after a 12-byte header, 8 bytes of magic and a 4-byte version. Each has 16
    // bytes of its own, the id first and the blob's length at offset 12, followed by the blob. A
    // blob of 100 bytes thus puts the next record 116 bytes further on.
    size_t at = 12;
    while (at + 16 <= bytes.size()) {
        ids.push_back(static_cast<int32_t>(U32(bytes, at)));
        at += 16 + U32(bytes, at + 12);
    }
    return ids;
}

struct Pair {
    std::wstring user, password;
};

// The buffers start zeroed, so an id without a record gives two empty texts; pass result to tell
// that from a record with empty texts.
Pair GetPair(const CDevUserInfoStore& store, int id, int* result = nullptr)
{
    wchar_t user[8] = {}, password[8] = {};
    int r = store.Get(id, user, password);
    if (result)
        *result = r;
    return Pair{user, password};
}

// Tests place bytes directly in the file DevUserInfo of the folder that Load is given, so they can
// check reading and saving independently of each other.
class DevUserInfoStoreTest : public testing::Test {
protected:
    std::wstring FilePath() const { return folder.File(L"DevUserInfo"); }
    void WriteFile(const std::string& bytes) { TempFolder::WriteFile(FilePath(), bytes); }
    std::string ReadFile() const { return TempFolder::ReadFile(FilePath()); }
    CString Folder() const { return CString(folder.Path().c_str()); }
    TempFolder folder;
};
}  // namespace

TEST_F(DevUserInfoStoreTest, PlainFilesAreReadRecordByRecord)
{
    struct Case {
        const char* name;
        std::string file;
        size_t count;
        int id;
        const wchar_t* user;
        const wchar_t* password;
    } cases[] = {
        // 45 bytes: two whole records, the last 5 bytes ignored.
        {"partial tail", PlainRecord(4, "ann", "111") + PlainRecord(9, "bob", "222") + "xxxxx", 2, 9, L"bob", L"222"},
        // Of two records with one id the first read wins.
        {"duplicate id", PlainRecord(4, "first", "aaa") + PlainRecord(4, "second", "bbb"), 1, 4, L"first", L"aaa"},
        // A pair of 7 characters (written elsewhere) comes back as its first 6.
        {"seven characters", PlainRecord(12, "abcdefg", "1234567"), 1, 12, L"abcdef", L"123456"},
        {"eight bytes unterminated", PlainRecord(13, "abcdefgh", "12345678"), 1, 13, L"abcdef", L"123456"},
        {"empty file", std::string(), 0, 1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.file);
        CDevUserInfoStore store;
        store.Load(Folder());
        EXPECT_EQ(store.GetCount(), c.count);
        int result = 0;
        Pair pair = GetPair(store, c.id, &result);
        // A null user marks a case in which no record may be found.
        if (!c.user) {
            EXPECT_EQ(result, 0);
            continue;
        }
        EXPECT_EQ(result, 1);
        EXPECT_EQ(pair.user, c.user);
        EXPECT_EQ(pair.password, c.password);
    }
    // The last case left an empty file behind, so even a bare header written by Load would show
    // here.
    EXPECT_EQ(ReadFile(), std::string()) << "reading never rewrites the file";
}

TEST_F(DevUserInfoStoreTest, GetWithoutRecordLeavesBuffersAlone)
{
    CDevUserInfoStore store;
    store.Load(Folder());  // no file: an empty store, nothing reported
    EXPECT_EQ(store.GetCount(), 0u);
    // Filled beforehand, so that buffers left untouched differ from buffers cleared.
    wchar_t user[8] = {L'x', 0}, password[8] = {L'y', 0};
    EXPECT_EQ(store.Get(3, user, password), 0);
    EXPECT_EQ(std::wstring(user), L"x");
    EXPECT_EQ(std::wstring(password), L"y");
}

// Set writes the file itself; no Save is called here. The order is that of signed ids: compared as
// unsigned, -5 would come last. The duplicate 7 is already dropped on loading, so one record of it
// is written, with the first password.
TEST_F(DevUserInfoStoreTest, SavesInAscendingIdsAndTheFirstOfDuplicates)
{
    WriteFile(PlainRecord(7, "dup", "one") + PlainRecord(7, "dup", "two"));
    CDevUserInfoStore store;
    store.Load(Folder());
    store.Set(3, L"c", L"3");
    store.Set(-5, L"a", L"1");
    store.Set(1, L"b", L"2");
    const std::string file = ReadFile();
    EXPECT_EQ(ProtectedIds(file), (std::vector<int32_t>{-5, 1, 3, 7}));
    CDevUserInfoStore again;
    again.Load(Folder());
    EXPECT_EQ(again.GetCount(), 4u);
    EXPECT_EQ(GetPair(again, 7).password, L"one");
    EXPECT_EQ(GetPair(again, -5).user, L"a");
}

TEST_F(DevUserInfoStoreTest, PlainFileIsRewrittenProtected)
{
    WriteFile(PlainRecord(21, "admin", "s3cret") + PlainRecord(22, "oper", "pw9"));
    CDevUserInfoStore store;
    store.Load(Folder());
    store.Set(23, L"new", L"zq8w7x");
    const std::string file = ReadFile();
    ASSERT_GE(file.size(), 12u);
    // The explicit length of 8 compares the magic without relying on a terminator.
    EXPECT_EQ(file.compare(0, 8, std::string(CDevUserInfoStore::kMagic, 8)), 0);
    EXPECT_EQ(U32(file, 8), CDevUserInfoStore::kVersion);
    for (const char* secret : {"s3cret", "pw9", "zq8w7x"})
        EXPECT_EQ(file.find(secret), std::string::npos) << secret << " stands in the clear";
    // No file with the suffix .new may remain beside the real one after a successful save.
    EXPECT_FALSE(GetFileAttributesW((FilePath() + L".new").c_str()) != INVALID_FILE_ATTRIBUTES);

    // The round trip through the data protection.
    CDevUserInfoStore again;
    again.Load(Folder());
    // Only 23 was set; 21 and 22 came from the plain file and must survive its conversion.
    EXPECT_EQ(again.GetCount(), 3u);
    struct {
        int id;
        const wchar_t* user;
        const wchar_t* password;
    } expected[] = {{21, L"admin", L"s3cret"}, {22, L"oper", L"pw9"}, {23, L"new", L"zq8w7x"}};
    for (const auto& e : expected) {
        Pair pair = GetPair(again, e.id);
        EXPECT_EQ(pair.user, e.user);
        EXPECT_EQ(pair.password, e.password);
    }
}

// Ten characters come back as the first 6. For a repeated Set the last pair wins, unlike
// duplicates in a file, where the first does.
TEST_F(DevUserInfoStoreTest, SetCutsTextsToSevenBytesAndReplaces)
{
    CDevUserInfoStore store;
    store.Load(Folder());
    store.Set(5, L"abcdefghij", L"0123456789");
    store.Set(6, L"x", L"y");
    store.Set(6, L"x2", L"y2");
    CDevUserInfoStore again;
    again.Load(Folder());
    EXPECT_EQ(again.GetCount(), 2u);
    EXPECT_EQ(GetPair(again, 5).user, L"abcdef");
    EXPECT_EQ(GetPair(again, 6).password, L"y2");
}

TEST_F(DevUserInfoStoreTest, FailedSaveKeepsTheOldFile)
{
    const std::string old = PlainRecord(8, "keep", "old1");
    WriteFile(old);
    CDevUserInfoStore store;
    store.Load(Folder());
    // The file beside cannot be made: nothing replaces the old one, and no clear copy appears.
    ASSERT_TRUE(CreateDirectoryW((FilePath() + L".new").c_str(), nullptr));
    store.Set(9, L"other", L"pass2");
    EXPECT_EQ(ReadFile(), old);
    EXPECT_EQ(GetPair(store, 9).password, L"pass2") << "the pair stays in memory";
    // With the directory gone the name is free again, and a plain Save writes both the loaded pair
    // and the one held only in memory.
    RemoveDirectoryW((FilePath() + L".new").c_str());
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(ProtectedIds(ReadFile()), (std::vector<int32_t>{8, 9}));
}

TEST_F(DevUserInfoStoreTest, DamagedProtectedFileKeepsWhatItCanRead)
{
    CDevUserInfoStore store;
    store.Load(Folder());
    store.Set(1, L"a", L"p1");
    store.Set(2, L"b", L"p2");
    std::string file = ReadFile();
    const std::vector<int32_t> ids = ProtectedIds(file);
    ASSERT_EQ(ids.size(), 2u);
    // Offset of the second record: the file header, the first record's 16 bytes and its blob,
    // whose length stands at 12 + 12. This holds only with two records in the file, hence the
    // assertion before it.
    const size_t second = 12 + 16 + U32(file, 12 + 12);
    // Each case harms one record and expects the other to load. The huge length is 0x7FFFFFFF in
    // little-endian order, far past the end of the file. The spoilt byte lies inside the first
    // blob and leaves its length intact, so the second record can still be reached.
    struct {
        const char* name;
        std::string bytes;
        size_t count;
    } cases[] = {
        {"cut inside the second blob", file.substr(0, file.size() - 3), 1},
        {"second blob length huge",
         file.substr(0, second + 12) + std::string("\xff\xff\xff\x7f", 4) + file.substr(second + 16), 1},
        {"first blob spoilt", file.substr(0, 12 + 16 + 4) + "\x55" + file.substr(12 + 16 + 5), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.bytes);
        CDevUserInfoStore damaged;
        damaged.Load(Folder());
        EXPECT_EQ(damaged.GetCount(), c.count);
    }
}
