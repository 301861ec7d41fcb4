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
    DWORD OnDragOver(CWnd*, COleDataObject* pData, DWORD, CPoint) override
    {
        ++overs;
        return pData->IsDataAvailable(m_format) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pData, DWORD effect, CPoint point) override
    {
        window = pWnd;
        dropPoint = point;
        dropEffect = effect;
        HGLOBAL h = pData->GetGlobalData(m_format);
        if (!h)
            return FALSE;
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
    SCODE QueryContinueDrag(BOOL, DWORD) override
    {
        ++calls;
        if (calls > 200)
            return DRAGDROP_S_CANCEL;
        return calls < 4 ? S_OK : DRAGDROP_S_DROP;
    }
    int calls = 0;
};

HGLOBAL MakeBlock(const std::string& bytes)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

TEST(DragDrop, DragFromOneWindowDropsOnAnotherWithTheDataIntact)
{
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
        CLIPFORMAT format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"V_DEV_NODE_DRAG"));
        CWnd source, target;
        ASSERT_TRUE(source.CreateEx(WS_EX_TOPMOST, nullptr, L"source", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                    nullptr));
        ASSERT_TRUE(target.CreateEx(WS_EX_TOPMOST, nullptr, L"target", WS_POPUP | WS_VISIBLE, 300, 300, 200, 200,
                                    nullptr, nullptr));
        CRecordingTarget dropTarget(format);
        ASSERT_TRUE(dropTarget.Register(&target));

        std::string payload(300, '\0');
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<char>(i * 7);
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

TEST(DragDrop, TargetIsRevokedWhileItsWindowIsDestroyed)
{
    ASSERT_TRUE(AfxOleInit());
    {
        // Asks OLE itself, at the window's last message, whether a target is still registered.
        struct CProbe : CWnd {
            HRESULT revokeAtEnd = S_OK;
            LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override
            {
                if (message == WM_NCDESTROY)
                    revokeAtEnd = ::RevokeDragDrop(m_hWnd);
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

// Sets or clears the left button in this thread's key state only. Real input would move the
// one mouse every test program of the run shares.
void SetLeftButton(bool down)
{
    BYTE keys[256];
    ::GetKeyboardState(keys);
    keys[VK_LBUTTON] = down ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

// Cancels at the first question: that it was asked shows that the drag started.
class CCancellingSource : public COleDropSource {
public:
    SCODE QueryContinueDrag(BOOL, DWORD) override
    {
        ++calls;
        return DRAGDROP_S_CANCEL;
    }
    int calls = 0;
};

// A press at (20, 20) of the source window; what the mouse does next is posted to it, where
// DragDetect reads it.
class DetectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxOleInit());
        ASSERT_TRUE(m_source.CreateEx(0, nullptr, L"source", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
        m_data.CacheGlobalData(CF_TEXT, MakeBlock("bus 12"));
    }
    void TearDown() override
    {
        SetLeftButton(false);
        m_source.DestroyWindow();
        AfxOleTermThread();
    }
    DWORD Drag() { return m_data.DetectAndDoDragDrop(&m_source, CPoint(20, 20), DROPEFFECT_COPY, &m_dropSource); }
    CWnd m_source;
    COleDataSource m_data;
    CCancellingSource m_dropSource;
};

TEST_F(DetectTest, NoDragWithoutTheButtonHeld)
{
    SetLeftButton(false);
    m_source.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(200, 200));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), Drag());
    EXPECT_EQ(0, m_dropSource.calls);
}

TEST_F(DetectTest, PressReleasedWithinTheDragRectangleStartsNoDrag)
{
    SetLeftButton(true);
    m_source.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(21, 20));
    m_source.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(21, 20));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), Drag());
    EXPECT_EQ(0, m_dropSource.calls);
}

TEST_F(DetectTest, MouseLeavingTheDragRectangleStartsTheDrag)
{
    SetLeftButton(true);
    m_source.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(21, 21));  // still within
    m_source.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 200));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), Drag());  // the source cancels it
    EXPECT_GE(m_dropSource.calls, 1);
}

}  // namespace
