/*
 * Carries an odometer total along the track, one row per point. Extend adds the missing rows in
 * order, each built on the row before, so rows cannot be skipped; GetCarried then only looks them
 * up. Points are recognised by address, not by content.
 */
#include "map/trackmileagetable.h"
#include "uiformat.h"

void CTrackMileageTable::Clear() { m_rows.clear(); }

void CTrackMileageTable::Extend(int index, const PointAt& pointAt)
{
    if (!pointAt)
        return;
    // A replaced track shows at its last carried row first: checking that one keeps the work small.
    if (!m_rows.empty()) {
        // The requested row is compared as well when it is already carried; one mismatch discards
        // the whole table, because later totals build on earlier rows.
        const int last = static_cast<int>(m_rows.size()) - 1;
        if (pointAt(last) != m_rows.back().pPoint ||
            (index >= 0 && index <= last && pointAt(index) != m_rows[index].pPoint))
            m_rows.clear();
    }
    // A negative index removes the upper limit, and the loop then ends at the first null point.
    for (int i = static_cast<int>(m_rows.size()); index < 0 || i <= index; ++i) {
        const TrackPointRecord* point = pointAt(i);
        if (!point)
            break;
        const uint32_t reading = static_cast<uint32_t>(point->gps.nMileage);
        int64_t carried = reading;
        if (!m_rows.empty()) {
            const Row& before = m_rows.back();
            // Only a rise over the previous reading is added: readings 100, 150, 20, 30 carry 100,
            // 150, 150, 160.
            carried = before.nCarried + (reading > before.nReading ? reading - before.nReading : 0);
        }
        m_rows.push_back({point, reading, carried});
    }
}

int64_t CTrackMileageTable::GetCarried(int index) const
{
    return index >= 0 && index < static_cast<int>(m_rows.size()) ? m_rows[index].nCarried : -1;
}

CString CTrackMileageTable::FormatMileage(int mode, double ownKm, double carriedKm, double startKm)
{
    if (mode == 1)
        return FormatDistance(ownKm, true);
    CString text;
    // The temporary strings live until Format returns, so their GetString pointers stay valid. A
    // carried 120 km with a start of 100 gives a trip of 20 and a total of 120.
    text.Format(L"%s/%s", FormatDistance(carriedKm - startKm, false).GetString(),
                FormatDistance(carriedKm, true).GetString());
    return text;
}
