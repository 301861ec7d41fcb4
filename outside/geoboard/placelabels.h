#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <vector>

class CGazetteer;
class CLabelBatch;
class CMapViewport;

// Chooses the names a view shows. Country names at continent zooms come first, largest country first,
// where the name fits its country. Then places, spread over the view: the world is cut into cells of
// fixed pixels (fixed to the world, so that names stay put while the map pans); each cell offers its
// most populous place, then its next; the offers go in by population, each name right of its dot or
// else left of it, and a name that would overlap one already placed or leave the window is left out.
class CPlaceLabels {
public:
    static const int kPlacesFromZoom = 3;
    static const int kCountriesUpToZoom = 6;
    static const size_t kMaxPlaces = 150;

    struct CColours {
        uint32_t place;
        uint32_t country;
    };
    // Adds the names to `labels`; `dots` receives the window positions of the places named.
    static void Choose(const CGazetteer& gazetteer, const CMapViewport& view, int width, int height,
                       const CColours& colours, CLabelBatch& labels, std::vector<POINT>& dots);
    // Fewest people a place needs to be named at a zoom; a country's capital is named from
    // kPlacesFromZoom on whatever its size.
    static uint32_t MinPopulation(int zoom);
};
