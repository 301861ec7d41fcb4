// The drop target's path through the IDropTarget interface, and the data object copies.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "coledatasource.h"
#include "coledroptarget.h"

namespace {

// The block holds exactly the given bytes with no terminator added. The handle passes to whoever
// receives it; the tests give it to the data source and do not free it themselves.
HGLOBAL MakeBlock(const std::string& bytes)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

// The length comes from GlobalSize instead of a search for a terminator, so embedded zero bytes
// survive. The handle stays allocated and the caller still has to free it.
std::string ReadBlock(HGLOBAL h)
{
    std::string s(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
    GlobalUnlock(h);
    return s;
}

// Stands in for a window's drop target: it offers copy and move, answers with the preset dropEx
// and accept, and records what OnDrop was given.
class CTarget : public COleDropTarget {
public:
    DWORD OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) override { return DROPEFFECT_COPY | DROPEFFECT_MOVE; }
    BOOL OnDrop(CWnd*, COleDataObject* pData, DWORD effect, CPoint) override
    {
        ++drops;
        lastEffect = effect;
        HGLOBAL h = pData->GetGlobalData(format);
        // A null handle means the source lacks the format, so received keeps its old text.
        // Otherwise the block is this receiver's own copy and must be freed here.
        if (h) {
            received = ReadBlock(h);
            GlobalFree(h);
        }
        return accept;
    }
    // The default of -1 means "not handled here" and sends the drop on to OnDrop; another value is
    // the final effect.
    DWORD OnDropEx(CWnd*, COleDataObject*, DWORD, DWORD, CPoint) override { return dropEx; }
    CLIPFORMAT format = CF_TEXT;
    DWORD dropEx = static_cast<DWORD>(-1);
    BOOL accept = TRUE;
    int drops = 0;
    DWORD lastEffect = 0;
    std::string received;
};

TEST(OleData, ReceiversGetTheirOwnCopyOfEachFormat)
{
    COleDataSource source;
    CLIPFORMAT format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"V_CHN_GROUP_DRAG"));
    // The explicit length 9 (3 + 1 + 5) keeps the zero byte in the middle, where a plain literal
    // would stop after "chn".
    source.CacheGlobalData(format, MakeBlock(std::string("chn\0group", 9)));
    COleDataObject reader;
    reader.Attach(source.GetInterface(), FALSE);
    EXPECT_TRUE(reader.IsDataAvailable(format));
    EXPECT_FALSE(reader.IsDataAvailable(CF_TEXT));
    EXPECT_EQ(nullptr, reader.GetGlobalData(CF_TEXT));
    HGLOBAL a = reader.GetGlobalData(format);
    HGLOBAL b = reader.GetGlobalData(format);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(a, b);
    EXPECT_EQ(std::string("chn\0group", 9), ReadBlock(a));
    GlobalFree(a);
    // Read only after the first copy was freed, which shows that the two blocks share no memory.
    EXPECT_EQ(std::string("chn\0group", 9), ReadBlock(b));
    GlobalFree(b);

    IEnumFORMATETC* pEnum = nullptr;
    ASSERT_EQ(S_OK, source.GetInterface()->EnumFormatEtc(DATADIR_GET, &pEnum));
    FORMATETC fe;
    ULONG got = 0;
    EXPECT_EQ(S_OK, pEnum->Next(1, &fe, &got));
    EXPECT_EQ(format, fe.cfFormat);
    pEnum->Release();
}

struct DropCase {
    DWORD dropEx;
    BOOL accept;
    DWORD allowed;
    DWORD expectedEffect;
    int expectedDrops;
};

TEST(OleDropTarget, DropExFallsBackToDropOnlyWhenItReturnsMinusOne)
{
    // Row 1: -1 leads to OnDrop, which accepts, so copy is reported after one drop. Row 2 refuses
    // there and gets none. Rows 3 and 4 answer in OnDropEx, so OnDrop is not reached.
    const DropCase cases[] = {
        {static_cast<DWORD>(-1), TRUE, DROPEFFECT_COPY, DROPEFFECT_COPY, 1},
        {static_cast<DWORD>(-1), FALSE, DROPEFFECT_COPY, DROPEFFECT_NONE, 1},
        {DROPEFFECT_MOVE, TRUE, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_MOVE, 0},
        {DROPEFFECT_NONE, TRUE, DROPEFFECT_COPY, DROPEFFECT_NONE, 0},
    };
    for (const DropCase& c : cases) {
        COleDataSource source;
        source.CacheGlobalData(CF_TEXT, MakeBlock("hello"));
        CTarget target;
        target.dropEx = c.dropEx;
        target.accept = c.accept;
        IDropTarget* p = target.GetInterface();
        POINTL pt = {5, 5};
        DWORD effect = c.allowed;
        ASSERT_EQ(S_OK, p->DragEnter(source.GetInterface(), 0, pt, &effect));
        EXPECT_EQ(c.allowed, effect);  // what the target offers, within what the source allows
        // The effect is both input and output, so the allowed set is put back before the drop.
        effect = c.allowed;
        ASSERT_EQ(S_OK, p->Drop(source.GetInterface(), 0, pt, &effect));
        EXPECT_EQ(c.expectedEffect, effect) << c.dropEx;
        EXPECT_EQ(c.expectedDrops, target.drops);
        if (c.expectedDrops) {
            EXPECT_EQ(std::string("hello"), target.received);
            EXPECT_EQ(c.allowed, target.lastEffect);
        }
    }
}

}  // namespace
