#include "controlpanel.h"

void CControlPanel::CenterButtonRow(CWnd* const* buttons, int count, int buttonWidth, int gap, int y, HDWP* batch)
{
    if (!buttons || count <= 0 || !buttons[0] || !buttons[0]->IsWindow())
        return;
    RECT first = {};
    buttons[0]->GetWindowRect(&first);
    const int height = first.bottom - first.top;
    RECT client = {};
    ::GetClientRect(::GetParent(buttons[0]->m_hWnd), &client);
    const int width = client.right - client.left;
    int x = (width - gap * (count - 1) - count * buttonWidth) / 2;
    for (int i = 0; i < count; ++i, x += buttonWidth + gap) {
        if (!buttons[i] || !buttons[i]->IsWindow())
            continue;
        const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        if (batch && *batch)
            *batch = ::DeferWindowPos(*batch, buttons[i]->m_hWnd, nullptr, x, y, buttonWidth, height, flags);
        else
            ::SetWindowPos(buttons[i]->m_hWnd, nullptr, x, y, buttonWidth, height, flags);
    }
}
