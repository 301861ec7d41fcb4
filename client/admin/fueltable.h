#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "cstring.h"

// One calibration point as the operator typed it.
struct FuelPoint {
    CString strScale;
    CString strVolume;
};

// The rules of a calibration table: rows ascending by scale value, no scale twice, and from two rows on
// the volumes run strictly one way (rising when the second row's volume is at least the first's).
// Values are compared as numbers; the texts stay as typed.
class CFuelTable {
public:
    // The joined lists must fit their record fields.
    static const size_t kMaxListChars = 511;

    // Where the point goes in `rows`, or -1 when it is refused (an empty text, a scale already there,
    // a volume out of the table's direction).
    static int PlacePoint(const std::vector<FuelPoint>& rows, const CString& scale, const CString& volume);
    // As PlacePoint, and also -1 when either joined list, as the record stores it, would no longer fit.
    static int PlacePointInRecord(const std::vector<FuelPoint>& rows, const CString& scale, const CString& volume);

    // Column texts joined by ",".
    static CString JoinScales(const std::vector<FuelPoint>& rows);
    static CString JoinVolumes(const std::vector<FuelPoint>& rows);
    // A record field's list: read within `size` bytes (it need not be terminated), split at ",".
    static std::vector<CString> SplitField(const char* field, size_t size);
    // The bytes an ANSI field takes for the text (without its terminator).
    static size_t AnsiLength(const CString& text);
};
