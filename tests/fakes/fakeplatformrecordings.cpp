// The fake platform's recordings: the record servers (searches, playback, downloads) started on the
// first clip's media, and the picture notices that name a recorded picture or a key frame just taken.
#include "fakeplatform.h"
#include "fakeplatformparts.h"

using namespace FakePlatformParts;

// Reads the first clip into memory, or leaves it empty when the options name none, and hands it to
// the record servers. The lookup for alarm pictures is set before Start, so it is in place when
// the first download can arrive. On failure m_error holds the reason.
bool CFakePlatform::StartRecordings()
{
    std::string firstClip;
    if (!m_options.clips.empty())
        firstClip = ReadClip(m_options.clips.front());
    // The key frames that alarm 130 names are downloaded like any file.
    m_records.SetExtraFiles(
        [this](const std::string& name, std::string& bytes) { return m_snapshots.AlarmFile(name, bytes); });
    if (!m_records.Start(
            m_options.records, firstClip,
            [this](const std::string& idno, CFakeFleet::Vehicle& v) { return FindVehicle(idno, v); },
            [this](const std::string& line) { Write(line); })) {
        m_error = "no port for the record servers";
        return false;
    }
    return true;
}

bool CFakePlatform::RaisePictureAlarm(size_t index, int16_t type, int channel)
{
    CFakeFleet::Vehicle v;
    std::string base;
    {
        // The vehicle and its alarm record are copied out under the lock, so the search, the key
        // frame, the push and the log line below run without it.
        std::lock_guard<std::mutex> g(m_mutex);
        if (index >= m_fleet->Vehicles().size())
            return false;
        v = m_fleet->Vehicles()[index];
        base = m_fleet->AlarmRecord(index, FleetSecondsLocked(), type, PackedNow(), "");
    }
    std::string path;
    uint32_t size = 0;
    if (type == 129) {
        int year = 0, month = 0, day = 0;
        m_records.Recordings().GetToday(year, month, day);
        // Seconds 0 to 86399 span the whole day. The last match is the one named; with no match no
        // notice is pushed.
        const auto files = m_records.Recordings().Search(v, year, month, day, false, 1, channel, -1, 0, 86399);
        if (files.empty()) {
            Write("picture alarm of " + v.idno + " channel " + std::to_string(channel) + ": no picture today");
            return false;
        }
        path = files.back().name;
        size = files.back().size;
    } else {
        SYSTEMTIME now;
        GetLocalTime(&now);
        // The name carries the second of the day: 13:05:09 gives 46800 + 300 + 9 = 47109.
        path = CFakeSnapshotServer::AlarmFileName(v.idno, channel, now.wHour * 3600u + now.wMinute * 60u + now.wSecond);
        size = static_cast<uint32_t>(m_snapshots.KeyFrame(channel).size());
    }
    m_feed.PushTo(3, 2, CFakeSnapshotServer::PictureNotice(base, channel, size, 1, 2, path));
    Write("alarm " + v.idno + " type " + std::to_string(type) + " channel " + std::to_string(channel) + " " + path);
    return true;
}
