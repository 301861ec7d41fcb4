// The HTTP picture loader against the fake web port: its reports, the file it writes, and how it
// ends on a missing file, a cut-short answer, no server and a target it cannot make.
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include "fakehttpserver.h"
#include "video/pictures/httppictureloader.h"
#include "loopback.h"
#include "tempfolder.h"
#include "waitfor.h"

namespace {
typedef std::pair<int, int> Report;

// Collects the loader's reports; they come on the loader's thread.
struct Reports {
    std::mutex mutex;
    std::vector<Report> list;
    static void Callback(int kind, int value, void* user)
    {
        Reports* self = static_cast<Reports*>(user);
        std::lock_guard<std::mutex> g(self->mutex);
        self->list.push_back(Report(kind, value));
    }
    bool Ended()
    {
        std::lock_guard<std::mutex> g(mutex);
        return !list.empty() && list.back().first == CHttpPictureLoader::kEnd;
    }
    std::vector<Report> Get()
    {
        std::lock_guard<std::mutex> g(mutex);
        return list;
    }
};

std::string Bytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 7 + i / 251);
    return s;
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class Loader : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start());
        m_loader.SetCallback(&Reports::Callback, &m_reports);
    }
    std::vector<Report> Fetch(const std::string& path, const std::wstring& target)
    {
        EXPECT_EQ(1, m_loader.Start(Wide(m_server.Root() + path.substr(1)).c_str(), target.c_str()));
        EXPECT_TRUE(WaitFor([&] { return m_reports.Ended(); }));
        m_loader.Wait();
        return m_reports.Get();
    }
    CFakeHttpServer m_server;
    Reports m_reports;
    CHttpPictureLoader m_loader;
    TempFolder m_folder;
};
}

TEST_F(Loader, AWholeFileArrivesInChunksOfAtMost8192Bytes)
{
    std::string body = Bytes(20000);
    m_server.SetFile("/pic/a.jpg", body);
    std::wstring target = m_folder.File(L"a.jpg");
    std::vector<Report> want = {{2, 20000}, {0, 8192}, {0, 16384}, {0, 20000}, {1, 2}};
    EXPECT_EQ(want, Fetch("/pic/a.jpg", target));
    EXPECT_EQ(body, TempFolder::ReadFile(target));
    EXPECT_EQ(std::vector<std::string>{"/pic/a.jpg"}, m_server.Requests());
}

TEST_F(Loader, ACutShortAnswerEndsAsAFailureAfterTheBytesThatCame)
{
    m_server.SetTruncatedFile("/logo.png", Bytes(20000), 9000);
    std::wstring target = m_folder.File(L"logo.png");
    std::vector<Report> got = Fetch("/logo.png", target);
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(Report(2, 20000), got.front());
    EXPECT_EQ(Report(1, 0), got.back());
    for (size_t i = 1; i + 1 < got.size(); ++i) {
        EXPECT_EQ(0, got[i].first);
        EXPECT_LE(got[i].second, 9000);
    }
    EXPECT_EQ(Report(0, 9000), got[got.size() - 2]);
    EXPECT_EQ(Bytes(9000), TempFolder::ReadFile(target));
}

// A length beyond any picture fails at once: nothing is written, however much the server would send.
TEST_F(Loader, AnAnswerLongerThanAnyPictureFailsBeforeWriting)
{
    // The body is announced whole but only its first bytes are sent.
    std::string body = Bytes(9000);
    body.resize(CHttpPictureLoader::kMaxPictureBytes + 1, 'x');
    m_server.SetTruncatedFile("/big.jpg", body, 9000);
    const std::wstring target = m_folder.File(L"big.jpg");
    EXPECT_EQ(std::vector<Report>{Report(1, 0)}, Fetch("/big.jpg", target));
    EXPECT_EQ("", TempFolder::ReadFile(target));
}

TEST_F(Loader, NoFileNoServerOrNoTargetEndWithOneFailureReport)
{
    std::wstring target = m_folder.File(L"x.jpg");
    EXPECT_EQ(std::vector<Report>{Report(1, 0)}, Fetch("/missing.jpg", target));
    EXPECT_EQ("", TempFolder::ReadFile(target)) << "nothing written";

    m_reports.list.clear();
    m_server.SetFile("/empty", "");
    EXPECT_EQ(std::vector<Report>{Report(1, 0)}, Fetch("/empty", target));

    m_reports.list.clear();
    m_server.SetFile("/a", "abc");
    EXPECT_EQ(std::vector<Report>{Report(1, 0)}, Fetch("/a", m_folder.File(L"no such folder\\a")));
    EXPECT_EQ(2u, m_server.Requests().size()) << "no request without a target";

    m_reports.list.clear();
    std::wstring nowhere = L"http://127.0.0.1:" + std::to_wstring(UnusedLoopbackPort()) + L"/a";
    ASSERT_EQ(1, m_loader.Start(nowhere.c_str(), target.c_str()));
    ASSERT_TRUE(WaitFor([&] { return m_reports.Ended(); }, 40000));
    EXPECT_EQ(std::vector<Report>{Report(1, 0)}, m_reports.Get());
}

TEST_F(Loader, ANewDownloadMayStartOnceTheLastHasEndedEvenUnwaited)
{
    m_server.SetFile("/one", "first");
    m_server.SetFile("/two", "second");
    std::wstring target = m_folder.File(L"f");
    ASSERT_EQ(1, m_loader.Start(Wide(m_server.Root() + "one").c_str(), target.c_str()));
    ASSERT_TRUE(WaitFor([&] { return m_reports.Ended(); }));
    m_reports.list.clear();
    ASSERT_EQ(1, m_loader.Start(Wide(m_server.Root() + "two").c_str(), target.c_str()));
    ASSERT_TRUE(WaitFor([&] { return m_reports.Ended(); }));
    m_loader.Wait();
    EXPECT_EQ(Report(1, 2), m_reports.Get().back());
    EXPECT_EQ("second", TempFolder::ReadFile(target));
}

// A web port that takes the request and then says nothing, before the head or in the middle of the
// body: no read waits longer than the loader's time-out.
TEST(LoaderTimeouts, ASilentPeerEndsTheDownloadAsAFailureAtTheTimeOut)
{
    CFakeHttpServer server;
    ASSERT_TRUE(server.Start());
    server.SetSilent("/silent");
    server.SetStalledFile("/stalled", Bytes(20000), 9000);
    TempFolder folder;
    for (const char* path : {"/silent", "/stalled"}) {
        SCOPED_TRACE(path);
        Reports reports;
        CHttpPictureLoader loader(1500);
        loader.SetCallback(&Reports::Callback, &reports);
        const DWORD start = GetTickCount();
        ASSERT_EQ(1, loader.Start(Wide(server.Root() + (path + 1)).c_str(), folder.File(L"t").c_str()));
        ASSERT_TRUE(WaitFor([&] { return reports.Ended(); }, 30000)) << "the download ends by itself";
        EXPECT_LT(GetTickCount() - start, 20000u);
        EXPECT_EQ(Report(1, 0), reports.Get().back());
        loader.Wait();
    }
}

namespace {
std::atomic<int> g_loadersDeleted{0};
class CountedLoader : public CHttpPictureLoader {
public:
    explicit CountedLoader(DWORD timeoutMs) : CHttpPictureLoader(timeoutMs) {}
    ~CountedLoader() override { ++g_loadersDeleted; }
};
}  // namespace

// An owner that cannot wait (the closing main window) gives a loader whose worker still waits for a
// silent peer to that worker: no report comes any more, and the loader goes when the worker ends.
TEST(LoaderTimeouts, AnAbandonedLoaderReportsNothingAndDeletesItselfWhenItsWorkerEnds)
{
    CFakeHttpServer server;
    ASSERT_TRUE(server.Start());
    server.SetSilent("/silent");
    TempFolder folder;
    Reports reports;
    g_loadersDeleted = 0;
    CountedLoader* loader = new CountedLoader(1500);
    loader->SetCallback(&Reports::Callback, &reports);
    ASSERT_EQ(1, loader->Start(Wide(server.Root() + "silent").c_str(), folder.File(L"t").c_str()));
    ASSERT_TRUE(WaitFor([&] { return server.Requests().size() == 1; }));
    const DWORD start = GetTickCount();
    // Where closing the handles ends the call (Windows), the worker has ended; under Wine it has not.
    const bool ended = loader->WaitAtMost(100);
    EXPECT_LT(GetTickCount() - start, 2000u);
    if (ended)
        delete loader;
    else
        CHttpPictureLoader::Abandon(loader);
    EXPECT_TRUE(WaitFor([] { return g_loadersDeleted == 1; }, 20000)) << "deleted once its worker ended";
    if (!ended) {
        EXPECT_TRUE(reports.Get().empty()) << "nothing reported after it was given up";
    }
}
