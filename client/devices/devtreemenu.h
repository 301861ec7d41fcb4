#pragma once
#include <windows.h>
#include "devices/devtreeselection.h"

class CDevBase;

// The context menu of the tree panel's selected item.
class CDevTreeMenu {
public:
    explicit CDevTreeMenu(const CDevTreeSelection& selection) : m_selection(selection) {}

    // Fills `menu` for the selected item; the count of entries.
    int Build(HMENU menu) const;

private:
    // The SMS sub-menu (right 656, online or not): the commands to vehicles, for a device also those
    // to one device, and the SMS window.
    void AddSmsMenu(HMENU menu, int& count, CDevBase* device) const;

    const CDevTreeSelection& m_selection;
};
