/*
 * Wraps a GDI pen: creation passes the new HPEN to the base class's Attach, and the conversion
 * operator reads m_hObject.
 */
#pragma once
#include "cgdiobject.h"

class CPen : public CGdiObject {
public:
    CPen() {}
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
};
