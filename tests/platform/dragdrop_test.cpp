// A drag started in one window drops on another through OLE, with the data intact.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "coledatasource.h"
#include "coledroptarget.h"
#include "cwinthread.h"
#include "cwnd.h"

namespace {

class CRecordingTarget : public COleDropTarget {
public:
    explicit CRecordingTarget(CLIPFORMAT format) : m_format(format) {}
    DWORD OnDragOver(CWnd*, COleDataObject* pData, DWORD, CPoint) override {
        ++overs;
        return pData->IsDataAvailable(m_format) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pData, DWORD effect, CPoint point) override {
        window = pWnd;
        dropPoint = point;
        dropEffect = effect;
        HGLOBAL h = pData->GetGlobalData(m_format);
        if (!h) return FALSE;
        const char* p = static_cast<const char*>(GlobalLock(h));
        received.assign(p, GlobalSize(h));
        GlobalUnlock(h);
        GlobalFree(h);
        return TRUE;
    }
    CLIPFORMAT m_format;
    int overs = 0;
    CWnd* window = nullptr;
    CPoint dropPoint;
    DWORD dropEffect = 0;
    std::string received;
};

// Goes on for a few rounds so the target sees the drag, then drops; cancels if it never gets there.
class CScriptedSource : public COleDropSource {
public:
    SCODE QueryContinueDrag(BOOL, DWORD) override {
        ++calls;
        if (calls > 200) return DRAGDROP_S_CANCEL;
        return calls < 4 ? S_OK : DRAGDROP_S_DROP;
    }
    int calls = 0;
};

HGLOBAL MakeBlock(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

TEST(DragDrop, DragFromOneWindowDropsOnAnotherWithTheDataIntact) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
        CLIPFORMAT format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"V_DEV_NODE_DRAG"));
        CWnd source, target;
        ASSERT_TRUE(source.CreateEx(WS_EX_TOPMOST, nullptr, L"source", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
        ASSERT_TRUE(target.CreateEx(WS_EX_TOPMOST, nullptr, L"target", WS_POPUP | WS_VISIBLE, 300, 300, 200, 200, nullptr, nullptr));
        CRecordingTarget dropTarget(format);
        ASSERT_TRUE(dropTarget.Register(&target));

        std::string payload(300, '\0');
        for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
        COleDataSource data;
        data.CacheGlobalData(format, MakeBlock(payload));

        SetCursorPos(400, 410);
        CScriptedSource dropSource;
        DWORD effect = data.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, &dropSource);

        EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);
        EXPECT_GE(dropTarget.overs, 1);
        EXPECT_EQ(&target, dropTarget.window);
        EXPECT_EQ(CPoint(100, 110), dropTarget.dropPoint);
        EXPECT_EQ(payload, dropTarget.received);
        dropTarget.Revoke();
    }
    OleUninitialize();
}

TEST(DragDrop, TargetIsRevokedWhileItsWindowIsDestroyed) {
    ASSERT_TRUE(AfxOleInit());
    {
        // Asks OLE itself, at the window's last message, whether a target is still registered.
        struct CProbe : CWnd {
            HRESULT revokeAtEnd = S_OK;
            LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
                if (message == WM_NCDESTROY) revokeAtEnd = ::RevokeDragDrop(m_hWnd);
                return CWnd::WindowProc(message, w, l);
            }
        } wnd;
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"target", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
        CRecordingTarget target(CF_TEXT);
        ASSERT_TRUE(target.Register(&wnd));
        EXPECT_TRUE(target.IsRegistered());
        wnd.DestroyWindow();
        EXPECT_EQ(DRAGDROP_E_NOTREGISTERED, wnd.revokeAtEnd);
        EXPECT_FALSE(target.IsRegistered());
    }
    AfxOleTermThread();
}

void SendMouse(DWORD flags, int x, int y) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dx = x * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = y * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1);
    in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &in, sizeof(in));
}

// Lets the thread take the input it was sent, so its key state follows.
void TakeInput() {
    MSG msg;
    for (int round = 0; round < 5; ++round) {
        ::Sleep(20);
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    }
}

// A press on the source window at (20, 20); the source sits at the screen's origin, so its client
// and screen coordinates agree.
class DetectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AfxOleInit());
        m_format = static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(L"V_VIDEO_DRAG"));
        ASSERT_TRUE(m_source.CreateEx(WS_EX_TOPMOST, nullptr, L"source", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
        ASSERT_TRUE(m_target.CreateEx(WS_EX_TOPMOST, nullptr, L"target", WS_POPUP | WS_VISIBLE, 300, 300, 200, 200, nullptr, nullptr));
        m_data.CacheGlobalData(m_format, MakeBlock(std::string(20, '\x01')));
    }
    void TearDown() override {
        SendMouse(MOUSEEVENTF_LEFTUP, 20, 20);
        TakeInput();
        m_target.DestroyWindow();
        m_source.DestroyWindow();
        AfxOleTermThread();
    }
    CLIPFORMAT m_format = 0;
    CWnd m_source;
    CWnd m_target;
    COleDataSource m_data;
    CScriptedSource m_dropSource;
};

TEST_F(DetectTest, NoDragWithoutTheButtonHeld) {
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE),
              m_data.DetectAndDoDragDrop(&m_source, CPoint(20, 20), DROPEFFECT_COPY, &m_dropSource));
    EXPECT_EQ(0, m_dropSource.calls);
}

TEST_F(DetectTest, PressReleasedWithinTheDragRectangleStartsNoDrag) {
    SendMouse(MOUSEEVENTF_LEFTDOWN, 20, 20);
    TakeInput();
    ASSERT_TRUE(::GetKeyState(VK_LBUTTON) & 0x8000);
    SendMouse(MOUSEEVENTF_LEFTUP, 21, 20);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE),
              m_data.DetectAndDoDragDrop(&m_source, CPoint(20, 20), DROPEFFECT_COPY, &m_dropSource));
    EXPECT_EQ(0, m_dropSource.calls);
}

TEST_F(DetectTest, MouseLeavingTheDragRectangleStartsTheDrag) {
    CRecordingTarget dropTarget(m_format);
    ASSERT_TRUE(dropTarget.Register(&m_target));
    SendMouse(MOUSEEVENTF_LEFTDOWN, 20, 20);
    TakeInput();
    ASSERT_TRUE(::GetKeyState(VK_LBUTTON) & 0x8000);
    SendMouse(0, 400, 410);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY),
              m_data.DetectAndDoDragDrop(&m_source, CPoint(20, 20), DROPEFFECT_COPY, &m_dropSource));
    EXPECT_GT(m_dropSource.calls, 0);
    EXPECT_EQ(&m_target, dropTarget.window);
    EXPECT_EQ(std::string(20, '\x01'), dropTarget.received);
}

}  // namespace
