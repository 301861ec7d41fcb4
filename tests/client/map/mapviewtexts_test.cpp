/*
 * Tests two builders of the map client: the HTML of a marker's popup and the binary record that
 * carries a device's fixed position. The popup tests load label words into the shared language
 * table through a temporary file, so a LabelTexts object has to exist before the first build; they
 * then make a marker record by hand and compare or search the resulting HTML. The record test
 * needs no labels and reads its result back as raw bytes at fixed offsets.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "devtesthelpers.h"
#include "map/dlgfixedgps.h"
#include "map/dlgmapview.h"
#include "map/mapuserlayer.h"
#include "langtable.h"
#include "tempfolder.h"
#include "uiservices.h"

namespace {
std::wstring W(const CString& text) { return std::wstring(text.GetString()); }

class LabelTexts {
public:
    LabelTexts()
    {
        // The popup builder takes its labels from the language table by number, so the four it
        // prints get fixed English words here and the expected strings do not depend on an
        // installed language file.
        std::wstring path = m_folder.File(L"english.ini");
        TempFolder::WriteFile(path, "[STRING]\r\n69102=Type\r\n27109=Address\r\n39793=Note\r\n69419=Company\r\n");
        CLangTable::GetInstance()->SetLanguageFile(path.c_str());
    }

private:
    TempFolder m_folder;
};

MapMarkerRecord Marker(const char* longitude, const char* latitude, const char* description)
{
    MapMarkerRecord record;
    // Cleared first, because the copies below stop one byte short of each field and strncpy adds
    // no terminator to a text it has to cut; the zero left in the last byte ends it.
    std::memset(&record, 0, sizeof(record));
    record.nId = 77;
    record.nType = 1;
    strncpy(record.szLongitude, longitude, sizeof(record.szLongitude) - 1);
    strncpy(record.szLatitude, latitude, sizeof(record.szLatitude) - 1);
    strncpy(record.szDescription, description, sizeof(record.szDescription) - 1);
    return record;
}
}  // namespace

// Marker texts come from the server and from other users' shared markers: none of them may become
// markup in the popup.
TEST(MarkerPopup, EveryValueIsEscaped)
{
    LabelTexts texts;
    struct Case {
        const char* description;
        const wchar_t* address;
        const wchar_t* expected;
    } cases[] = {
        {"plain", L"",
         L"<span class ='b'>Type:</span>Company<br/><span class ='b'>Address:</span>103.85,1.28<br/>"
         L"<span class ='b'>Note:</span>plain<br/>"},
        {"<script>x</script>", L"A & B",
         L"<span class ='b'>Type:</span>Company<br/><span class ='b'>Address:</span>"
         L"A &amp; B<br/><span class ='b'>Note:</span>&lt;script&gt;x&lt;/script&gt;<br/>"},
        {"say \"hi\" 'now'", L"<img src=x>",
         L"<span class ='b'>Type:</span>Company<br/><span class ='b'>Address:</span>"
         L"&lt;img src=x&gt;<br/><span class ='b'>Note:</span>say &quot;hi&quot; "
         L"&#39;now&#39;<br/>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected,
                  W(CMapUserLayer::BuildMarkerPopupHtml(Marker("103.85", "1.28", c.description), c.address)))
            << c.description;
    // Positions shown in place of an address are server texts too.
    EXPECT_EQ(
        L"<span class ='b'>Type:</span>Company<br/><span class ='b'>Address:</span>1&lt;b&gt;,2<br/>"
        L"<span class ='b'>Note:</span><br/>",
        W(CMapUserLayer::BuildMarkerPopupHtml(Marker("1<b>", "2", ""), L"")));
}

TEST(MarkerPopup, DescriptionWithoutTerminatorIsReadWithinItsField)
{
    LabelTexts texts;
    MapMarkerRecord record = Marker("1", "2", "");
    std::memset(record.szDescription, 'd', sizeof(record.szDescription));
    record.nExtinguishers = 0x5858;  // "XX" right after the field
    CString html = CMapUserLayer::BuildMarkerPopupHtml(record, L"");
    // All 64 bytes of the field come out and the line break follows at once, so the field's size
    // ends the text, not a terminator.
    EXPECT_NE(-1, html.Find(CString(std::wstring(64, L'd').c_str()) + L"<br/>"));
    EXPECT_EQ(-1, html.Find(L"dX"));
}

TEST(FixedGpsRecord, CarriesTheWholeDeviceNumberAndThePosition)
{
    struct Case {
        std::string idno;
        int mapType;
        const wchar_t* longitude;
        const wchar_t* latitude;
        int32_t lon, lat;
    } cases[] = {
        {"1234567890ABCDEFGHIJKLMNOPQRSTUV", 3, L"103.850100", L"1.289700", 103850100, 1289700},
        {"short", 0, L"-74.0060009", L"-40.5", -74006000, -40500000},
    };
    for (const Case& c : cases) {
        DevInfoRecord info = DevTest::MakeRecord(5, c.idno, "car", 1, 4);
        std::unique_ptr<CDevBase> device(DevTest::MakeDevice(info));
        FixedGpsRecord record = CDlgFixedGps::BuildRecord(*device, c.mapType, c.longitude, c.latitude);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
        std::string number(reinterpret_cast<const char*>(bytes), 32);
        // A number of 32 characters fills bytes 0 to 31 and has no terminator, since byte 32
        // already belongs to the next value; a shorter one such as "short" must be followed by a
        // zero at byte 5.
        EXPECT_EQ(c.idno, number.substr(0, c.idno.size())) << c.idno;
        if (c.idno.size() < 32)
            EXPECT_EQ(0, bytes[c.idno.size()]);
        EXPECT_EQ(1, bytes[32]);
        EXPECT_EQ(c.mapType, bytes[33]);
        EXPECT_EQ(0, bytes[34]);
        EXPECT_EQ(0, bytes[35]);
        // Degrees become signed millionths and extra digits are dropped, not rounded: -74.0060009
        // gives -74006000, where rounding would give -74006001.
        EXPECT_EQ(c.lon, DevTest::GetI32(bytes, 36)) << c.idno;
        EXPECT_EQ(c.lat, DevTest::GetI32(bytes, 40)) << c.idno;
    }
}
