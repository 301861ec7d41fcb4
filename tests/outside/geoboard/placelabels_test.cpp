// Which names a view of the map shows, chosen from the baked gazetteer: the largest place in view is
// named, names reach every part of the view, countries are named at continent zooms.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "bakeddata.h"
#include "gazetteer.h"
#include "labelbatch.h"
#include "mapviewport.h"
#include "placelabels.h"

// The base fixture asks this function which baked file to read. The specialisation has to come
// before the fixture below, which derives from BakedReaderTest<CGazetteer>, and outside the
// unnamed namespace, because a specialisation belongs to a namespace that encloses its template.
template <>
const char* BakedReaderTest<CGazetteer>::FileName()
{
    return geodata::kGazetteerFileName;
}

namespace {
// The two colours must differ: colour is all that tells a country's label from a place's in the
// checks below.
const uint32_t kPlaceColour = 0x303030;
const uint32_t kCountryColour = 0x6A5A84;

// The test tables fill this by position, longitude before latitude, so reordering the fields would
// silently move every view.
struct CView {
    double lon, lat;
    int zoom;
    int width, height;
};

class PlaceLabels : public BakedReaderTest<CGazetteer> {
protected:
    // The names the view shows, as the map draws them.
    std::vector<CLabelBatch::CLabel> Choose(const CView& v, std::vector<POINT>* dots = nullptr)
    {
        // The viewport and the label batch are local to each call, so no labels carry over from
        // one case to the next.
        CMapViewport view;
        view.SetSize(v.width, v.height);
        view.SetZoom(v.zoom);
        view.SetCentre(v.lon, v.lat);
        CLabelBatch labels(11);
        std::vector<POINT> named;
        CPlaceLabels::Choose(*s_reader, view, v.width, v.height, {kPlaceColour, kCountryColour}, labels, named);
        // The positions of the named places are handed over only on request; a caller that checks
        // names alone passes nothing.
        if (dots)
            *dots = named;
        return labels.Labels();
    }

    static bool Has(const std::vector<CLabelBatch::CLabel>& labels, const std::wstring& text, uint32_t colour)
    {
        // Text and colour must match on the same label, so a country that shares a place's name
        // does not count as that place.
        return std::any_of(labels.begin(), labels.end(),
                           [&](const CLabelBatch::CLabel& l) { return l.text == text && l.colour == colour; });
    }

    // For failure messages only: each wide character is cut down to a single char, so accented
    // letters may print wrongly, while the checks compare the wide text.
    static std::string Listed(const std::vector<CLabelBatch::CLabel>& labels)
    {
        std::string list;
        for (const auto& l : labels)
            list += std::string(l.text.begin(), l.text.end()) + "; ";
        return list;
    }
};
}  // namespace

TEST_F(PlaceLabels, TheLargestPlaceInViewIsNamed)
{
    const struct {
        const char* what;
        CView view;
        const wchar_t* name;
    } cases[] = {
        {"London at zoom 9", {-0.1257, 51.5085, 9, 640, 480}, L"London"},
        {"New York at zoom 10", {-74.006, 40.714, 10, 640, 480}, L"New York City"},
        {"Paris at zoom 8", {2.35, 48.86, 8, 640, 480}, L"Paris"},
        {"Tokyo at zoom 9", {139.69, 35.69, 9, 640, 480}, L"Tokyo"},
        {"Mumbai at zoom 7", {72.88, 19.08, 7, 640, 480}, L"Mumbai"},
        {"Sao Paulo at zoom 6", {-46.63, -23.55, 6, 800, 600}, L"S\u00e3o Paulo"},
    };
    for (const auto& c : cases) {
        std::vector<CLabelBatch::CLabel> labels = Choose(c.view);
        EXPECT_TRUE(Has(labels, c.name, kPlaceColour)) << c.what << ": " << Listed(labels);
        // And it is the gazetteer's most populous place of the view.
        CMapViewport view;
        // Must repeat the setup in Choose exactly, or the gazetteer would be asked about a
        // different area from the one labelled.
        view.SetSize(c.view.width, c.view.height);
        view.SetZoom(c.view.zoom);
        view.SetCentre(c.view.lon, c.view.lat);
        double west, north, east, south;
        // Screen y grows downwards, so the top left corner gives west and north and the bottom
        // right corner gives east and south.
        view.FromScreen(0, 0, west, north);
        view.FromScreen(c.view.width, c.view.height, east, south);
        std::vector<uint32_t> largest;
        s_reader->PlacesIn(west, south, east, north, 1, largest);
        // Stops the test here if nothing came back, as the next line reads the first element.
        ASSERT_EQ(1u, largest.size()) << c.what;
        EXPECT_EQ(c.name, s_reader->Place(largest[0]).strName) << c.what;
    }
}

TEST_F(PlaceLabels, NamesReachEveryPartOfTheView)
{
    const struct {
        const char* what;
        CView view;
    } cases[] = {
        {"London at zoom 9", {-0.1257, 51.5085, 9, 640, 480}},
        {"New York at zoom 10", {-74.006, 40.714, 10, 640, 480}},
        {"a wide view of Germany at zoom 7", {10.4, 51.0, 7, 1280, 400}},
        {"a wide view of the eastern United States at zoom 5", {-85.0, 38.0, 5, 1280, 500}},
        {"northern India at zoom 6", {78.0, 27.0, 6, 800, 600}},
    };
    for (const auto& c : cases) {
        std::vector<POINT> dots;
        std::vector<CLabelBatch::CLabel> labels = Choose(c.view, &dots);
        // This floor also gives the quarter check its meaning: with no dots at all, every quarter
        // would pass with 0 >= 0.
        EXPECT_GE(dots.size(), 12u) << c.what << ": " << Listed(labels);
        // Each quarter of the view holds a fair share of the named places (an even spread gives each a
        // quarter; land and sea are not even).
        size_t quarters[2][2] = {{0, 0}, {0, 0}};
        // Row 0 is the top half and column 0 the left. A dot exactly on a middle line counts to
        // the bottom or right: in a 640 wide view, x = 320 is in the right column.
        for (const POINT& p : dots)
            ++quarters[p.y < c.view.height / 2 ? 0 : 1][p.x < c.view.width / 2 ? 0 : 1];
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                // A tenth of the dots, kept in whole numbers by multiplying instead of dividing.
                // With 12 dots a quarter needs 2, since 1 * 10 is less than 12; with 20 dots it
                // still needs 2, and with 21 it needs 3.
                EXPECT_GE(quarters[row][column] * 10, dots.size())
                    << c.what << ": quarter " << (row ? "bottom " : "top ") << (column ? "right" : "left") << " has "
                    << quarters[row][column] << " of " << dots.size() << "; " << Listed(labels);
            }
        }
        // No two names overlap, and every name lies inside the view.
        for (size_t i = 0; i < labels.size(); ++i) {
            const RECT& a = labels[i].box;
            // The right and bottom edges of a RECT lie just outside it, so a box may end exactly
            // at the view's width or height.
            EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= c.view.width && a.bottom <= c.view.height)
                << c.what << ": " << std::string(labels[i].text.begin(), labels[i].text.end());
            // Comparing only with earlier labels covers each pair once and never sets a label
            // against itself.
            for (size_t k = 0; k < i; ++k) {
                RECT overlap;
                // IntersectRect returns false for boxes that merely share an edge, so names may
                // touch.
                EXPECT_FALSE(IntersectRect(&overlap, &a, &labels[k].box)) << c.what << ": " << i << " and " << k;
            }
        }
    }
}

TEST_F(PlaceLabels, CountriesAreNamedAtContinentZooms)
{
    const struct {
        const char* what;
        CView view;
        // Names expected in the country colour, and below them those expected in the place colour.
        // An empty list demands nothing, and names beyond those listed are allowed.
        std::vector<const wchar_t*> countries;
        std::vector<const wchar_t*> places;
    } cases[] = {
        {"Europe at zoom 4", {10.0, 50.0, 4, 640, 480}, {L"France", L"Germany", L"Poland"}, {L"London", L"Paris"}},
        {"South America at zoom 3", {-60.0, -20.0, 3, 640, 480}, {L"Brazil", L"Argentina"}, {L"S\u00e3o Paulo"}},
        {"the world at zoom 2", {0.0, 20.0, 2, 1024, 700}, {L"Russia", L"Canada", L"Brazil", L"Australia"}, {}},
        {"the world at zoom 1", {0.0, 20.0, 1, 640, 480}, {L"Russia"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<POINT> dots;
        std::vector<CLabelBatch::CLabel> labels = Choose(c.view, &dots);
        for (const wchar_t* name : c.countries)
            EXPECT_TRUE(Has(labels, name, kCountryColour)) << c.what << ": " << Listed(labels);
        for (const wchar_t* name : c.places)
            EXPECT_TRUE(Has(labels, name, kPlaceColour)) << c.what << ": " << Listed(labels);
        // Below this zoom no place may be named at all, so the dots must be empty, whatever
        // country labels there are.
        if (c.view.zoom < CPlaceLabels::kPlacesFromZoom) {
            EXPECT_TRUE(dots.empty()) << c.what;
        }
    }
    // Zoomed in, countries are left to the places.
    std::vector<CLabelBatch::CLabel> labels = Choose({2.35, 48.86, 9, 640, 480});
    // Looks at colour rather than at a list of names, so a label for any country fails the check.
    EXPECT_FALSE(std::any_of(labels.begin(), labels.end(), [](const CLabelBatch::CLabel& l) {
        return l.colour == kCountryColour;
    })) << Listed(labels);
}
