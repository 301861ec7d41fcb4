// A drag started in one window drops on another through OLE, with the data intact.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "coledatasource.h"
#include "coledroptarget.h"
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

}  // namespace
