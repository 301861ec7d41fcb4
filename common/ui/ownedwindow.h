#pragma once

// A child window object a parent made with new and owns: its window destroyed when it has one, the
// object deleted and the pointer cleared. Safe on a null pointer.
template <class T>
void DestroyOwnedWindow(T*& wnd)
{
    if (!wnd)
        return;
    if (wnd->IsWindow())
        wnd->DestroyWindow();
    delete wnd;
    wnd = nullptr;
}
