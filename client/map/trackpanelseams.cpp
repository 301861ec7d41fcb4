#include "trackpanelseams.h"
#include <new>
#include "cdialog.h"
#include "mappanelsres.h"

// Until the detail panel exists the page keeps an empty child in its place, and no stored track can
// be chosen.
CDialog* CreateTrackDetailPanel(CWnd* parent, TrackPointSource)
{
    CDialog* panel = new (std::nothrow) CDialog(IDD_TRACK_HOST, parent);
    if (panel && !panel->Create(IDD_TRACK_HOST, parent)) {
        delete panel;
        return nullptr;
    }
    if (panel)
        panel->ShowWindow(SW_SHOW);
    return panel;
}

void PassTrackDetailPoints(CDialog*, const std::vector<TrackPointRecord*>&) {}

bool ChooseStoredTrack(CWnd*, CString&) { return false; }
