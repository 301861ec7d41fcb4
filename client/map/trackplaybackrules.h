#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>

// The track playback panel's rules that need no window: what the query asks for, which controls
// are usable in which state, and how the loading progress fits the slider.

// The minimum distance choices, as the list shows them, in the user's distance unit.
extern const wchar_t* const kTrackDistanceEntries[11];
// Time pickers' format: the quotes fence the colons.
extern const wchar_t kTrackTimeFormat[];

// Whole metres of an entry of kTrackDistanceEntries in speed unit 0 (km), 1 (miles) or 2 (nautical
// miles); any other unit counts as km. An entry out of range gives 0.
int GetTrackDistanceMetres(int entry, int speedUnit);
// Minutes of the parking edit as seconds; an empty edit gives 0.
int GetTrackParkingSeconds(LPCWSTR minutes);
// Language id of the distance unit's label, 0 for an unknown unit (the label stays).
int GetTrackDistanceUnitText(int speedUnit);

enum { kTrackModeNormal = 0, kTrackModeFast = 1 };
enum { kTrackStateStopped = 0, kTrackStatePlaying = 1, kTrackStatePaused = 2 };

struct TrackControlStates {
    std::vector<int> enabled;
    std::vector<int> disabled;
    enum { kUnchanged, kPlayImages, kPauseImages } playButton;
};
TrackControlStates GetTrackControlStates(bool queryRuns, int mode, int playState, bool hasPoints);

// The slider's progress part takes 16-bit signed bounds: a long track is scaled to fit, and its
// last point still fills the part to its end.
int GetTrackProgressHigh(uint32_t total);
int GetTrackProgressPos(uint32_t received, uint32_t total);
