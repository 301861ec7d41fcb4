/*
 * Holds the playback page's decisions as plain calculations that touch no window: picked entries
 * to metres and seconds, play state to control states, and point counts to progress values.
 * GetTrackControlStates chooses by running query, then mode, then play state, and returns ids to
 * enable and to disable; an id in neither list gets no instruction.
 */
#include "map/trackplaybackrules.h"
#include <cwchar>
#include <cstdlib>

// GetTrackDistanceMetres parses these texts by index, so a change to an entry or its order also
// changes the distance it stands for.
const wchar_t* const kTrackDistanceEntries[11] = {L"0", L"0.01", L"0.05", L"0.1", L"0.5", L"1",
                                                  L"3", L"5",    L"10",   L"30",  L"50"};
const wchar_t kTrackTimeFormat[] = L"HH':'mm':'ss";

namespace {
const int kProgressMax = 32767;
}

int GetTrackDistanceMetres(int entry, int speedUnit)
{
    // An index outside the table gives 0, the same as the first entry.
    if (entry < 0 || entry >= static_cast<int>(sizeof(kTrackDistanceEntries) / sizeof(kTrackDistanceEntries[0])))
        return 0;
    const double value = wcstod(kTrackDistanceEntries[entry], nullptr);
    const double factor = speedUnit == 1 ? 1609.3 : speedUnit == 2 ? 1852.0 : 1000.0;
    // The cast drops the fraction: entry 1 in speed unit 1 is 0.01 * 1609.3 = 16.093, so 16
    // metres.
    return static_cast<int>(value * factor);
}

// Text that does not start with a number counts as 0 minutes, like null; "5" gives 300.
int GetTrackParkingSeconds(LPCWSTR minutes) { return minutes ? _wtoi(minutes) * 60 : 0; }

// The unit codes are those of GetTrackDistanceMetres, but an unknown code gives 0 here, while
// there it is measured in kilometres.
int GetTrackDistanceUnitText(int speedUnit)
{
    switch (speedUnit) {
    case 0:
        return 39037;
    case 1:
        return 39036;
    case 2:
        return 39055;
    default:
        return 0;
    }
}

TrackControlStates GetTrackControlStates(bool queryRuns, int mode, int playState, bool hasPoints)
{
    // The buttons that need a track: play, delete, export, save as route.
    const std::vector<int> needPoints = {1135, 1005, 1230, 1004};
    TrackControlStates s;
    s.playButton = playState == kTrackStatePlaying ? TrackControlStates::kPauseImages : TrackControlStates::kPlayImages;
    // Adds the conditional ids when hasPoints equals the flag. Calling it with the same ids once
    // for true and once for false puts them in exactly one of the two lists: without points, 1135
    // lands among the disabled.
    auto withPoints = [&](std::vector<int> always, const std::vector<int>& conditional, bool enabled) {
        if (hasPoints == enabled)
            always.insert(always.end(), conditional.begin(), conditional.end());
        return always;
    };
    const bool fast = mode == kTrackModeFast;
    // A query in fast mode leaves only 1014 enabled, whatever the play state.
    if (queryRuns && fast) {
        s.enabled = {1014};
        s.disabled = {1005, 1230, 1004, 1089, 1366, 1367, 1407, 1406, 1135, 1062};
        if (playState == kTrackStatePaused)
            s.playButton = TrackControlStates::kUnchanged;
    } else if (queryRuns) {
        // While a normal query runs, only 1135 depends on points having arrived; the other buttons
        // that need a track stay disabled even with points.
        if (playState == kTrackStateStopped) {
            s.enabled = withPoints({1014}, {1135}, true);
            s.disabled = withPoints({1005, 1230, 1004, 1089, 1366, 1367, 1407, 1406, 1062}, {1135}, false);
        } else if (playState == kTrackStatePlaying) {
            s.enabled = {1014, 1135, 1062, 1230};
            s.disabled = {1005, 1004, 1089, 1366, 1367, 1407, 1406};
        } else {
            s.enabled = {1014, 1135, 1062};
            s.disabled = {1005, 1230, 1004, 1089, 1366, 1367, 1407, 1406};
        }
    } else if (fast) {
        if (playState == kTrackStateStopped) {
            s.enabled = withPoints({1089, 1014, 1366, 1367}, needPoints, true);
            s.disabled = withPoints({1062, 1407, 1406}, needPoints, false);
        } else if (playState == kTrackStatePlaying) {
            // Fast playback disables every id this function deals with, 1014 included.
            s.disabled = {1135, 1062, 1005, 1230, 1004, 1089, 1014, 1366, 1367, 1407, 1406};
        } else {
            // In this state only two ids are named, so the other controls and the play button's
            // images get no new instruction.
            s.disabled = {1407, 1406};
            s.playButton = TrackControlStates::kUnchanged;
        }
    } else {
        if (playState == kTrackStateStopped) {
            s.enabled = withPoints({1407, 1406, 1014, 1089, 1366, 1367}, needPoints, true);
            s.disabled = withPoints({1062}, needPoints, false);
        } else if (playState == kTrackStatePlaying) {
            s.enabled = {1407, 1406, 1014, 1135, 1062, 1005};
            s.disabled = {1230, 1004, 1089, 1366, 1367};
        } else {
            s.enabled = {1407, 1406, 1014, 1135, 1062, 1230, 1005, 1004, 1089};
            s.disabled = {1366, 1367};
        }
    }
    return s;
}

int GetTrackProgressHigh(uint32_t total)
{
    // The range equals the total up to 32767 and stays there for larger totals;
    // GetTrackProgressPos scales to the same limit, so the two must be used together.
    return total > static_cast<uint32_t>(kProgressMax) ? kProgressMax : static_cast<int>(total);
}

int GetTrackProgressPos(uint32_t received, uint32_t total)
{
    // Guards the division below while the total is still unknown.
    if (total == 0)
        return 0;
    // More points than announced would otherwise push the position past the range.
    if (received > total)
        received = total;
    // The product needs 64 bits: 200000 of 400000 points gives 200000 * 32767, beyond 32 bits, and
    // then position 16383. Up to a total of 32767 the position is simply the received count.
    return static_cast<int>(static_cast<uint64_t>(received) * GetTrackProgressHigh(total) / total);
}
