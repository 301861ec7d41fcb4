/*
 * Packs a window's index and pane kind into a global memory block for an OLE drag, and reads such
 * a record back on the drop side.
 */
#include "video/live/videodrag.h"
#include <cstring>
#include <string>
#include "coledatasource.h"
#include "core/dragdata.h"

namespace VideoWndRules {
bool ReadVideoDrag(const void* data, SIZE_T size, int windowCount, VideoDrag* drag)
{
    int index = 0, kind = 0;
    // With four windows, indexes 0 to 3 pass and 4 fails; on failure the caller's drag is left
    // unchanged.
    if (!DragData::DecodeVideo(data, size, &index, &kind) || index < 0 || index >= windowCount)
        return false;
    drag->index = index;
    drag->paneKind = kind;
    return true;
}

void DragVideoWindow(int index, int paneKind)
{
    const std::string record = DragData::EncodeVideo(index, paneKind);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, record.size());
    if (!block)
        return;
    if (void* p = GlobalLock(block)) {
        memcpy(p, record.data(), record.size());
        GlobalUnlock(block);
    }
    COleDataSource source;
    source.CacheGlobalData(static_cast<CLIPFORMAT>(CDragFormats::GetInstance().GetVideoDragFormat()), block);
    source.DoDragDrop(DROPEFFECT_COPY);
}
}
