#pragma once
#include "cstring.h"

// Where a history list is kept: texts under keys of named sections. The panel keeps its lists in
// the application's profile; tests give a store of their own.
class CHistoryProfile {
public:
    virtual ~CHistoryProfile() {}
    // The key's text, empty when it has none.
    virtual CString GetString(LPCWSTR section, LPCWSTR key) = 0;
    // A null value removes the key.
    virtual void WriteString(LPCWSTR section, LPCWSTR key, LPCWSTR value) = 0;
};

// The profile of the application object of this module (none: nothing is read or kept).
class CAppHistoryProfile : public CHistoryProfile {
public:
    CString GetString(LPCWSTR section, LPCWSTR key) override;
    void WriteString(LPCWSTR section, LPCWSTR key, LPCWSTR value) override;
};
