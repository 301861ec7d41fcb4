/*
 * Drives the alarm store through a fixture that puts a recording map, a recording row sink and a
 * fake geocoding component around it. Adding an alarm with a position starts an address lookup
 * and, for some types, a map marker; the test then plays the component's callback through Answer
 * and checks what reached the map and the rows. The store is handed records by pointer, and the
 * tests use that pointer to find and remove them. Map source, resolver and device store are
 * process-wide, so SetUp fills them and TearDown empties them for the next test.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "map/addressresolver.h"
#include "alarms/alarmstore.h"
#include "alarmtestsupport.h"
#include "devices/devstore.h"
#include "devtesthelpers.h"
#include "map/dlgmapview.h"
#include "fakegeoboard.h"
#include "map/mapeventlinks.h"
#include "map/mapvehicleops.h"
#include "testclock.h"
#include "uiformat.h"

using namespace DevTest;

namespace {
// The main map as the store sees it: every call as a line; markers are real records.
class RecordingMap : public CMapVehicleOps {
public:
    std::vector<std::string> calls;
    std::vector<std::string> popups;
    // Setting this to 0 makes the map refuse a marker while still handing back a record, so the
    // caller has something it must return.
    int insertResult = 1;
    // Goes up on each insert, even a refused one, and down on each delete. A value other than 0
    // after the last Remove means a leaked marker.
    int live = 0;

    void CreateMapVehicle(MapVehicleRecord*& record, CDevBase*, int) override { record = nullptr; }
    void PlaceVehicle(MapVehicleRecord*) override {}
    void UpdateVehicle(MapVehicleRecord*, const CString&, const CString&, const CString&, const CString&, int,
                       const CString&, int) override
    {
    }
    void SelectVehicle(void* key) override { calls.push_back("select " + Name(key)); }
    void DeleteMapVehicle(MapVehicleRecord* record) override
    {
        // The label is built before the delete, because afterwards the pointer may no longer be
        // used, not even for comparing.
        calls.push_back("delete " + Name(record));
        delete record;
        --live;
    }
    int InsertMarkerVehicle(MapVehicleRecord*& record, const CString& name, int icon, BOOL withMenu) override
    {
        // The record now belongs to the caller and is freed only when it comes back through
        // DeleteMapVehicle.
        record = new MapVehicleRecord{0, nullptr, 0};
        ++live;
        names.push_back(record);
        calls.push_back("insert " + Narrow(name) + " " + std::to_string(icon) + " " + std::to_string(withMenu));
        // The key is the record itself, so the keys passed to update and select can be turned into
        // the same "m1", "m2" labels by Name.
        if (insertResult)
            record->pKey = record;
        return insertResult;
    }
    int UpdateAlarmMarker(void* key, const CString& longitude, const CString& latitude, const CString& time,
                          const CString& html) override
    {
        calls.push_back("update " + Name(key) + " " + Narrow(longitude) + " " + Narrow(latitude) + " " + Narrow(time));
        // Popups are kept apart from the call lines, one per update and in the same order, so the
        // long HTML stays out of the call comparisons.
        popups.push_back(Narrow(html));
        return 1;
    }
    std::string Name(const void* record) const
    {
        // The first match wins and entries are never taken out. If the heap reuses a freed
        // marker's address, the new marker gets the old label, so tests ask for the label instead
        // of assuming a number.
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == record)
                return "m" + std::to_string(i + 1);
        }
        return "?";
    }

private:
    std::vector<const void*> names;
};

// The map source is installed as a plain function without context, so it can reach the fixture's
// map only through a global.
RecordingMap* g_map = nullptr;
CMapVehicleOps* MainMap() { return g_map; }

class RowSink : public CAlarmRowSink {
public:
    std::vector<std::pair<const GPSAlarmInfo*, std::string>> rows;
    void SetAlarmAddress(const GPSAlarmInfo* record, const CString& address) override
    {
        rows.push_back({record, Narrow(address)});
    }
};

class AlarmStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_map = &m_map;
        CMapVehicleOps::InstallMainSource(&MainMap);
        // The pointer value 1 is a mere token; TearDown has to pass the same value to Detach.
        ASSERT_EQ(1, CAddressResolver::GetInstance().Attach(reinterpret_cast<void*>(1)));
        m_store.SetRowSink(&m_rows);
        // MakeAlarm writes the same id "10001", which links the alarms to this device. Its name
        // contains markup so that the popup has something to escape, and type 2 decides which
        // table names the alarm.
        MergeRecords(CDevStore::GetInstance(), {MakeRecord(7, "10001", "<img src=x>", 2, 1)});
    }
    void TearDown() override
    {
        CAddressResolver::GetInstance().Detach(reinterpret_cast<void*>(1));
        CMapVehicleOps::InstallMainSource(nullptr);
        g_map = nullptr;
        CDevStore::GetInstance().DeleteAll();
    }
    size_t Requests() const { return FakeGeoboard::CallsStartingWith("MAP_ParseAddress").size(); }
    // Answers the n-th lookup (from 0) as the map component would.
    void Answer(size_t n, int found, const wchar_t* address)
    {
        // A failed ASSERT leaves only this helper, not the calling test. The check keeps the key
        // list from being read past its end.
        ASSERT_LT(n, FakeGeoboard::g_parseKeys.size());
        FakeGeoboard::g_parseAddress(FakeGeoboard::g_parseUser, found, address, FakeGeoboard::g_parseKeys[n]);
    }
    static GPSAlarmInfo Alarm(int type, bool fix)
    {
        GPSAlarmInfo r = MakeAlarm(type);
        if (fix)
            r.gps = ValidFix();
        // The two times differ by one second to tell them apart: the marker update shows 09:30:06
        // from nDateTime, the popup 09:30:05 from nAlarmTime.
        r.nAlarmTime = Packed(2026, 12, 15, 9, 30, 5);
        r.nDateTime = Packed(2026, 12, 15, 9, 30, 6);
        strcpy(reinterpret_cast<char*>(r.cValues164), "help & <now>");
        return r;
    }

    // Members are destroyed in reverse order, so the store goes first, while the sink and the map
    // are still there.
    AlarmTestLanguage m_language;
    FakeGeoboardScope m_geoboard;
    RecordingMap m_map;
    RowSink m_rows;
    CAlarmStore m_store;
};
}  // namespace

TEST_F(AlarmStore, AlarmWithoutFixIsStoredWithoutMarkerOrLookup)
{
    GPSAlarmInfo r = Alarm(35, false);
    EXPECT_EQ(1, m_store.Add(&r));
    // Starts as a non-null value so that the null seen below must have been written by FindHandle.
    // The return value says the alarm is known, the handle whether it has a marker.
    MapVehicleRecord* handle = reinterpret_cast<MapVehicleRecord*>(1);
    EXPECT_EQ(1, m_store.FindHandle(&r, handle));
    EXPECT_EQ(nullptr, handle);
    EXPECT_TRUE(m_map.calls.empty());
    EXPECT_EQ(0u, Requests());
    EXPECT_EQ(1, m_store.Remove(&r));
    EXPECT_EQ(0, m_store.Remove(&r));
}

TEST_F(AlarmStore, OnlineAlarmWithFixGetsItsAddressInItsRowOnly)
{
    GPSAlarmInfo r = Alarm(17, true);
    EXPECT_EQ(1, m_store.Add(&r));
    EXPECT_TRUE(m_map.calls.empty());
    ASSERT_EQ(1u, Requests());
    // The position is held in millionths of a degree: 113250000 becomes "113.250000".
    EXPECT_EQ("MAP_ParseAddress 113.250000 22.500000", FakeGeoboard::CallsStartingWith("MAP_ParseAddress")[0]);
    Answer(0, 1, L"Harbour Road 1");
    ASSERT_EQ(1u, m_rows.rows.size());
    EXPECT_EQ(&r, m_rows.rows[0].first);
    EXPECT_EQ("Harbour Road 1", m_rows.rows[0].second);
    EXPECT_TRUE(m_map.calls.empty());
}

TEST_F(AlarmStore, MarkerTypesGetAMarkerWhosePopupGainsTheAddressAndGoesWithTheRow)
{
    for (int type : {35, 36, 38}) {
        m_map.calls.clear();
        m_map.popups.clear();
        m_rows.rows.clear();
        // The fake keeps the keys of all passes, so the lookup of this pass is at the index the
        // list had before Add: 0, 1, then 2.
        const size_t before = FakeGeoboard::g_parseKeys.size();
        GPSAlarmInfo r = Alarm(type, true);
        ASSERT_EQ(1, m_store.Add(&r));
        MapVehicleRecord* handle = nullptr;
        ASSERT_EQ(1, m_store.FindHandle(&r, handle));
        ASSERT_NE(nullptr, handle);
        const std::string m = m_map.Name(handle);
        EXPECT_EQ(
            (std::vector<std::string>{"insert " + T(69203) + " 8 1",
                                      "update " + m + " 113.250000 22.500000 2026-12-15 09:30:06", "select " + m}),
            m_map.calls)
            << type;
        EXPECT_EQ(1, m_store.HasMapHandle(handle));
        CString longitude, latitude;
        EXPECT_EQ(1, m_store.GetPositionText(handle, longitude, latitude));
        EXPECT_EQ("113.250000", Narrow(longitude));
        EXPECT_EQ("22.500000", Narrow(latitude));
        ASSERT_EQ(1u, m_map.popups.size());
        EXPECT_NE(std::string::npos, m_map.popups[0].find(T(27109) + ":</span>113.250000, 22.500000<br/>"))
            << m_map.popups[0];

        // The same answer goes two ways: escaped into the marker's popup, because that is HTML,
        // and unchanged into the row, which is plain text.
        Answer(before, 1, L"Quay <7>");
        ASSERT_EQ(2u, m_map.popups.size());
        EXPECT_NE(std::string::npos, m_map.popups[1].find(T(27109) + ":</span>Quay &lt;7&gt;<br/>")) << m_map.popups[1];
        ASSERT_EQ(1u, m_rows.rows.size());
        EXPECT_EQ("Quay <7>", m_rows.rows[0].second);

        EXPECT_EQ(1, m_store.Remove(&r));
        EXPECT_EQ("delete " + m, m_map.calls.back());
        // The marker is already freed here; the pointer serves only as a key and must not be
        // dereferenced.
        EXPECT_EQ(0, m_store.HasMapHandle(handle));
    }
    EXPECT_EQ(0, m_map.live);
}

TEST_F(AlarmStore, SecondAddIsRefusedAndChangesNothing)
{
    GPSAlarmInfo r = Alarm(35, true);
    ASSERT_EQ(1, m_store.Add(&r));
    const auto calls = m_map.calls;
    EXPECT_EQ(0, m_store.Add(&r));
    EXPECT_EQ(calls, m_map.calls);
    EXPECT_EQ(1u, Requests());
    EXPECT_EQ(1u, m_store.GetCount());
    m_store.Remove(&r);
}

TEST_F(AlarmStore, RefusedMarkerLeavesTheHandleNullButTheAddressIsStillAsked)
{
    // The map still creates a record but returns 0. The store has to give that record back, or
    // live would stay at 1.
    m_map.insertResult = 0;
    GPSAlarmInfo r = Alarm(38, true);
    ASSERT_EQ(1, m_store.Add(&r));
    MapVehicleRecord* handle = reinterpret_cast<MapVehicleRecord*>(1);
    m_store.FindHandle(&r, handle);
    EXPECT_EQ(nullptr, handle);
    EXPECT_EQ(0, m_map.live) << "the refused record is given back to the view";
    EXPECT_EQ(1u, Requests());
    Answer(0, 1, L"Pier");
    ASSERT_EQ(1u, m_rows.rows.size());
    m_store.Remove(&r);
}

// A late answer must not land in the row that a later alarm's copy occupies at the same address.
TEST_F(AlarmStore, AnswerAfterTheClearChangesNothingAlsoWhenTheAddressIsReused)
{
    GPSAlarmInfo r = Alarm(17, true);
    ASSERT_EQ(1, m_store.Add(&r));
    ASSERT_EQ(1, m_store.Remove(&r));
    Answer(0, 1, L"Old street");
    EXPECT_TRUE(m_rows.rows.empty());

    ASSERT_EQ(1, m_store.Add(&r));  // the next alarm's copy at the same address
    ASSERT_EQ(1, m_store.Remove(&r));
    ASSERT_EQ(1, m_store.Add(&r));
    ASSERT_EQ(3u, Requests());
    // Lookup 1 belongs to the alarm just removed, while the same record is in the store again
    // under lookup 2. Matching by record address alone would write "Second street" into the new
    // alarm's row.
    Answer(1, 1, L"Second street");
    EXPECT_TRUE(m_rows.rows.empty()) << "the answer of a cleared alarm";
    Answer(2, 1, L"Third street");
    ASSERT_EQ(1u, m_rows.rows.size());
    EXPECT_EQ("Third street", m_rows.rows[0].second);
    m_store.Remove(&r);
}

TEST_F(AlarmStore, FailedLookupsAreRetriedTwiceFiveSecondsApartThenThePositionStays)
{
    FrozenTestClock clock(1000000);
    GPSAlarmInfo r = Alarm(36, true);
    ASSERT_EQ(1, m_store.Add(&r));
    ASSERT_EQ(1u, Requests());
    for (size_t attempt = 0; attempt < 2; ++attempt) {
        Answer(attempt, 0, L"");
        EXPECT_EQ(attempt + 1, Requests()) << "not asked again at once";
        EXPECT_EQ(1u, m_store.GetRetryCount());
        // The clock counts milliseconds: at 4999 the retry is not due, one more makes it due. With
        // the first request this gives at most three lookups, at 0, 5 and 10 seconds.
        TestClock::Advance(4999);
        m_store.RetryDue();
        EXPECT_EQ(attempt + 1, Requests());
        TestClock::Advance(1);
        m_store.RetryDue();
        ASSERT_EQ(attempt + 2, Requests());
        EXPECT_EQ("MAP_ParseAddress 113.250000 22.500000", FakeGeoboard::CallsStartingWith("MAP_ParseAddress").back());
    }
    // The third failure uses up the last attempt, so nothing is queued and even a minute later no
    // request goes out.
    Answer(2, 0, L"");
    EXPECT_EQ(0u, m_store.GetRetryCount());
    TestClock::Advance(60000);
    m_store.RetryDue();
    EXPECT_EQ(3u, Requests());
    EXPECT_TRUE(m_rows.rows.empty());
    // The popup keeps the position.
    EXPECT_NE(std::string::npos, m_map.popups.back().find("113.250000, 22.500000")) << m_map.popups.back();
    m_store.Remove(&r);
}

TEST_F(AlarmStore, RetryThatSucceedsWritesTheAddress)
{
    FrozenTestClock clock(5000);
    GPSAlarmInfo r = Alarm(17, true);
    ASSERT_EQ(1, m_store.Add(&r));
    Answer(0, 0, L"");
    TestClock::Advance(5000);
    m_store.RetryDue();
    ASSERT_EQ(2u, Requests());
    // A retry is a new lookup with a key of its own, so its answer is number 1, not 0.
    Answer(1, 1, L"Found");
    ASSERT_EQ(1u, m_rows.rows.size());
    EXPECT_EQ("Found", m_rows.rows[0].second);
    m_store.Remove(&r);
}

TEST_F(AlarmStore, PositionTextOfAnUnknownHandleLeavesTheTextsAlone)
{
    CString longitude = L"lon", latitude = L"lat";
    int other = 0;
    EXPECT_EQ(0, m_store.GetPositionText(&other, longitude, latitude));
    EXPECT_EQ(0, m_store.GetPositionText(nullptr, longitude, latitude));
    EXPECT_EQ("lon", Narrow(longitude));
    EXPECT_EQ("lat", Narrow(latitude));
    EXPECT_EQ(0, m_store.HasMapHandle(nullptr));
}

TEST_F(AlarmStore, ThePopupEscapesEveryValue)
{
    GPSAlarmInfo r = Alarm(35, true);
    const std::string html = Narrow(BuildAlarmPopupHtml(r, L"A&B"));
    EXPECT_EQ("<span class ='b'>" + T(16111) + ":</span>2026-12-15 09:30:05<br/>" + "<span class ='b'>" + T(27109) +
                  ":</span>A&amp;B<br/>" + "<span class ='b'>" + T(69517) + ":</span>" + T(31037) + "<br/>" +
                  "<span class ='b'>" + T(34005) + ":</span>help &amp; &lt;now&gt;<br/>" + "<span class ='b'>" +
                  T(69518) + ":</span>&lt;img src=x&gt;<br/>",
              html);
    // A device that is not in the store leaves its name empty, but the line with the label is
    // still written.
    strcpy(r.szDevIDNO, "unknown");
    EXPECT_NE(std::string::npos, Narrow(BuildAlarmPopupHtml(r, L"")).find(T(69518) + ":</span><br/>"));
}

TEST_F(AlarmStore, TheProcessStoreAnswersTheMapsQuestions)
{
    // The map's link asks the process-wide store, not the fixture's m_store. That store outlives
    // this test, so the local record has to be removed before it goes out of scope.
    CAlarmStore& store = CAlarmStore::GetInstance();
    GPSAlarmInfo r = Alarm(35, true);
    ASSERT_EQ(1, store.Add(&r));
    MapVehicleRecord* handle = nullptr;
    store.FindHandle(&r, handle);
    ASSERT_NE(nullptr, handle);
    EXPECT_TRUE(CMapAlarmLink::Get().HasMapHandle(handle));
    CString longitude, latitude;
    EXPECT_TRUE(CMapAlarmLink::Get().GetPositionText(handle, longitude, latitude));
    EXPECT_EQ("113.250000", Narrow(longitude));
    store.Remove(&r);
    EXPECT_FALSE(CMapAlarmLink::Get().HasMapHandle(handle));
}
