#pragma once
#include "cardtrace.h"

// The plug-in's one settings text: the theme or language path the host handed over last. Nothing reads
// it yet. One per process, made on first use.
class CIRfidSettings {
public:
    static CIRfidSettings& GetInstance();

    // At most CARDTRACE_PATH_CHARS characters of path are kept; null keeps the text as it is.
    void SetPath(const char* path);
    const char* GetPath() const { return m_szPath; }

private:
    CIRfidSettings();
    char m_szPath[CARDTRACE_PATH_CHARS + 1];
};
