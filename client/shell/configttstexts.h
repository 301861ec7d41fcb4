#pragma once
#include "alarms/dlgttspresets.h"

// The program's preset texts: config.ini's TTS tts0..tts4 through the client configuration.
class CConfigTtsTexts : public CTtsPresetTexts {
public:
    CString Get(int slot) override;
    void Set(int slot, LPCWSTR text) override;
};
