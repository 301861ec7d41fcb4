#pragma once
#include <windows.h>
#include "cstring.h"

// Text ids and rights of the video window.
namespace VideoWndText {
constexpr int kTourPrefix = 16119;
constexpr int kOpenedAlready = 16047;
constexpr int kGroupRunning = 66016;
constexpr int kStreamLost = 16004;
constexpr int kStreamFailed = 16033;
constexpr int kFailureTitle = 31066;
constexpr int kRightPlay = 621;
constexpr int kRightSound = 622;
constexpr int kStartTour = 16009;
constexpr int kTourSetup = 16118;
constexpr int kModeMenu = 39006;
constexpr int kRatioMenu = 39005;
constexpr int kPageBack = 16059;
constexpr int kPageForward = 16060;
constexpr int kRecordLimit = 39704;
constexpr int kMaxRecordings = 64;
}

namespace VideoWndRules {
// The first "%d" or "%s" of a language text replaced by the value (the text is never a format).
CString Replace(const CString& text, LPCWSTR token, const CString& value);
}
