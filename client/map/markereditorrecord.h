#pragma once
// The marker editor's record rules, apart from its window: the 8-bit fields cut at a character, the
// corner lists cut at a whole point, the coordinate system of a map type and the record of the
// operator's choices.
#include <windows.h>
#include <string>
#include "cstring.h"
#include "map/mapmarkerrecords.h"

// At most maxChars characters of the text in the code page into a field of `width` bytes. A field
// is cut by bytes before a character that no longer fits, so a two-byte character is never split
// and the field always keeps its NUL.
void PutAnsiField(char* field, size_t width, const CString& text, size_t maxChars, UINT codePage = CP_ACP);

// Both ","-separated lists cut after the same last whole point so that each fits in `limit`
// characters; lists within the limit stay as they are (even of different lengths).
void CutToSamePoint(std::string& longitudes, std::string& latitudes, size_t limit);

// The first and the last longitude,latitude pair of two ","-separated lists, both read to the shorter
// list's length; both empty when a list is empty.
void GetEndPairs(const CString& longitudes, const CString& latitudes, CString& first, CString& last);

// The text in the code page, whole.
std::string ToAnsiText(const CString& text, UINT codePage = CP_ACP);

// The coordinate system stored with a marker made on a map of this type.
int16_t CoordSystemForMapType(int mapType);

// What the operator chose in the editor.
struct MarkerEditorChoice {
    CString name;         // trimmed
    CString description;  // trimmed
    CString colour;       // six hexadecimal digits
    int typeIndex = 6;    // the type combo's index
    bool shared = true;
    int extinguishers = 0;
    int mapType = 0;
};

enum : size_t {
    kMarkerNameChars = 31,
    kMarkerDescriptionChars = 63,
    kMarkerColourChars = 9,
    kMarkerListChars = 255,
    kRouteListChars = 109999,
};

// The choice into the record (shape kind, position texts and id left as they are); false, and
// nothing written, for a name that is empty once trimmed.
bool ApplyMarkerChoice(MapMarkerRecord& record, const MarkerEditorChoice& choice, UINT codePage = CP_ACP);
