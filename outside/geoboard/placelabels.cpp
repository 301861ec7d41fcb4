/*
 * Picks the country and place names for one map frame and offers them to a label batch, which
 * measures each name and accepts or refuses it. Choose places countries first, so they hold their
 * space when the places follow, then asks the gazetteer for the places in the visible box and
 * sorts them into rounds by world-fixed cell. Both passes go through ForEachCopy, because one
 * world position can appear in the window more than once. A dot is recorded only after its name
 * was accepted.
 */
#include "placelabels.h"
#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <unordered_map>
#include "gazetteer.h"
#include "labelbatch.h"
#include "mapviewport.h"

namespace {
const int kCellWidth = 96;
const int kCellHeight = 64;
const int kOffersPerCell = 2;
// A country is named only where its largest piece is at least this share of its name's width.
const double kCountryWidthShare = 0.75;

// The window positions of a world position: the copy nearest the centre, and the copies a world's
// width to either side where the window is wider than the world.
template <typename Visit>
void ForEachCopy(const CMapViewport& view, int width, double lon, double lat, Visit visit)
{
    double x = 0, y = 0;
    view.ToScreen(lon, lat, x, y);
    for (int copy = -1; copy <= 1; ++copy) {
        double cx = x + copy * view.GetScale();
        // With a world 768 pixels wide in a window of 1000, x = 200 is visited at 200 and 968,
        // while -568 is skipped. Only x is tested; the callers check the height.
        if (cx >= 0 && cx < width)
            visit(cx, y);
    }
}

bool InsideWindow(const RECT& box, int width, int height)
{
    return box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height;
}

void ChooseCountries(const CGazetteer& gazetteer, const CMapViewport& view, int width, int height, uint32_t colour,
                     CLabelBatch& labels)
{
    for (size_t i = 0; i < gazetteer.CountryCount(); ++i) {
        GazetteerCountry country = gazetteer.Country(i);
        SIZE size = labels.Measure(country.strName);
        double pieceWidth = country.dWidthDegrees / 360.0 * view.GetScale();
        // A name 100 pixels wide needs a piece at least 75 pixels wide. A name that measures no
        // width is skipped too.
        if (size.cx <= 0 || pieceWidth < size.cx * kCountryWidthShare)
            continue;
        ForEachCopy(view, width, country.dLon, country.dLat, [&](double x, double y) {
            int left = static_cast<int>(x) - size.cx / 2, top = static_cast<int>(y) - size.cy / 2;
            RECT box = {left - 1, top, left + size.cx + 1, top + size.cy};
            if (InsideWindow(box, width, height))
                labels.Add(country.strName, static_cast<int>(x), top, colour, CLabelBatch::kCentre, true);
        });
    }
}

struct COffer {
    uint32_t index;
    double x, y;
};
}  // namespace

uint32_t CPlaceLabels::MinPopulation(int zoom)
{
    static const uint32_t kByZoom[] = {1000000, 300000, 100000, 30000, 10000, 3000};  // zoom 3 to 8
    if (zoom < kPlacesFromZoom)
        return UINT32_MAX;
    // Zoom 5 gives step 2 and so 100000 people. Zoom 9 gives step 6, past the table, and the
    // minimum becomes 0.
    size_t step = static_cast<size_t>(zoom - kPlacesFromZoom);
    return step < sizeof kByZoom / sizeof kByZoom[0] ? kByZoom[step] : 0;
}

void CPlaceLabels::Choose(const CGazetteer& gazetteer, const CMapViewport& view, int width, int height,
                          const CColours& colours, CLabelBatch& labels, std::vector<POINT>& dots)
try {
    // Cleared before the early returns, so dots of the previous frame do not survive them.
    dots.clear();
    if (!gazetteer.IsLoaded() || width <= 0 || height <= 0)
        return;
    int zoom = view.GetZoom();
    if (zoom <= kCountriesUpToZoom)
        ChooseCountries(gazetteer, view, width, height, colours.country, labels);
    if (zoom < kPlacesFromZoom)
        return;

    double west = 0, north = 0, east = 0, south = 0;
    view.FromScreen(0, 0, west, north);
    view.FromScreen(width, height, east, south);
    // A window at least as wide as the world shows every longitude, so its corners no longer bound
    // the search.
    if (width >= view.GetScale())
        west = -180, east = 180;
    std::vector<uint32_t> places;
    // No limit on the count here: the cells and kMaxPlaces thin the result out later.
    gazetteer.PlacesIn(west, south, east, north, SIZE_MAX, places, MinPopulation(zoom));

    // Offers in rounds: every cell's best place, then every cell's second; each round by population
    // (the places come most populous first).
    double originX = view.GetCentreX() * view.GetScale() - width / 2.0;
    // The origin is the world pixel at the window's top left corner. Added to a window position it
    // gives a world pixel, which is what ties the cells to the world.
    double originY = view.GetCentreY() * view.GetScale() - height / 2.0;
    std::unordered_map<int64_t, int> taken;
    std::vector<COffer> rounds[kOffersPerCell];
    for (uint32_t index : places) {
        GazetteerPoint point = gazetteer.Point(index);
        ForEachCopy(view, width, point.dLon, point.dLat, [&](double x, double y) {
            if (y < 0 || y >= height)
                return;
            // floor rather than a plain cast, which would merge the cells on both sides of zero:
            // -10 / 96 must give -1, not 0.
            int64_t column = static_cast<int64_t>(std::floor((x + originX) / kCellWidth));
            int64_t row = static_cast<int64_t>(std::floor((y + originY) / kCellHeight));
            // Row and column share one key, distinct while the columns in a window differ by less
            // than 1000003. A new cell starts at count 0.
            int& count = taken[row * 1000003 + column];
            // The count picks the round: a cell's first place goes to rounds[0], its second to
            // rounds[1], and later ones are dropped.
            if (count < kOffersPerCell)
                rounds[count++].push_back(COffer{index, x, y});
        });
    }
    size_t named = 0;
    for (const std::vector<COffer>& round : rounds) {
        for (const COffer& offer : round) {
            if (named >= kMaxPlaces)
                return;
            GazetteerPlace place = gazetteer.Place(offer.index);
            SIZE size = labels.Measure(place.strName);
            int x = static_cast<int>(offer.x), y = static_cast<int>(offer.y);
            int top = y - size.cy / 2;
            // For a dot at x = 200 and a name 50 wide, the right box spans 203 to 255 and the left
            // one 145 to 197.
            RECT right = {x + 3, top, x + 5 + size.cx, top + size.cy};
            RECT left = {x - 5 - size.cx, top, x - 3, top + size.cy};
            bool placed = (InsideWindow(right, width, height) &&
                           labels.Add(place.strName, x + 4, top, colours.place, CLabelBatch::kLeft, true)) ||
                          (InsideWindow(left, width, height) &&
                           labels.Add(place.strName, x - 4, top, colours.place, CLabelBatch::kRight, true));
            if (placed) {
                dots.push_back(POINT{x, y});
                ++named;
            }
        }
    }
} catch (const std::bad_alloc&) {
    // A frame without place names; the next may have the memory.
    dots.clear();
}
