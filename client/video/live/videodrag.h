#pragma once
#include <windows.h>

// The drag record of a video window: what a dragged window carries and how a drop reads it back.
namespace VideoWndRules {
// A dragged window's record, its index checked against the pane's window count; false for anything else.
struct VideoDrag {
    int index;
    int paneKind;
};
bool ReadVideoDrag(const void* data, SIZE_T size, int windowCount, VideoDrag* drag);
// The OLE drag of the window with that index in a pane of that kind, until the drop or its end.
void DragVideoWindow(int index, int paneKind);
}
