// The wait box around a snapshot or a download task, with the message box its failures show.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "cwinapp.h"
#include "filerecord.h"
#include "langfile.h"
#include "messageboxdlg.h"
#include "modaldriver.h"
#include "core/waitprogressdlg.h"

namespace {

// Posts its notice from a thread of its own, as the library's tasks do.
class TestTask : public CWaitTask {
public:
    // Zero makes Start() give up before it launches a thread, so the box gets no notice and has to
    // end on the return value alone.
    int startResult = 1;
    int notice = 0;  // 0: posts nothing
    LPARAM code = 0;
    std::atomic<int> stops{0};
    std::thread worker;
    CString titleAtStart;

    // Destroying a std::thread that is still joinable ends the process, so the poster is joined
    // here. The wait is short, as the thread sleeps 20 ms and posts two messages.
    ~TestTask() override
    {
        if (worker.joinable())
            worker.join();
    }
    int Start() override
    {
        // Read before the start can fail, so even the case that cannot start shows whether the box
        // had its title by the time it called Start().
        CWnd::FromHandle(GetNotifyWnd())->GetWindowText(titleAtStart);
        if (!startResult)
            return 0;
        if (notice) {
            // Copied to locals so the thread holds the values themselves. By contrast, notice and
            // code are reached through the captured this, so the task must outlive the thread,
            // which the join in the destructor ensures.
            HWND target = GetNotifyWnd();
            UINT message = GetNotifyMsg();
            worker = std::thread([=] {
                Sleep(20);
                PostMessageW(target, message, 4, 1234);  // progress: ignored
                PostMessageW(target, message, notice, code);
            });
        }
        return 1;
    }
    int Stop() override { return ++stops; }
    CString GetTitle() override { return L"snapshot title"; }
};

class TestDownload : public CDownloadTask {
public:
    HWND owner = nullptr;
    UINT message = 0;
    std::wstring path;
    int deviceByte = -1;
    int stops = 0;
    void SetOwner(HWND hWnd, UINT msg) override
    {
        owner = hWnd;
        message = msg;
    }
    int Start(const FileRecord& record, LPCWSTR file) override
    {
        path = file;
        deviceByte = reinterpret_cast<const BYTE*>(&record)[0];
        // Posted and not sent, so the notice waits in the queue until the box pumps messages,
        // after Start() has returned.
        PostMessageW(owner, message, 3, 0);
        return 1;
    }
    int Stop() override { return ++stops; }
};

// What the driver counts, and whether it escapes the wait box.
struct Driver {
    int messageBoxes = 0;
    bool escapeWait = false;
};
class WaitBoxTest : public ModalDriverTest {
protected:
    bool Drive(HWND hWnd, CWnd* object) override
    {
        if (dynamic_cast<CMessageBoxDlg*>(object)) {
            ++m_driver.messageBoxes;
            // Without this the message box would stay open, and the wait box's DoModal beneath it
            // would not return.
            PostMessageW(hWnd, WM_COMMAND, IDOK, 0);
            return false;
        }
        if (dynamic_cast<CWaitProgressDlg*>(object) && m_driver.escapeWait) {
            PostMessageW(hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
            // Cleared after use, so one case posts one escape however often the driver is called
            // for the wait box.
            m_driver.escapeWait = false;
        }
        return true;
    }

    Driver m_driver;
    TestLanguage m_lang{10001, 10003, 10525, 24004, 24005, 26008, 37023, 61000, 61026};
};

TEST_F(WaitBoxTest, WaitBoxEndsByWhatTheTaskReports)
{
    struct Case {
        const char* name;
        int startResult, notice;
        bool escape;
        INT_PTR result;
        int boxes;
    };
    // Notice 3 gives IDOK. Notice 1 and escape both give IDCANCEL, and just the message box tells
    // them apart: one for the failure, none for the escape. A start that returns 0 gives IDABORT
    // and one message box.
    const Case cases[] = {
        {"done", 1, 3, false, IDOK, 0},
        {"failed", 1, 1, false, IDCANCEL, 1},
        {"cannot start", 0, 0, false, IDABORT, 1},
        {"escape", 1, 0, true, IDCANCEL, 0},
    };
    for (const Case& c : cases) {
        m_driver = Driver();
        m_driver.escapeWait = c.escape;
        // Declared before the dialog, so the dialog is destroyed first and its task pointer stays
        // valid for its whole life.
        TestTask task;
        task.startResult = c.startResult;
        task.notice = c.notice;
        task.code = 7;
        CWaitProgressDlg dlg(&m_frame);
        dlg.m_pSnapshot = &task;
        EXPECT_EQ(c.result, dlg.DoModal()) << c.name;
        EXPECT_EQ(c.boxes, m_driver.messageBoxes) << c.name;
        // A started task must be stopped at least once, and more stops are accepted. For a task
        // that did not start the bound is 0, which any count meets.
        EXPECT_GE(task.stops.load(), c.startResult ? 1 : 0) << c.name;
        EXPECT_EQ(dlg.m_hWnd, nullptr);
        EXPECT_STREQ(L"snapshot title", task.titleAtStart) << c.name;
    }
}

TEST_F(WaitBoxTest, WaitBoxStartsTheDownloadWithItsRecordAndPath)
{
    TestDownload download;
    FileRecord record = {};
    reinterpret_cast<BYTE*>(&record)[0] = 0x5A;
    CWaitProgressDlg dlg(&m_frame);
    dlg.SetDownloadTask(&download, record, L"C:\\down\\a.264");
    reinterpret_cast<BYTE*>(&record)[0] = 0;  // the box keeps its own copy
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(0x5A, download.deviceByte);
    EXPECT_EQ(L"C:\\down\\a.264", download.path);
    EXPECT_EQ(CWaitProgressDlg::kTaskMessage, download.message);
    EXPECT_GE(download.stops, 1);
}

}  // namespace
