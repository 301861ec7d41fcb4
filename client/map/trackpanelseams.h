#pragma once
#include <windows.h>
#include <functional>
#include <vector>
#include "cstring.h"
#include "map/trackpointrecord.h"

class CDialog;
class CWnd;

// Where the track page meets its stored-track list and its detail panel.

// The kept point at an index, or null past the last one.
using TrackPointSource = std::function<const TrackPointRecord*(int)>;

// The lower panel of the track page, made as a child of `parent` and shown; null when it cannot be
// made. It reads rows through `source` and takes the relayed notices as messages.
CDialog* CreateTrackDetailPanel(CWnd* parent, TrackPointSource source);
// The whole track at once (fast mode).
void PassTrackDetailPoints(CDialog* detail, const std::vector<TrackPointRecord*>& points);
// The points kept since the last call, while the query runs.
void AddTrackDetailPoints(CDialog* detail, const std::vector<TrackPointRecord*>& points);
// The stored tracks of the login, run modally; true with the chosen name relative to the folder.
bool ChooseStoredTrack(CWnd* parent, CString& fileName);
