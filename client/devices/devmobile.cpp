/*
 * Reads a type 2 device's texts from the per-type bytes of its record and turns its two kind codes
 * into language texts, giving an empty string for codes other than 1 and 2.
 */
#include "devices/devmobile.h"
#include "core/langtext.h"

IMPLEMENT_DYNAMIC(CDevMoblie, CDevBase)

CString CDevMoblie::GetChannelName(int index) const { return GetName(); }

CString CDevMoblie::GetKindText1() const
{
    switch (Part().cKindA) {
    case 1:
        return LangText(20062);
    case 2:
        return LangText(20063);
    default:
        return CString();
    }
}

CString CDevMoblie::GetText19() const { return Text(Part().szText19, sizeof(Part().szText19)); }
CString CDevMoblie::GetText16() const { return Text(Part().szText16, sizeof(Part().szText16)); }
CString CDevMoblie::GetExtendedText() const { return Text(Part().szLongText, sizeof(Part().szLongText)); }

CString CDevMoblie::GetKindText2() const
{
    // The ids run downwards here, unlike in GetKindText1: 1 gives 20061 and 2 gives 20060.
    switch (Part().nKindB) {
    case 1:
        return LangText(20061);
    case 2:
        return LangText(20060);
    default:
        return CString();
    }
}
