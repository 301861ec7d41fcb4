#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>
#include "cstring.h"
#include "map/trackpointpool.h"

class CListCtrl;

// The folder of a login's stored GPS data: <data folder>\GPSData\<server>-<user>\, the name made safe
// as every folder named from a login is. A stored track is a 60-byte header (signature, device name,
// device id) and the points behind it byte for byte; names are paths relative to the folder.
class CGpsDataFiles {
public:
    static constexpr size_t kHeaderBytes = 60;
    static const char kSignature[13];

    struct Entry {
        CString strName;  // relative to the folder, sub-folders included
        int nDeviceId;
        CString strTime;  // the last write, local time
    };

    static CGpsDataFiles& GetInstance();
    // Sets the folder for that login and creates the whole chain.
    void PrepareFolder(LPCWSTR dataFolder, LPCWSTR server, LPCWSTR user);
    CString GetFolder() const { return m_strFolder; }

    // "<device> Y-M-D h-m-s~Y-M-D h-m-s.gps", the device name (a server's text) made safe as a name.
    static CString MakeFileName(LPCWSTR deviceName, const SYSTEMTIME& start, const SYSTEMTIME& end);
    // A name relative to the folder: no "..", no absolute path, drive, stream or device name, no
    // control character, ending ".gps".
    static bool IsSafeName(LPCWSTR name);

    // Never overwrites: a taken name is stored as "<name> (2).gps", "(3)" and so on; `savedAs` gets
    // the name used. False for no points, an unsafe name or a write that failed (nothing left behind).
    bool Save(int deviceId, LPCWSTR deviceName, LPCWSTR fileName, const std::vector<TrackPointRecord*>& points,
              CString* savedAs = nullptr);
    // Points go into buffers of `pool`, appended to `points`; `recomputed` tells that the mileage was
    // filled in from the positions.
    bool Load(LPCWSTR fileName, int& deviceId, CString& deviceName, std::vector<TrackPointRecord*>& points,
              CTrackPointPool& pool, bool& recomputed);
    bool ReadDeviceId(LPCWSTR fileName, int& deviceId);
    // Every file of the folder and its sub-folders with a valid header, names starting "." skipped.
    std::vector<Entry> FindFiles();
    // The rows of the files whose device exists: the name, then the time.
    void ListFiles(CListCtrl& list);
    bool Delete(LPCWSTR fileName);

    // A file with no mileage gets it from the positions: the flag is set when exactly one point came
    // before and both have mileage 0, and stays set; then the point's mileage is the last point with a
    // fix plus the distance between the two, in whole metres.
    static void AddDistance(const std::vector<TrackPointRecord*>& points, TrackPointRecord& point, bool& flag);
    // Metres between two positions in millionths of a degree, on a sphere of 6378.137 km.
    static double Distance(int32_t lon1, int32_t lat1, int32_t lon2, int32_t lat2);

private:
    bool ReadHeader(HANDLE file, int& deviceId, CString& deviceName);
    void FindIn(const CString& relative, std::vector<Entry>& entries);
    CString m_strFolder;
};
