#pragma once

// Set while one of the main window's own modal dialogs runs: the snapshot, the tour set-up and an
// alarm's picture are dropped meanwhile instead of stacking a second dialog.
class CModalGuard {
public:
    bool IsSet() const { return m_nSet != 0; }
    // False when a dialog runs already.
    bool Enter()
    {
        if (m_nSet)
            return false;
        m_nSet = 1;
        return true;
    }
    void Leave() { m_nSet = 0; }

private:
    int m_nSet = 0;
};
