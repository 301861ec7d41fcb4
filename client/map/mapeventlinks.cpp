/*
 * Holds two process-wide links through which the map asks for vehicle texts and alarm data. Each
 * is an atomic pointer that starts at a default object with empty answers. Get dereferences it
 * without a null test, which works because Install replaces null with that default.
 */
#include "map/mapeventlinks.h"
#include <atomic>

namespace {
const CMapVehicleTexts g_noTexts;
std::atomic<const CMapVehicleTexts*> g_texts{&g_noTexts};
const CMapAlarmLink g_noAlarms;
std::atomic<const CMapAlarmLink*> g_alarms{&g_noAlarms};
}

CMapVehicleTexts::~CMapVehicleTexts() = default;

CString CMapVehicleTexts::BuildVehiclePopupHtml(const GpsBlock&, CDevBase*, int, double, int) const
{
    return CString();
}

// Leaves the three strings as the caller passed them; they are not cleared.
void CMapVehicleTexts::BuildVehicleStatusText(const GpsBlock&, CDevBase*, CString&, CString&, CString&) const {}

int CMapVehicleTexts::ClassifyVehicleRow(CDevBase*, const GpsBlock&) const { return 0; }

const CMapVehicleTexts& CMapVehicleTexts::Get() { return *g_texts.load(); }

void CMapVehicleTexts::Install(const CMapVehicleTexts* texts) { g_texts.store(texts ? texts : &g_noTexts); }

CMapAlarmLink::~CMapAlarmLink() = default;

bool CMapAlarmLink::HasMapHandle(void*) const { return false; }

bool CMapAlarmLink::GetPositionText(void*, CString&, CString&) const { return false; }

const CMapAlarmLink& CMapAlarmLink::Get() { return *g_alarms.load(); }

void CMapAlarmLink::Install(const CMapAlarmLink* link) { g_alarms.store(link ? link : &g_noAlarms); }
