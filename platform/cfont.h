#pragma once
#include "cgdiobject.h"

class CFont : public CGdiObject {
public:
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    BOOL CreateFontIndirect(const LOGFONTW* pLogFont) { return pLogFont && Attach(::CreateFontIndirectW(pLogFont)); }
    // Height in tenths of a point on the screen's resolution.
    BOOL CreatePointFont(int pointSizeTenths, LPCWSTR face, HDC hdc = nullptr);
    int GetLogFont(LOGFONTW* pLogFont) const { return ::GetObjectW(m_hObject, sizeof(LOGFONTW), pLogFont); }
};
