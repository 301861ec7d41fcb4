#pragma once
#include "cstring.h"

class CDevBase;

// Which devices the fee, storage-media and lost tabs list, and what their rows say.
class CDevExtRules {
public:
    enum { TabFee = 0, TabStorage = 1, TabLost = 2, TabCount = 3 };

    // The row of a device on a tab: false when the device has no row there; else its reason text and
    // its state (3 warning, 0 normal).
    static bool RowFor(const CDevBase& device, int tab, CString& reason, int& state);
};
