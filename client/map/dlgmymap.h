#pragma once
#include "cdialog.h"

// The operator's map lists (IDD 257), the third page of the left tab bar. An empty page until the
// map lists are built: the tab bar creates, places, shows and hides it like its other pages.
class CDlgMyMap : public CDialog {
public:
    enum { IDD = 257 };
    explicit CDlgMyMap(CWnd* pParent = nullptr);
};
