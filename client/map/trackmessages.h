#pragma once
#include <windows.h>

// What the track playback panel posts to its host, which passes them on to the track detail panel
// (5635 goes the other way). A point buffer named by one of them stays valid until kTrackReleasing.
enum : UINT {
    kTrackTotal = WM_USER + 4608,      // wParam: the number of points of the track
    kTrackPointKept = WM_USER + 4609,  // wParam: a kept point
    kTrackPosition = WM_USER + 4610,   // wParam: index, lParam: the point
    kTrackSelect = WM_USER + 4611,     // wParam: index of the point the list chose
    kTrackPlayStart = WM_USER + 4612,  // wParam: mileage (m) of the first point, lParam: recomputed
    kTrackVehicle = WM_USER + 4613,    // wParam: device id
    kTrackExport = WM_USER + 4614,     // the list should be exported
    kTrackBusy = WM_USER + 4615,       // wParam: 1 busy, 0 idle
    kTrackPlayState = WM_USER + 4616,  // wParam: the play state
    kTrackPushed = WM_USER + 4617,     // wParam: points on the map so far
    kTrackStopped = WM_USER + 4624,    // playback stopped
    kTrackReleasing = WM_USER + 4625,  // the kept points are about to go back
};
