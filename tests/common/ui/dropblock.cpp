/*
 * Wraps the given bytes in a global block, offers it through an OLE data source and object, and
 * sends the window the drag-over and drop messages synchronously. Both carry the same drop info,
 * and both answers go back to the caller.
 */
#include "dropblock.h"
#include <cstring>
#include "coledataobject.h"
#include "coledatasource.h"
#include "droptarget.h"

DropAnswers DropBlock(CWnd& window, UINT format, const void* bytes, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    COleDataSource source;
    source.CacheGlobalData(static_cast<CLIPFORMAT>(format), block);
    COleDataObject data;
    // FALSE asks for no automatic release, so the interface stays with source, which is declared
    // before data and therefore outlives it.
    data.Attach(source.GetInterface(), FALSE);
    COleDropInfo info;
    info.m_pDataObject = &data;
    DropAnswers answers;
    answers.over = window.SendMessage(WM_DROP_DRAGOVER, reinterpret_cast<WPARAM>(&info));
    answers.dropped = window.SendMessage(WM_DROP_DROP, reinterpret_cast<WPARAM>(&info));
    return answers;
}
