// The text message window's requests over the real linkdesk and the fake platform: the bodies the
// message centre receives, the answers posted to the window, and the lines they read as.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>
#include "clistctrl.h"
#include "cwnd.h"
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "devices/devtext.h"
#include "fakeplatform.h"
#include "fakesessionserver.h"
#include "langfile.h"
#include "linkdesk.h"
#include "platformlogin.h"
#include "pump.h"
#include "alarms/textrequest.h"
#include "waitfor.h"

using namespace DevTest;

namespace {
// WM_APP starts the range left to applications, so no system message can be taken for an answer.
const UINT kReply = WM_APP + 77;

std::string Narrow(const CString& text)
{
    // The length -1 converts the terminating NUL as well, so a text has to fit in 1023 UTF-8 bytes
    // and that NUL.
    char out[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return out;
}

// Reads one fixed-width field of a request body. The text ends at the first NUL; a field filled to
// its last byte has none, and then the whole width comes back. The offset must lie within the
// body, or substr throws.
std::string Field(const std::string& body, size_t at, size_t width)
{
    std::string field = body.substr(at, width);
    return field.substr(0, field.find('\0'));
}

// A window that keeps the answers posted to it.
class AnswerWindow : public CWnd {
public:
    // Owned by the test, not by the window. An entry goes either to FormatAnswer through
    // TakeAnswer or to LINKDESK_MCReleaseMsg in TearDown.
    std::vector<MCAnswer*> answers;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The answer travels as a pointer in lParam and is kept as it comes, in order of arrival.
        if (message == kReply) {
            answers.push_back(reinterpret_cast<MCAnswer*>(lParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Logs in to a fake platform of three vehicles and puts the same three into the device store under
// the ids 1 to 3. Store id n is therefore m_idnos[n - 1] and is named "Bus n".
class TextRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the library is initialised before the login, and the message centre's
        // work starts on a session that is logged in.
        ASSERT_EQ(LINKDESK_Initialize(), 0);
        ASSERT_TRUE(m_platform.Start(PlatformOptions(3))) << m_platform.Error();
        ASSERT_TRUE(LogIn(m_platform, m_code));
        ASSERT_EQ(LINKDESK_MCStartWork(), 0);
        const CFakeFleet fleet = m_platform.Fleet();
        ASSERT_GE(fleet.Vehicles().size(), 3u);
        std::vector<DevInfoRecord> records;
        for (int i = 0; i < 3; ++i) {
            const CFakeFleet::Vehicle& v = fleet.Vehicles()[static_cast<size_t>(i)];
            m_idnos.push_back(v.idno);
            records.push_back(MakeRecord(i + 1, v.idno, "Bus " + std::to_string(i + 1), 1, 4));
        }
        MergeRecords(CDevStore::GetInstance(), records);
        // Never shown. It gives the requests a real window handle to post to and the list control
        // a parent.
        ASSERT_TRUE(m_window.CreateEx(0, nullptr, L"answers", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr));
        m_list.Create(WS_CHILD | LVS_REPORT, CRect(0, 0, 380, 280), &m_window, 1);
        m_list.InsertColumn(0, L"vehicle");
    }
    void TearDown() override
    {
        // Answers still in the queue have to reach the window while it exists. Pumping first moves
        // them into the vector, where the loop below releases them.
        Pump();
        for (MCAnswer* answer : m_window.answers)
            LINKDESK_MCReleaseMsg(answer);
        m_window.DestroyWindow();
        LINKDESK_MCStopWork();
        LINKDESK_LogoutDirSvr();
        LINKDESK_UnInitialize();
        m_platform.Stop();
        // The store and the text encoding are shared by the whole process and outlive this
        // fixture, so the next test must not inherit them.
        MergeRecords(CDevStore::GetInstance(), {});
        SetDeviceTextUtf8(false);
    }
    // A row's item data is the store id, which the requests look vehicles up by. The row text is
    // the same everywhere, so a name in an answer's line cannot have come from the list.
    void AddRows(std::initializer_list<int> ids)
    {
        for (int id : ids)
            m_list.SetItemData(m_list.InsertItem(m_list.GetItemCount(), L"row"), static_cast<DWORD_PTR>(id));
    }
    // Answers are posted to a window of this very thread, so they arrive just while it pumps; a
    // plain sleep would wait in vain. More than n may be there on return, and false means the time
    // ran out.
    bool WaitAnswers(size_t n)
    {
        return WaitFor([&] {
            Pump();
            return m_window.answers.size() >= n;
        });
    }
    // Needs at least one answer. Taking it out of the vector keeps TearDown from releasing it a
    // second time.
    MCAnswer* TakeAnswer()
    {
        MCAnswer* answer = m_window.answers.front();
        m_window.answers.erase(m_window.answers.begin());
        return answer;
    }

    TestLanguage m_lang{39717};
    CFakePlatform m_platform;
    LoginCode m_code;
    AnswerWindow m_window;
    CListCtrl m_list;
    std::vector<std::string> m_idnos;
};
}  // namespace

TEST(TextRequestKinds, EachKindGetsItsClassAndOthersNone)
{
    for (int kind : {1, 16, 256, 4096}) {
        CTextRequest* request = CreateTextRequest(kind);
        // Kinds 16 and 256 give an object too, though of neither class tested below.
        ASSERT_NE(nullptr, request) << kind;
        EXPECT_EQ(kind == 1, dynamic_cast<CTextMessageRequest*>(request) != nullptr) << kind;
        EXPECT_EQ(kind == 4096, dynamic_cast<CTransparentDataRequest*>(request) != nullptr) << kind;
        delete request;
    }
    // 17 is 16 + 1 and 4097 is 4096 + 1: a kind is matched as a whole value, not as a set of
    // flags.
    for (int kind : {0, 2, 17, 4097, -1})
        EXPECT_EQ(nullptr, CreateTextRequest(kind)) << kind;
}

TEST_F(TextRequestTest, TextGoesToEveryListedVehicleStillKnownAndFailuresReadAsLines)
{
    CTextRequest* request = CreateTextRequest(1);
    request->Attach(m_window.GetSafeHwnd(), kReply);
    request->SetText(L"Hello depot");
    AddRows({1, 99, 3});  // 99 is no longer in the store
    // Requests of type 5, the ones CameraBodies(5) collects, are now answered with 101 instead of
    // kMcNormal, so each produces a line.
    m_platform.SetMcAnswer(2, 5, 101);
    request->Send(m_list);
    // Three rows but two answers. Waiting for them also makes sure both bodies have arrived before
    // they are counted.
    ASSERT_TRUE(WaitAnswers(2));
    const std::vector<std::string> bodies = m_platform.CameraBodies(5);
    ASSERT_EQ(2u, bodies.size());
    // 32 bytes of vehicle id and 256 bytes of text.
    EXPECT_EQ(288u, bodies[0].size());
    EXPECT_EQ(m_idnos[0], Field(bodies[0], 0, 32));
    EXPECT_EQ("Hello depot", Field(bodies[0], 32, 256));
    EXPECT_EQ(m_idnos[2], Field(bodies[1], 0, 32));
    std::vector<std::string> lines;
    while (!m_window.answers.empty())
        lines.push_back(Narrow(request->FormatAnswer(0, TakeAnswer())));
    // Sorted so that the comparison does not depend on which vehicle answered first.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ((std::vector<std::string>{"Bus 1:(Hello depot)t39717", "Bus 3:(Hello depot)t39717"}), lines);

    // Delivered: no line.
    m_platform.SetMcAnswer(2, 5, CFakeSessionServer::kMcNormal);
    m_list.DeleteAllItems();
    AddRows({2});
    request->Send(m_list);
    ASSERT_TRUE(WaitAnswers(1));
    EXPECT_EQ("", Narrow(request->FormatAnswer(0, TakeAnswer())));
    delete request;
}

TEST_F(TextRequestTest, ALongTextIsCutOnAWholeCharacterWithItsNulKept)
{
    CTextRequest* request = CreateTextRequest(1);
    request->Attach(m_window.GetSafeHwnd(), kReply);
    AddRows({1});
    // 254 ASCII bytes then a character of three UTF-8 bytes (two in GBK): neither fits whole in 255.
    CString text(std::wstring(254, L'a').c_str());
    text += L"\x4e2d\x6587";
    request->SetText(text);
    // The encoding is looked up when Send runs, not in SetText: one text set once goes out in both
    // forms. The UTF-8 form arrives as type 64, the other as type 5.
    SetDeviceTextUtf8(true);
    request->Send(m_list);
    SetDeviceTextUtf8(false);
    request->Send(m_list);
    ASSERT_TRUE(WaitAnswers(2));
    const std::vector<std::string> utf8 = m_platform.CameraBodies(64), ansi = m_platform.CameraBodies(5);
    ASSERT_EQ(1u, utf8.size());
    ASSERT_EQ(1u, ansi.size());
    EXPECT_EQ(std::string(254, 'a'), Field(utf8[0], 32, 256)) << "no half of a UTF-8 sequence";
    // Byte 287, the last of the body, stays NUL even though the text had to be cut.
    EXPECT_EQ('\0', utf8[0][32 + 255]);
    EXPECT_EQ(std::string(254, 'a'), Field(ansi[0], 32, 256)) << "no half of a double-byte character";
    EXPECT_EQ('\0', ansi[0][32 + 255]);
    delete request;
}

TEST_F(TextRequestTest, TransparentDataAsksTheFirstKnownVehicleAndHoldsItsHandleUntilTheAnswer)
{
    CTextRequest* request = CreateTextRequest(4096);
    request->Attach(m_window.GetSafeHwnd(), kReply);
    request->SetText(L"typed");
    request->Send(m_list);
    EXPECT_FALSE(request->HoldsHandle()) << "an empty list sends nothing";
    // Id 99 is passed over as unknown, 2 is the first one found, and 3 is not asked.
    AddRows({99, 2, 3});
    request->Send(m_list);
    // Checked before any pumping: the answer is still unread, so the handle must be held.
    EXPECT_TRUE(request->HoldsHandle());
    ASSERT_TRUE(WaitAnswers(1));
    const std::vector<std::string> bodies = m_platform.CameraBodies(46);
    ASSERT_EQ(1u, bodies.size()) << "one vehicle only";
    EXPECT_EQ(m_idnos[1], Field(bodies[0], 0, 32));
    // The block starts at 36, after the 32 bytes of the id and four more that are not looked at
    // here.
    EXPECT_EQ(std::string(1028, '\0'), bodies[0].substr(36, 1028)) << "an empty block whatever was typed";
    // Formatting the answer is what lets go of the handle; the line itself does not matter here.
    request->FormatAnswer(0, TakeAnswer());
    EXPECT_FALSE(request->HoldsHandle());
    delete request;
}

TEST_F(TextRequestTest, KindsSixteenAndTwoHundredFiftySixSendNothing)
{
    AddRows({1, 2});
    for (int kind : {16, 256}) {
        CTextRequest* request = CreateTextRequest(kind);
        request->Attach(m_window.GetSafeHwnd(), kReply);
        request->SetText(L"nothing");
        request->Send(m_list);
        EXPECT_FALSE(request->HoldsHandle());
        delete request;
    }
    // A text sent after them is the first request the message centre sees.
    CTextRequest* text = CreateTextRequest(1);
    text->Attach(m_window.GetSafeHwnd(), kReply);
    text->SetText(L"after");
    m_list.DeleteAllItems();
    AddRows({1});
    text->Send(m_list);
    ASSERT_TRUE(WaitAnswers(1));
    // Either kind would have had two vehicles to write to, so one single body shows that neither
    // sent a text.
    EXPECT_EQ(1u, m_platform.CameraBodies(5).size());
    EXPECT_TRUE(m_platform.CameraBodies(64).empty());
    EXPECT_TRUE(m_platform.CameraBodies(46).empty());
    text->FormatAnswer(0, TakeAnswer());
    delete text;
}
