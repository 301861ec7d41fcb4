#pragma once
#include "cdialog.h"

class CDlgMapView;

// The GPS track playback page (template 259) with its own map view. Until the playback and its map
// exist it is an empty child: its operations do nothing and its map view is none.
class CDlgTrackHost : public CDialog {
public:
    explicit CDlgTrackHost(CWnd* pParent = nullptr);

    // Speed unit 0, 1 or 2: the speed label of the playback panel.
    void SetSpeedUnit(int unit);

    CDlgMapView* GetMapView() const { return nullptr; }
};
