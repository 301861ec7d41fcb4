/*
 * Hides the concrete detail and list dialogs behind plain functions, so callers need only a
 * CDialog pointer or a file name.
 */
#include "map/trackpanelseams.h"
#include <new>
#include "map/dlgtrackdetail.h"
#include "map/dlgtracklist.h"

CDialog* CreateTrackDetailPanel(CWnd* parent, TrackPointSource source)
{
    CDlgTrackDetail* panel = new (std::nothrow) CDlgTrackDetail(parent);
    if (!panel)
        return nullptr;
    // The source is set before the window is created, so it is already in place if creation asks
    // for rows.
    panel->SetPointSource(std::move(source));
    if (!panel->Create(CDlgTrackDetail::IDD, parent)) {
        delete panel;
        return nullptr;
    }
    panel->ShowWindow(SW_SHOW);
    return panel;
}

void PassTrackDetailPoints(CDialog* detail, const std::vector<TrackPointRecord*>& points)
{
    // The cast is unchecked: a non-null pointer must be a CDlgTrackDetail, such as
    // CreateTrackDetailPanel returns.
    if (detail)
        static_cast<CDlgTrackDetail*>(detail)->SetChartPoints(points);
}

void AddTrackDetailPoints(CDialog* detail, const std::vector<TrackPointRecord*>& points)
{
    if (detail)
        static_cast<CDlgTrackDetail*>(detail)->AddChartPoints(points);
}

bool ChooseStoredTrack(CWnd* parent, CString& fileName)
{
    CDlgTrackList list(parent);
    // On cancel fileName keeps what the caller had in it.
    if (list.DoModal() != IDOK)
        return false;
    fileName = list.GetFileName();
    return true;
}
