#pragma once
#include <winsock2.h>
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "fakeconfigdevice.h"
#include "fakeconfigfiles.h"
#include "fakedirtcpserver.h"
#include "fakefeedserver.h"
#include "fakefleet.h"
#include "fakelater.h"
#include "fakelogs.h"
#include "fakemaptable.h"
#include "fakerecordserver.h"
#include "fakertspserver.h"
#include "fakesessionserver.h"
#include "fakesnapshotserver.h"
#include "faketracks.h"
#include "fakeaddrservice.h"
#include "fakevoiceserver.h"

// The whole platform on one loopback port, for running the client by hand (fakeplatform.exe) and
// for tests: the session side over UDP (login with one account, keepalive, message-centre answers,
// notices, the media address of live channels), the downloads, the status poll and the
// subscriptions over TCP, and RTSP servers that loop the given clips. A ticker turns vehicles on
// and offline and raises alarms. Everything served is written to the log, in order.
class CFakePlatform {
public:
    struct Options {
        std::string user = "operator";
        std::string password;  // empty: a random one is made
        uint16_t port = 6605;  // 0: any free port; a taken port falls back to any free one
        int fleet = 40;
        int groups = 0;  // 0: about one per ten vehicles
        uint32_t serverVersion = 0;      // the client version the application information announces
        uint32_t tickMs = 3000;          // 0: no ticker
        std::vector<std::string> clips;  // H.264 Annex B files the live channels loop
        std::string logPath;             // empty: the log is kept in memory only
        uint32_t serverSwitches = 1;     // user information part 0; bit 0 offers the map markers
        bool duplicateFirst = false;     // the device list ends with a second record of the first vehicle
        // A hostile or broken server: how the fleet's groups hang together; a device list that
        // announces one device more than it holds; the bytes of the application record sent (-1:
        // all 328, 0: an empty answer); queries answered validly, one byte a second.
        CFakeFleet::Shape shape = CFakeFleet::Shape::Normal;
        bool cutDeviceList = false;
        int appInfoBytes = -1;
        bool trickleQueries = false;
        std::string displayFlags = std::string(28, '\0');  // user information part 5, one flag a byte
        // The city the fleet drives in and the operator's map starts at (CFakeRoutes::FindCity).
        std::string city = "singapore";
        // The recordings: "today" (0: the clock's), the playback speed, a fixed record count per search.
        CFakeRecordServer::Options records;
        // The audio codec the voice address answers name, which the vehicles speak in too: 1 G.711
        // A-law, 2 mu-law, 3 16-bit PCM, 0 none given (the client then takes A-law).
        uint32_t voiceCodec = 1;
        // The configurable devices: a file their state is loaded from and saved to after every change
        // (empty: the run's changes are kept in memory), and fault switches, "NUMBER|all SWITCH [VALUE]".
        std::string deviceState;
        std::vector<std::string> deviceFaults;
        // The logs of the report queries: their "today", the last day with history (0: the clock's,
        // whose history ends now).
        int logYear = 0, logMonth = 0, logDay = 0;
        // Vehicles that need attention: service periods ended or ending, disk alarms, long silences
        // (CFakeFleet::SeedAttention).
        bool attention = false;
        // Texts to devices in UTF-8 (application information byte 296); most vehicles with a SIM
        // number and the text-message ability bit (3), a few with neither.
        bool utf8Texts = false;
        bool textVehicles = false;
    };

    CFakePlatform();
    ~CFakePlatform();
    CFakePlatform(const CFakePlatform&) = delete;
    CFakePlatform& operator=(const CFakePlatform&) = delete;

    // False with Error() set when a port or a clip cannot be had.
    bool Start(const Options& options);
    void Stop();
    const std::string& Error() const { return m_error; }
    uint16_t Port() const { return m_session.Port(); }
    const std::string& User() const { return m_options.user; }
    const std::string& Password() const { return m_options.password; }

    // Every log line so far; `echo` (set before Start) also gets each line as it is written.
    std::vector<std::string> Log();
    void SetEcho(std::function<void(const std::string&)> echo) { m_echo = std::move(echo); }
    // A line of a peer served beside the platform (the PTT server) into the same log.
    void WriteLog(const std::string& line) { Write(line); }
    // A copy of the fleet as it stands now.
    CFakeFleet Fleet();
    // The operator's map table, seeded at its first use around the fleet's city.
    CFakeMapTable& MapTable();
    // The fleet's clock: seconds driven since Start. Each round of the ticker moves it on by the
    // ticker's period, or by 3 s when the rounds are turned by hand (tickMs 0), so that a test can
    // tell where each vehicle is from CFakeFleet::Motion.
    uint32_t FleetSeconds();
    // The recordings the platform serves (the first clip's media).
    const CFakeRecordings& Recordings() const { return m_records.Recordings(); }
    // Server record searches answered with made-up files without end (CFakeRecordServer), or as before.
    void SetEndlessSearches(bool endless) { m_records.SetEndlessSearches(endless); }
    // The devices' snapshots (the clips' key frames).
    CFakeSnapshotServer& Snapshots() { return m_snapshots; }
    // The address service (its own HTTP port) that rings a device's phone: 0 for an online vehicle
    // with a phone, 1 offline, 2 unknown, 3 without a phone; each call logged.
    CFakeAddrService& AddrService() { return m_addrService; }
    uint16_t AddrServicePort() const { return m_addrService.Port(); }
    // The position report interval (2/15) a vehicle was last sent, logged and kept; -1 none yet.
    int GpsInterval(const std::string& idno);
    // A vehicle's 108-byte traffic block (6/38 reads it, 6/40 keeps it, 6/27 clears the usage, 2/29
    // sets the month's usage); seeded per vehicle with patterned bytes where the client reads none.
    // Empty for a vehicle the fleet does not hold.
    std::string NetFlowBlock(const std::string& idno);
    static std::string SeedNetFlowBlock(size_t index);
    // A channel's 44-byte motion block (2/19 reads it, 2/21 keeps it, each logged); seeded per vehicle
    // and channel with patterned words where the client reads none. Empty for an unknown vehicle.
    std::string MotionBlock(const std::string& idno, uint32_t channel);
    static std::string SeedMotionBlock(size_t index, uint32_t channel);
    // Fuel calibration: 6/56 downloads every vehicle's 1064-byte record (a seeded table on every third
    // vehicle from the first, empty lists with 30 and 2 on the others); 6/54 keeps each record it takes
    // (Refuse(6, 54, code) fails it). A vehicle's record as it stands (empty for an unknown number), and
    // the device numbers of each 6/54 body taken, in order.
    std::string FuelRecord(const std::string& idno);
    static std::string SeedFuelRecord(size_t index, const std::string& idno);
    std::vector<std::vector<std::string>> FuelSets();

    // "N,N,...": the display flags of those indices (0..27) set, the others clear.
    static bool ParseDisplayFlags(const char* list, std::string& flags);
    // One console command ("help" lists them); the answer is what to print. False for "quit".
    bool Command(const std::string& line, std::string& answer);
    bool PushNotice(uint16_t command);
    // Alarm `type` of vehicle `index` to the alarm subscriptions, with the description `text` (empty:
    // one naming the type) and the type's parameter `value` (-1: its default; CFakeFleet::AlarmRecord).
    void RaiseAlarm(size_t index, int16_t type, const std::string& text = "", int32_t value = -1);
    // Alarms at `rate` a second for `seconds`, start and end pairs over the online vehicles, on a thread
    // of their own, logged once at the start and once at the end; false while a burst runs.
    bool StartBurst(int rate, int seconds);
    bool IsBurstRunning() const { return m_bBurstRunning.load(); }
    uint64_t BurstAlarmCount() const { return m_nBurstAlarms.load(); }
    // The message-centre answers of (type, command) from now on: `result`, none (kMcSilent) or the
    // usual ones again (kMcNormal), as CFakeSessionServer::SetMcOverride.
    void SetMcAnswer(uint8_t type, uint16_t command, int result);
    // A picture notice of vehicle `index`'s channel: 129 names its latest picture of the day, 130 a key
    // frame the device just took (AlarmFileName). False when there is no such vehicle or picture.
    bool RaisePictureAlarm(size_t index, int16_t type, int channel);
    // Online or offline: the notice alarm (17 or 67) and a status record.
    void SetOnline(size_t index, bool online);
    // Vehicle `index` off the device list, and notice 13 (the device list changed) to the client.
    bool RemoveVehicle(size_t index);
    // Vehicle `index` renamed (and its channel `channel`, when it has one), told by the device-change
    // alarm: type 131 with the 672-byte notice after the record.
    void RenameVehicle(size_t index, const std::string& name, int channel = -1, const std::string& channelName = "");
    // One round of the ticker (the ticker thread calls it every tickMs).
    void Tick();

    // Camera requests of the message centre (PTZ 2/9, picture colour 2/50), and texts, SMS and dispatch
    // (2/5, 2/64, 2/3, 2/62, 2/34): each is decoded into the log and answered 0, or 1 for a vehicle set
    // failing. The bodies received of any type-2 command, in order.
    void SetCameraFailing(const std::string& idno, bool failing);
    std::vector<std::string> CameraBodies(uint16_t command);

    // Listen, talk and broadcast. Each vehicle speaks a steady tone of its own; a busy (or offline)
    // vehicle refuses talk and listen. The sessions so far, the running ones included, in order.
    using VoiceSession = CFakeVoiceServer::Session;
    static int VoiceToneHz(size_t index) { return CFakeVoiceServer::ToneHz(index); }
    int VoiceToneHz(const std::string& idno);  // 0 for a device the fleet does not hold
    void SetVoiceBusy(const std::string& idno, bool busy) { m_voice.SetBusy(idno, busy); }
    std::vector<VoiceSession> VoiceSessions() { return m_voice.Sessions(); }
    // The configurable devices behind the transparent channel (2/46): a fault switch of one device
    // (its number) or of all ("all"), as CFakeConfigDevice::ParseFault reads it; false for a bad switch
    // or an unknown device. The requests one device took, and one of its blocks as it stands.
    bool SetDeviceFault(const std::string& who, const std::string& fault);
    std::vector<CFakeConfigDevice::Request> DeviceTranscript(const std::string& idno);
    std::string DeviceBlock(const std::string& idno, uint16_t getCommand);
    // A device's whole configuration file as its download serves it (empty for an unknown device), and
    // the data server's store of files sent in.
    std::string DeviceConf(const std::string& idno);
    CFakeConfigFiles& ConfigFiles() { return m_configFiles; }

    // From now on the downloads of (type, command) are refused with `result` (0: served again).
    void Refuse(uint8_t type, uint16_t command, uint8_t result);
    // From now on the downloads of (type, command) wait until `release` is set, the client gives up
    // or the platform stops, and are then served (null: at once again). The event stays the caller's.
    void Hold(uint8_t type, uint16_t command, HANDLE release);
    // Track queries (4/1) from the fleet's history (CFakeTracks). A stalled answer stops after its
    // count and first rows (at least `afterRows` of them) until it is cut; a cut closes every answer
    // running now.
    void StallTrackAnswers(bool stall, uint32_t afterRows = 0);
    void CutTrackAnswers();
    // From now on the second point of a track answer lies beyond the earth's range (2147.483647 both
    // ways, fix bit set) and the third on another continent, as a broken receiver may report them; or
    // the fleet's history again.
    void SetWildTrackPoints(bool wild);
    // From now on track answers (4/1) are scripted instead of the fleet's history: `count` rows (the
    // count record says as many, at most 0xFFFFFFFF), row i as `row`(query's device number, i) makes it,
    // streamed as the history is; kEndlessRows: rows until the client closes the connection. An empty
    // `row`: the history again.
    static constexpr uint64_t kEndlessRows = UINT64_MAX;
    using TrackScriptRow = std::function<std::string(const std::string& idno, uint64_t index)>;
    void SetTrackScript(uint64_t count, TrackScriptRow row);
    // From now on fence answers (4/18) hold `visits` rows made up of the asked vehicles in turn, each a
    // minute after the one before, at full speed in sends of about 64 KB (kEndlessRows: until the client
    // closes the connection); 0: the visits of the fleet's history again. Each such answer logs "fence
    // answer of N rows" once it ends.
    void SetFenceVisits(uint64_t visits);
    // The report queries' logs (4/3 alarms, 4/14 user log, 4/11 transparent data), streamed as the
    // track answer is (stalled and cut with it); hostile rows from now on, or valid ones again.
    void SetHostileLogs(bool hostile) { m_logs.SetHostile(hostile); }
    // A server that over-answers: from now on every log page is answered with `rows` rows whatever it
    // asked (the query's matching rows from the page's first on, again and again, the count record as
    // it was), or with rows until the client closes the connection (kEndlessLogRows); 0: the page as
    // asked. Each such answer logs "log answer of N rows" once it ends.
    static constexpr uint32_t kEndlessLogRows = 0xFFFFFFFFu;
    void SetLogPageRows(uint32_t rows);
    // A server whose count lies: from now on every log answer's count record says `count`, whatever
    // rows follow; kTrueLogCount: the query's own count again.
    static constexpr int64_t kTrueLogCount = -1;
    void SetLogCount(int64_t count);

private:
    // Start, a service at a time (false with m_error set).
    bool StartFleet();
    bool StartClips();
    bool StartRecordings();
    bool StartMedia();
    void AnswerMessageCentre();
    void AnswerDeviceQueries();
    bool StartDevices();
    bool Bind();
    void Announce();
    static std::string ReadClip(const std::string& path);
    bool FindVehicle(const std::string& idno, CFakeFleet::Vehicle& vehicle);
    bool VehicleAt(const std::string& idno, size_t& index, bool& online);
    // The console's words, by the service they reach: each group answers true for a word it knows.
    int ConsoleVehicle(const std::string& idno);
    bool ConsoleAlarms(const std::string& word, const std::string& arg, std::istream& in, std::string& answer);
    void ConsoleMcAnswer(const std::string& arg, std::istream& in, std::string& answer);
    bool ConsoleFleet(const std::string& word, const std::string& arg, std::istream& in, std::string& answer);
    std::string ConsoleWhere(const std::string& arg);
    bool ConsoleUser(const std::string& word, const std::string& arg, std::string& answer);
    bool ConsoleMedia(const std::string& word, const std::string& arg, std::istream& in, std::string& answer);
    bool ConsoleDevices(const std::string& word, const std::string& arg, std::istream& in, std::string& answer);
    bool ConsoleReports(const std::string& word, const std::string& arg, std::string& answer);

    void Write(const std::string& line);
    void Serve();
    void AnswerDeviceList(CFakeDirTcpConn& conn);
    void AnswerFuelTables(CFakeDirTcpConn& conn);
    std::pair<uint8_t, std::string> OnDeviceStatus(const std::string& datagram);
    std::pair<uint8_t, std::string> OnGpsInterval(const std::string& datagram);
    void OnDatagram(const CFakeSessionServer::Datagram& d, int loginResult);
    std::pair<uint8_t, std::string> OnMediaAddress(const std::string& datagram);
    std::pair<uint8_t, std::string> OnCameraRequest(uint16_t command, const std::string& datagram);
    void AnswerStatus(CFakeDirTcpConn& conn);
    void AnswerUserInfo(CFakeDirTcpConn& conn);
    void TrickleQuery(CFakeDirTcpConn& conn);
    void AnswerTrack(CFakeDirTcpConn& conn);
    // The track-in-fence query (4/18): the visits of each asked vehicle's history to the area.
    void AnswerFence(CFakeDirTcpConn& conn);
    // The fire-extinguisher points near the fleet, as map markers.
    std::vector<std::string> ResourcePoints();
    void AnswerLog(CFakeDirTcpConn& conn);
    // The answer header, the count record, the rows `rows` hands over, then the end, in sends of about
    // 64 KB; `stall` holds it after each send, a cut since `cuts` closes it. False when it was cut.
    using RowSource = std::function<void(const std::function<bool(const std::string& row)>& send)>;
    bool StreamAnswer(CFakeDirTcpConn& conn, uint32_t cuts, bool stall, uint32_t countKind, uint32_t total,
                      uint32_t rowKind, const RowSource& rows, uint32_t stallAfterRows = 0);
    std::string AppInfoRecord() const;
    // The user's map start view (user information part 2), set by message-centre command 6/34, and
    // the fixed positions of 2/56.
    std::string StartView();
    std::pair<uint8_t, std::string> OnStartView(const std::string& datagram);
    void ServeMapTable();
    // The user's alarm shield (6/1): logged with its types, kept for the shield download (6/3).
    std::pair<uint8_t, std::string> OnAlarmShield(const std::string& datagram);
    std::pair<uint8_t, std::string> OnFixedPosition(const std::string& datagram);
    std::pair<uint8_t, std::string> RefuseShort(const std::string& what, const std::string& datagram,
                                                const std::string& tag);
    uint32_t FleetSecondsLocked() const { return static_cast<uint32_t>(m_fleetMs / 1000); }
    // The script of a download, behind the refusals and holds.
    void OnDownload(uint8_t type, uint16_t command, std::function<void(CFakeDirTcpConn&)> script);
    void Ticker();
    void OnTransparent(const CFakeSessionServer::Datagram& d);
    // The device of a vehicle, made from the fleet on first use; null for an unknown number. Under m_deviceMutex.
    CFakeConfigDevice* Device(const std::string& idno);
    void LoadDeviceState();
    void SaveDeviceState();
    // A firmware upgrade of a vehicle's device from a file of `fileKind` named `fileName`: 0 and the
    // device takes the name as its software version and reboots (offline, then online), or the code
    // of the refusal (offline or unknown device, a file of the other device kind, an upgradefail switch).
    uint32_t UpgradeDevice(const std::string& idno, uint32_t fileKind, const std::string& fileName);
    // Text messages, SMS and dispatch at the message centre, decoded into the log.
    static constexpr uint16_t kSmsCommand = 3, kTextCommand = 5, kDispatchCommand = 34, kSmsUtf8Command = 62,
                              kTextUtf8Command = 64;
    void ServeTextRequests();
    std::pair<uint8_t, std::string> OnTextRequest(uint16_t command, const std::string& datagram);
    static std::string TextDataReply(const std::string& idno);

    Options m_options;
    std::string m_error;
    CFakeSessionServer m_session;
    CFakeDirTcpServer m_dir;
    CFakeFeedServer m_feed;
    CFakeRecordServer m_records;
    CFakeSnapshotServer m_snapshots;
    CFakeAddrService m_addrService;
    std::map<std::string, uint32_t> m_gpsIntervals;  // under m_mutex
    std::map<std::string, std::string> m_netFlow;     // under m_mutex
    std::map<std::string, std::string> m_fuel;                      // under m_mutex
    std::vector<std::vector<std::string>> m_fuelSets;                // under m_mutex
    void AnswerFuelSet(CFakeDirTcpConn& conn);
    std::pair<uint8_t, std::string> OnNetFlow(uint8_t type, uint16_t command, const std::string& datagram);
    std::map<std::string, std::string> m_motion;  // "number/channel" -> block, under m_mutex
    std::pair<uint8_t, std::string> OnMotion(uint16_t command, const std::string& datagram);
    CFakeVoiceServer m_voice;
    std::vector<std::unique_ptr<CFakeRtspServer>> m_rtsp;
    std::vector<std::string> m_clipNames;
    size_t m_nextClip;

    std::mutex m_mutex;  // the fleet, the log and the ticker's state
    std::unique_ptr<CFakeFleet> m_fleet;
    std::vector<std::string> m_log;
    FILE* m_logFile;
    std::function<void(const std::string&)> m_echo;
    uint32_t m_step;
    uint64_t m_fleetMs;                               // the fleet's clock
    std::map<std::string, std::string> m_startViews;  // user -> 144-byte map start record
    CFakeMapTable m_mapTable;
    // user -> shielded alarm types
    std::map<std::string, std::vector<uint32_t>> m_alarmShields;
    uint32_t m_random;
    std::vector<std::pair<size_t, int16_t>> m_openAlarms;  // started, not yet ended
    std::map<uint32_t, uint8_t> m_refusals;                // (type << 16 | command) -> result
    std::map<uint32_t, HANDLE> m_holds;
    std::set<std::string> m_cameraFailing;                // vehicles whose PTZ and colour requests fail
    uint32_t m_trackCuts = 0;                             // under m_mutex: how many cuts so far
    bool m_trackStall = false;
    uint32_t m_trackStallRows = 0;  // under m_mutex: rows a stalled track answer sends first
    uint32_t m_logPageRows = 0;     // under m_mutex: rows every log page is answered with (0: as asked)
    int64_t m_logCount = kTrueLogCount;  // under m_mutex: the count every log answer says
    bool m_trackWild = false;       // under m_mutex
    uint64_t m_trackScriptRows = 0;  // under m_mutex, with the script's row maker
    TrackScriptRow m_trackScript;
    uint64_t m_fenceVisits = 0;  // under m_mutex
    // A scripted track answer (SetTrackScript).
    void AnswerTrackScript(CFakeDirTcpConn& conn, const CFakeTracks::Query& query, uint32_t cuts, uint64_t count,
                           const TrackScriptRow& row);
    // A scripted fence answer (SetFenceVisits) to the asked ids.
    void StreamFenceVisits(CFakeDirTcpConn& conn, const std::vector<uint32_t>& ids, uint64_t visits);

    std::mutex m_deviceMutex;  // the devices and their switches
    std::map<std::string, std::unique_ptr<CFakeConfigDevice>> m_devices;
    CFakeConfigDevice::FaultSwitch m_allDevicesFault;
    std::map<std::string, CFakeConfigDevice::FaultSwitch> m_deviceFaults;
    CFakeLater m_later;
    CFakeLogs m_logs;
    CFakeConfigFiles m_configFiles;
    bool StartConfigFiles();
    // The console's "upload refuse CODE | break OFFSET | normal": files sent in refused from now on, the
    // next one's connection broken once past the offset, or taken again.
    std::string UploadSwitch(const std::string& arg, std::istream& in);
    // The console's "download break | normal": the next configuration download broken halfway, or none.
    std::string DownloadSwitch(const std::string& arg);

    HANDLE m_hStop;
    std::thread m_ticker;
    void Burst(int rate, int seconds);
    std::thread m_burst;
    std::atomic<bool> m_bBurstRunning{false};
    std::atomic<uint64_t> m_nBurstAlarms{0};
    bool m_bStarted;
};
