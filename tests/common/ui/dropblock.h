// A block dropped on a window the way its drop target (common/ui/droptarget.h) hands a drop over:
// first the drag-over message, then the drop, each answered by the window.
#pragma once
#include <windows.h>
#include <cstddef>
#include "cwnd.h"

struct DropAnswers {
    LRESULT over;     // the drop effect the window offered
    LRESULT dropped;  // non-zero when it took the drop
};

DropAnswers DropBlock(CWnd& window, UINT format, const void* bytes, size_t size);
