// The poll-group file: its exact layout, loading what is usable, and saves that never lose the old file.
#include <gtest/gtest.h>
#include <cstring>
#include "devtesthelpers.h"
#include "devices/pollgroupstore.h"
#include "tempfolder.h"

using namespace DevTest;

namespace {
// Builds one group record: a 36-byte header with the name in bytes 0 to 31 and the count at 32,
// then 8 bytes per entry for device id and channel. The count is passed apart from the entries so
// that a test can write one that does not match them.
std::string GroupBytes(const std::string& name, int32_t count, const std::vector<std::pair<int32_t, int32_t>>& entries)
{
    std::string b(36, '\0');
    // The zero fill above pads a short name. A name of 32 bytes takes the whole field and leaves
    // no closing zero.
    memcpy(&b[0], name.data(), name.size() < 32 ? name.size() : 32);
    PutI32(&b[0], 32, count);
    for (const auto& e : entries) {
        std::string x(8, '\0');
        PutI32(&x[0], 0, e.first);
        PutI32(&x[0], 4, e.second);
        b += x;
    }
    return b;
}

// The store with its failure notice counted instead of shown.
class CountingStore : public CPollGroupStore {
public:
    using CPollGroupStore::CPollGroupStore;
    int failures = 0;

protected:
    // Only failed saves reach this hook; a store without a user folder does not call it.
    void OnSaveFailed() override { ++failures; }
};

class PollGroups : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateDirectoryW(m_folder.File(L"VideoPollGroup").c_str(), nullptr);
        // Channels count from 0, so device 1 takes 0 to 3 and device 2 takes 0 to 7.
        MergeRecords(m_devices, {MakeRecord(1, "P1", "bus", 1, 4), MakeRecord(2, "P2", "van", 1, 8)});
        m_store.SetUserFolder(m_folder.Path().c_str());
    }
    std::wstring File() { return m_folder.File(L"VideoPollGroup\\GroupInfo.ini"); }
    std::string Read() { return TempFolder::ReadFile(File()); }

    TempFolder m_folder;
    CDevStore m_devices;
    // Holds a pointer to m_devices and is therefore declared after it, so that it is destroyed
    // first.
    CountingStore m_store{&m_devices};
};
}

TEST_F(PollGroups, SavedFileEqualsTheHandBuiltLayout)
{
    EXPECT_EQ(File(), m_store.GetFilePath());
    ASSERT_TRUE(m_store.CreateGroup(L"A"));
    // Creating a group saves at once, and a group without entries is just its 36-byte header.
    EXPECT_EQ(36u, Read().size());
    EXPECT_FALSE(m_store.CreateGroup(L"A"));
    EXPECT_TRUE(m_store.AddEntry(L"A", 1, 0));
    EXPECT_TRUE(m_store.AddEntry(L"A", 2, 3));
    EXPECT_FALSE(m_store.AddEntry(L"A", 2, 3));
    EXPECT_FALSE(m_store.AddEntry(L"missing", 2, 3));
    ASSERT_TRUE(m_store.CreateGroup(L"B"));
    EXPECT_TRUE(m_store.AddEntry(L"B", 2, 7));
    // Groups follow one another without a gap or a file header: 36 + 2 * 8 for A and 36 + 8 for B
    // make 96 bytes.
    EXPECT_EQ(GroupBytes("A", 2, {{1, 0}, {2, 3}}) + GroupBytes("B", 1, {{2, 7}}), Read());

    EXPECT_TRUE(m_store.ContainsEntry(L"A", 2, 3));
    EXPECT_EQ(1, m_store.IndexOfEntry(L"A", 2, 3));
    // An entry that is not there gives the group's count, here 2, and an unknown group gives 0.
    // The result is therefore no proof that the entry exists.
    EXPECT_EQ(2, m_store.IndexOfEntry(L"A", 2, 4));
    EXPECT_EQ(0, m_store.IndexOfEntry(L"missing", 2, 3));
    // An index outside 0 to count - 1 gives the pair 0, 0 instead of failing.
    EXPECT_EQ(PollEntry(0, 0), m_store.FindByName(L"A")->GetEntry(-1));
    EXPECT_EQ(PollEntry(0, 0), m_store.FindByName(L"A")->GetEntry(2));
    EXPECT_EQ(PollEntry(2, 3), m_store.FindByName(L"A")->GetEntry(1));
    EXPECT_FALSE(m_store.RemoveEntryAt(L"A", 2));
    EXPECT_TRUE(m_store.RemoveEntry(L"A", 1, 0));
    EXPECT_FALSE(m_store.RemoveEntry(L"A", 1, 0));
    EXPECT_TRUE(m_store.DeleteGroup(L"B"));
    EXPECT_FALSE(m_store.DeleteGroup(L"B"));
    EXPECT_EQ(GroupBytes("A", 1, {{2, 3}}), Read());
    EXPECT_TRUE(m_store.RemoveEntryAt(L"A", 0));
    // Removing the last entry keeps the group itself, with a count of 0.
    EXPECT_EQ(GroupBytes("A", 0, {}), Read());
}

TEST_F(PollGroups, LoadKeepsUsableEntriesAndTheNextSaveDropsTheRest)
{
    // Device 99 is unknown, channel 4 is beyond device 1's four; the last group is cut short.
    std::string name32(32, 'N');
    // "Cut" claims five entries but holds two and five stray bytes, too few for a further 8-byte
    // entry. The 32-byte name has no closing zero, so the reader must stop at the end of the
    // field.
    TempFolder::WriteFile(File(), GroupBytes("A", 4, {{1, 0}, {99, 1}, {2, 5}, {1, 4}}) + GroupBytes(name32, 0, {}) +
                                      GroupBytes("Cut", 5, {{2, 1}, {2, 2}}) + std::string(5, '\x7f'));
    m_store.Load();
    ASSERT_EQ(3, m_store.GetGroupCount());
    EXPECT_EQ((std::vector<PollEntry>{{1, 0}, {2, 5}}), m_store.GetGroup(0)->GetEntries());
    EXPECT_EQ(name32, m_store.GetGroup(1)->GetNameA());
    EXPECT_EQ((std::vector<PollEntry>{{2, 1}, {2, 2}}), m_store.GetGroup(2)->GetEntries());
    m_store.Load();
    EXPECT_EQ(3, m_store.GetGroupCount()) << "a second load does not double";

    ASSERT_TRUE(m_store.Save());
    // The counts are written from what was loaded, so A goes from 4 to 2 and "Cut" from 5 to 2.
    EXPECT_EQ(GroupBytes("A", 2, {{1, 0}, {2, 5}}) + GroupBytes(name32, 0, {}) + GroupBytes("Cut", 2, {{2, 1}, {2, 2}}),
              Read());

    std::vector<PollEntry> online;
    // Going offline only filters the entry out of this list, whereas a device missing from the
    // store loses its entries at load.
    m_devices.FindById(2)->SetOnline(0);
    m_store.GetGroup(0)->GetOnlineEntries(online, &m_devices);
    EXPECT_EQ((std::vector<PollEntry>{{1, 0}}), online);
}

TEST_F(PollGroups, AHugeCountIsReadEntryByEntry)
{
    // This count times 8 bytes is 17179869176, more than 32 bits can hold, so the loader must go
    // by the bytes that are present and not reserve by the count.
    TempFolder::WriteFile(File(), GroupBytes("Big", 0x7fffffff, {{1, 1}}));
    m_store.Load();
    ASSERT_EQ(1, m_store.GetGroupCount());
    EXPECT_EQ(1, m_store.GetGroup(0)->GetCount());
}

TEST_F(PollGroups, MissingFileOrFolderGivesNoGroups)
{
    // SetUp made the folder but no file, and loading that leaves an empty store.
    m_store.Load();
    EXPECT_EQ(0, m_store.GetGroupCount());
    CountingStore noFolder(&m_devices);
    // The result tells that the group was made in memory, not that it was saved.
    EXPECT_TRUE(noFolder.CreateGroup(L"A"));
    EXPECT_FALSE(noFolder.Save()) << "no folder before the login";
    EXPECT_EQ(0, noFolder.failures) << "nothing is meant to be saved before the login";
}

TEST_F(PollGroups, AFailedSaveLeavesTheOldFile)
{
    ASSERT_TRUE(m_store.CreateGroup(L"A"));
    ASSERT_TRUE(m_store.AddEntry(L"A", 1, 1));
    const std::string before = Read();

    // The new file cannot be written beside the old one.
    ASSERT_TRUE(CreateDirectoryW((File() + L".new").c_str(), nullptr));
    // A folder now has the name the new file needs, so the next save fails at its first step.
    EXPECT_EQ(0, m_store.failures);
    EXPECT_TRUE(m_store.AddEntry(L"A", 1, 2)) << "the store changes";
    EXPECT_EQ(1, m_store.failures) << "and the failed save is told";
    EXPECT_EQ(before, Read());
    // The name must be free again, so that the next save gets as far as replacing the old file.
    RemoveDirectoryW((File() + L".new").c_str());

    // The old file cannot be replaced while another program holds it.
    HANDLE held = CreateFileW(File().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Share mode 0 keeps every other open out, so the replacement fails. The handle is closed
    // before Read for the same reason.
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_FALSE(m_store.Save());
    CloseHandle(held);
    EXPECT_EQ(before, Read());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((File() + L".new").c_str())) << "no file left beside";
    EXPECT_TRUE(m_store.Save());
    // The entry 1/2 stayed in memory through both failed saves, so this save writes it without a
    // new AddEntry.
    EXPECT_EQ(GroupBytes("A", 2, {{1, 1}, {1, 2}}), Read());
}

TEST_F(PollGroups, LongNamesAreCutWithoutSplittingACharacter)
{
    // The byte counts hold only in code page 936, where each of these characters takes two bytes.
    ASSERT_EQ(936u, GetACP()) << "run with LC_ALL=zh_CN.UTF-8";
    // 16 two-byte characters: 32 bytes, cut to 15 characters (30 bytes), never 31.
    const wchar_t* longName = L"北京市公交集团第一分公司大巴车队";
    std::string ansi = CPollGroupStore::ToAnsiName(longName);
    EXPECT_EQ(30u, ansi.size());
    // One-byte characters can use all 31 bytes, which leaves the last byte of the 32-byte field as
    // a zero.
    EXPECT_EQ(std::string(40, 'x').substr(0, 31), CPollGroupStore::ToAnsiName(std::wstring(40, L'x').c_str()));
    ASSERT_TRUE(m_store.CreateGroup(L"车队 A1"));
    EXPECT_NE(nullptr, m_store.FindByName(L"车队 A1"));
    EXPECT_EQ(GroupBytes("\xB3\xB5\xB6\xD3 A1", 0, {}), Read());
}

// A name longer than the file's 31 bytes is cut once, at a character boundary, before it is shown,
// compared and stored: the group is found by the name it shows, and the same cut name cannot be made
// twice.
TEST_F(PollGroups, ANameCutToFitIsTheNameShownComparedAndStored)
{
    ASSERT_EQ(936u, GetACP()) << "run with LC_ALL=zh_CN.UTF-8";
    const std::wstring longName = L"北京市公交集团第一分公司大巴车队";  // 16 characters, 32 bytes
    const CString fitted = CPollGroupStore::FitName(longName.c_str());
    // FitName counts in bytes but returns wide text: 15 characters are 30 bytes, and a 16th would
    // need 32.
    EXPECT_EQ(CString(longName.substr(0, 15).c_str()), fitted);
    EXPECT_EQ(CString(L"车队 A1"), CPollGroupStore::FitName(L"车队 A1"));

    ASSERT_TRUE(m_store.CreateGroup(longName.c_str()));
    ASSERT_EQ(1, m_store.GetGroupCount());
    EXPECT_EQ(fitted, m_store.GetGroup(0)->GetName());
    EXPECT_NE(nullptr, m_store.FindByName(fitted));
    EXPECT_FALSE(m_store.CreateGroup(longName.c_str())) << "the same name made twice";
    // With the X the name takes 33 bytes and is cut to the same 15 characters, so it counts as a
    // duplicate.
    EXPECT_FALSE(m_store.CreateGroup((longName + L"X").c_str())) << "a name that cuts to the same one";
    EXPECT_EQ(1, m_store.GetGroupCount());
    EXPECT_TRUE(m_store.AddEntry(fitted, 1, 2)) << "the name shown finds the group";
    EXPECT_EQ(GroupBytes(CPollGroupStore::ToAnsiName(longName.c_str()), 1, {{1, 2}}), Read());
}
