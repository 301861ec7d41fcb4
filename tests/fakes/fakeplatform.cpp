#include "fakeplatform.h"
#include <wincrypt.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include "fakeg711.h"
#include "faketracks.h"
#include "fakewire.h"

using namespace FakeWire;

namespace {
struct Named {
    uint8_t type;
    uint16_t command;
    const char* name;
};
// What the directory server's TCP requests are, for the log.
const Named kRequests[] = {
    {6, 17, "download appinfo"},    {6, 49, "download userinfo"},
    {2, 32, "download devices"},    {2, 60, "download devices-ex"},
    {6, 3, "download alarmshield"}, {6, 21, "download maptab"},
    {6, 52, "download userlist"},   {6, 56, "download oilresistance"},
    {6, 50, "user transparent"},    {2, 58, "download devaddress"},
    {2, 13, "status poll"},         {7, 1, "subscribe"},
    {4, 1, "query track"},          {4, 3, "query alarmlog"},
    {4, 14, "query userlog"},       {4, 11, "query transparent"},
    {6, 25, "upload mapline"},
};

std::string RequestName(uint8_t type, uint16_t command)
{
    for (const Named& n : kRequests)
        if (n.type == type && n.command == command)
            return n.name;
    return "request";
}

std::wstring WideOfUtf8(const std::string& text)
{
    std::wstring wide(text.size() + 1, L'\0');
    wide.resize(static_cast<size_t>(
        std::max(0, MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                                        static_cast<int>(wide.size())))));
    return wide;
}

// The options' paths are UTF-8 (the build's paths and the program's wide command line give them so):
// files open through the wide calls, wherever the checkout lies.
FILE* OpenUtf8(const std::string& path, const wchar_t* mode) { return _wfopen(WideOfUtf8(path).c_str(), mode); }

std::string Numbers(uint8_t type, uint16_t command)
{
    return "(" + std::to_string(type) + "/" + std::to_string(command) + ")";
}

bool ReadFile(const std::string& path, std::string& bytes)
{
    FILE* f = OpenUtf8(path, L"rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    fclose(f);
    return !bytes.empty();
}

std::string BaseName(const std::string& path)
{
    size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// A password nobody could have built in: letters and digits from the system's random source.
std::string RandomPassword()
{
    static const char kAlphabet[] = "abcdefghjkmnpqrstuvwxyzACDEFGHJKLMNPQRSTUVWXYZ23456789";
    BYTE random[10] = {};
    HCRYPTPROV prov = 0;
    if (CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        CryptGenRandom(prov, sizeof random, random);
        CryptReleaseContext(prov, 0);
    }
    std::string password;
    for (BYTE b : random)
        password += kAlphabet[b % (sizeof kAlphabet - 1)];
    return password;
}

uint32_t PackedNow()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return CFakeFleet::PackTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// A little-endian 32-bit float of a block.
float FloatAt(const std::string& bytes, size_t offset)
{
    const uint32_t bits = GetU32(bytes, offset);
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

std::string FieldText(const std::string& bytes, size_t offset, size_t width)
{
    if (bytes.size() < offset + width)
        return std::string();
    std::string f = bytes.substr(offset, width);
    return f.substr(0, f.find('\0'));
}

// Alarm starts the ticker and the bursts raise, each with what its type carries. Their ends are the
// type + 50; the one-shot position alarms (35, 36, 38) have none.
const int16_t kTickAlarms[] = {1, 2, 3, 4, 5, 9, 11, 12, 14, 15, 18, 19, 27, 35, 36, 38, 49};
bool HasAlarmEnd(int16_t type) { return type != 35 && type != 36 && type != 38; }
// The message centre's camera requests (type 2).
const uint16_t kPtzCommand = 9;
const uint16_t kColorCommand = 50;
// The operator's map start view (type 6) and a device's fixed position (type 2).
const uint16_t kStartViewCommand = 34;
// The user's alarm shield: u32 count, then count u32 alarm types.
const uint16_t kAlarmShieldCommand = 1;
const uint16_t kFixedPositionCommand = 56;
// The answer to a record the platform cannot take ("some values are missing or wrong").
const uint8_t kBadValues = 3;
// The fleet's clock per round of a ticker turned by hand.
const uint32_t kHandTickMs = 3000;
const int32_t kStartZoom = 11;

std::string Degrees(int32_t millionths)
{
    char text[32];
    snprintf(text, sizeof text, "%.6f", millionths / 1e6);
    return text;
}

int32_t GetI32(const std::string& bytes, size_t at) { return static_cast<int32_t>(GetU32(bytes, at)); }

// The record of `size` bytes after the header of a message-centre request; empty when the request
// is shorter.
std::string McRecord(const std::string& datagram, size_t size)
{
    return datagram.size() < 48 + size ? std::string() : datagram.substr(48, size);
}
// The transparent configuration channel: device id [32], value (the mode), the 1028-byte block, in
// a body of 1068 bytes (four more than its fields).
const uint16_t kTransparentCommand = 46;
const size_t kTransparentBody = 1068;
const uint8_t kUnknownDevice = 1, kDeviceOffline = 23;
const uint32_t kRebootOfflineMs = 300, kRebootOnlineMs = 4000;
}

CFakePlatform::CFakePlatform()
    : m_nextClip(0), m_logFile(nullptr), m_step(0), m_fleetMs(0), m_random(0x2012u),
      m_hStop(CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_bStarted(false)
{
}

CFakePlatform::~CFakePlatform()
{
    Stop();
    CloseHandle(m_hStop);
}

bool CFakePlatform::Start(const Options& options)
{
    m_options = options;
    if (m_options.password.empty())
        m_options.password = RandomPassword();
    if (!m_options.logPath.empty()) {
        m_logFile = OpenUtf8(m_options.logPath, L"wb");
        if (!m_logFile) {
            m_error = "cannot write the log " + m_options.logPath;
            return false;
        }
    }
    const CFakeRoutes::City* city = CFakeRoutes::FindCity(m_options.city);
    if (!city) {
        m_error = "no city " + m_options.city + " (" + CFakeRoutes::CityNames() + ")";
        return false;
    }
    m_fleet.reset(new CFakeFleet(m_options.fleet, 20120113, m_options.shape, m_options.groups));
    if (m_options.textVehicles)
        m_fleet->GiveTextAbility();
    m_fleet->SetCity(*city);
    if (m_options.attention)
        m_fleet->SeedAttention(static_cast<int64_t>(time(nullptr)));

    for (const std::string& path : m_options.clips) {
        std::string clip;
        if (!ReadFile(path, clip)) {
            m_error = "cannot read the clip " + path;
            return false;
        }
        FakeRtspScript script;
        script.loops = 1 << 30;
        script.frameIntervalMs = 40;  // 25 pictures a second
        std::unique_ptr<CFakeRtspServer> rtsp(new CFakeRtspServer);
        if (!rtsp->Start(clip, script)) {
            m_error = "no port for an RTSP server";
            return false;
        }
        m_rtsp.push_back(std::move(rtsp));
        m_clipNames.push_back(BaseName(path));
    }

    std::string firstClip;
    if (!m_options.clips.empty())
        ReadFile(m_options.clips.front(), firstClip);
    auto find = [this](const std::string& idno, CFakeFleet::Vehicle& vehicle) {
        std::lock_guard<std::mutex> g(m_mutex);
        const int at = m_fleet->Find(idno);
        if (at >= 0)
            vehicle = m_fleet->Vehicles()[static_cast<size_t>(at)];
        return at >= 0;
    };
    // The key frames that alarm 130 names are downloaded like any file.
    m_records.SetExtraFiles(
        [this](const std::string& name, std::string& bytes) { return m_snapshots.AlarmFile(name, bytes); });
    if (!m_records.Start(m_options.records, firstClip, find, [this](const std::string& line) { Write(line); })) {
        m_error = "no port for the record servers";
        return false;
    }
    if (!StartConfigFiles()) {
        m_error = "no port for the configuration file server";
        return false;
    }
    std::vector<std::string> clipBytes;
    for (const std::string& path : m_options.clips) {
        clipBytes.emplace_back();
        ReadFile(path, clipBytes.back());
    }
    if (!m_snapshots.Start(clipBytes, find, [this](const std::string& line) { Write(line); })) {
        m_error = "no port for the snapshot server";
        return false;
    }
    auto vehicleAt = [this](const std::string& idno, size_t& index, bool& online) {
        std::lock_guard<std::mutex> g(m_mutex);
        const int at = m_fleet->Find(idno);
        if (at >= 0) {
            index = static_cast<size_t>(at);
            online = m_fleet->Vehicles()[index].bOnline;
        }
        return at >= 0;
    };
    m_addrService.SetResolver([this](const std::string& idno, const std::string& phone) {
        int code = 2;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            const int at = m_fleet->Find(idno);
            if (at >= 0) {
                const CFakeFleet::Vehicle& v = m_fleet->Vehicles()[static_cast<size_t>(at)];
                code = !v.bOnline ? 1 : phone.empty() ? 3 : 0;
            }
        }
        Write("devicecall " + idno + " phone '" + phone + "' -> " + std::to_string(code));
        return code;
    });
    if (!m_addrService.Start()) {
        m_error = "no port for the address service";
        return false;
    }
    if (!m_voice.Start(m_options.voiceCodec, vehicleAt, [this](const std::string& line) { Write(line); })) {
        m_error = "no port for the voice server";
        return false;
    }
    m_session.SetAccount(m_options.user, m_options.password);
    m_logs.SetToday(m_options.logYear, m_options.logMonth, m_options.logDay);
    m_session.SetObserver([this](const CFakeSessionServer::Datagram& d, int result) { OnDatagram(d, result); });
    m_session.SetAnswerer(3, 1, [this](const std::string& datagram) { return OnMediaAddress(datagram); });
    for (uint16_t camera : {kPtzCommand, kColorCommand})
        m_session.SetAnswerer(2, camera, [this, camera](const std::string& d) { return OnCameraRequest(camera, d); });
    m_session.SetAnswerer(6, kStartViewCommand, [this](const std::string& d) { return OnStartView(d); });
    m_session.SetAnswerer(6, kAlarmShieldCommand, [this](const std::string& d) { return OnAlarmShield(d); });
    m_session.SetAnswerer(2, kFixedPositionCommand, [this](const std::string& d) { return OnFixedPosition(d); });
    for (auto tc : {std::make_pair(6, 38), std::make_pair(6, 40), std::make_pair(6, 27), std::make_pair(2, 29)}) {
        const uint8_t type = static_cast<uint8_t>(tc.first);
        const uint16_t command = static_cast<uint16_t>(tc.second);
        m_session.SetAnswerer(type, command,
                              [this, type, command](const std::string& d) { return OnNetFlow(type, command, d); });
    }
    // Motion detection of a channel: number [32], channel, and for the set the 44-byte block.
    for (uint16_t command : {uint16_t(19), uint16_t(21)})
        m_session.SetAnswerer(2, command, [this, command](const std::string& d) { return OnMotion(command, d); });
    // A device's running status: number [32]; the 380-byte record of an online device.
    m_session.SetAnswerer(2, 11, [this](const std::string& d) -> std::pair<uint8_t, std::string> {
        const std::string idno = FieldText(d, 48, 32);
        bool online = false;
        int at;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            at = m_fleet->Find(idno);
            online = at >= 0 && m_fleet->Vehicles()[static_cast<size_t>(at)].bOnline;
        }
        if (!online) {
            Write("device status of " + idno + (at < 0 ? ": no such device" : ": offline"));
            return {at < 0 ? kUnknownDevice : kDeviceOffline, std::string()};
        }
        std::lock_guard<std::mutex> g(m_deviceMutex);
        CFakeConfigDevice* device = Device(idno);
        Write("device status of " + idno);
        return {0, device ? device->StatusRecord() : std::string(380, '\0')};
    });
    // The position report interval: number [32], then four values; the third is the interval.
    m_session.SetAnswerer(2, 15, [this](const std::string& d) -> std::pair<uint8_t, std::string> {
        const std::string device = FieldText(d, 48, 32);
        if (d.size() < 96) {
            Write("gps interval " + device + ": too short");
            return {1, std::string()};
        }
        std::ostringstream line;
        line << "gps interval " << device;
        for (int i = 0; i < 4; ++i)
            line << " " << GetU32(d, 80 + 4 * i);
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_gpsIntervals[device] = GetU32(d, 88);
        }
        Write(line.str() + ": kept");
        return {0, std::string()};
    });
    LoadDeviceState();
    for (const std::string& fault : m_options.deviceFaults) {
        std::istringstream in(fault);
        std::string who, rest;
        in >> who;
        std::getline(in >> std::ws, rest);
        if (!SetDeviceFault(who, rest)) {
            m_error = "bad device switch " + fault;
            return false;
        }
    }
    m_session.SetTaker(2, kTransparentCommand, [this](const CFakeSessionServer::Datagram& d) { OnTransparent(d); });
    ServeTextRequests();
    Serve();

    // One port for both sides, as the real server has; the wished-for port first, then any.
    bool bound = false;
    if (m_options.port) {
        bound = m_session.Start(m_options.port) && m_dir.Start(m_options.port);
        if (!bound) {
            m_session.Stop();
            m_dir.Stop();
        }
    }
    for (int i = 0; i < 20 && !bound; ++i) {
        if (!m_session.Start())
            continue;
        if (m_dir.Start(m_session.Port()))
            bound = true;
        else
            m_session.Stop();
    }
    if (!bound) {
        m_error = "no free port on 127.0.0.1";
        return false;
    }
    m_bStarted = true;
    ResetEvent(m_hStop);
    {
        CFakeFleet fleet = Fleet();
        std::ostringstream line;
        line << "serving on 127.0.0.1:" << Port() << ", " << fleet.Vehicles().size() << " vehicles in "
             << fleet.Groups().size() << " groups, " << fleet.OnlineCount() << " online, server version "
             << m_options.serverVersion << ", around " << fleet.City().name;
        Write(line.str());
    }
    Write("voice in " + FakeG711::CodecName(m_options.voiceCodec) + " on port " + std::to_string(m_voice.Port()));
    if (m_options.port && Port() != m_options.port)
        Write("port " + std::to_string(m_options.port) + " is taken");
    if (m_options.tickMs)
        m_ticker = std::thread([this] { Ticker(); });
    return true;
}

void CFakePlatform::Stop()
{
    SetEvent(m_hStop);
    if (m_ticker.joinable())
        m_ticker.join();
    if (m_burst.joinable())
        m_burst.join();
    m_later.Stop();
    m_session.Stop();
    m_dir.Stop();
    m_feed.Stop();
    m_records.Stop();
    m_configFiles.Stop();
    m_snapshots.Stop();
    m_addrService.Stop();
    m_voice.Stop();
    for (auto& r : m_rtsp)
        r->Stop();
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_bStarted && m_logFile)
        fprintf(m_logFile, "stopped\n");
    m_bStarted = false;
    if (m_logFile)
        fclose(m_logFile);
    m_logFile = nullptr;
}

void CFakePlatform::Write(const std::string& line)
{
    std::function<void(const std::string&)> echo;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_log.push_back(line);
        if (m_logFile) {
            fprintf(m_logFile, "%s\n", line.c_str());
            fflush(m_logFile);
        }
        echo = m_echo;
    }
    if (echo)
        echo(line);
}

std::vector<std::string> CFakePlatform::Log()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_log;
}

std::string CFakePlatform::SeedNetFlowBlock(size_t index)
{
    auto f32 = [](float v) {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        return bits;
    };
    std::string b;
    PutU32(b, 1);
    PutU32(b, index % 2);
    PutU32(b, 1);
    PutU32(b, f32(100.5f + static_cast<float>(index)));
    PutU32(b, f32(500.0f));
    PutU32(b, 80);
    PutU32(b, 90);
    PutU32(b, static_cast<uint32_t>(1 + index % 28));
    for (int k = 0; k < 32; ++k)
        b.push_back(static_cast<char>((k * 7 + index) & 0xFF));
    PutU32(b, f32(12.25f + static_cast<float>(index)));
    PutU32(b, f32(120.25f));
    for (int k = 0; k < 36; ++k)
        b.push_back(static_cast<char>((k * 13 + 5 + index) & 0xFF));
    return b;
}

std::string CFakePlatform::NetFlowBlock(const std::string& idno)
{
    std::lock_guard<std::mutex> g(m_mutex);
    const int at = m_fleet->Find(idno);
    if (at < 0)
        return std::string();
    auto found = m_netFlow.find(idno);
    return found != m_netFlow.end() ? found->second : SeedNetFlowBlock(static_cast<size_t>(at));
}

std::string CFakePlatform::SeedFuelRecord(size_t index, const std::string& idno)
{
    // Number [32], statistics time, threshold, scale list [512], volume list [512].
    std::string r(1064, '\0');
    r.replace(0, std::min<size_t>(idno.size(), 31), idno.substr(0, 31));
    std::string scales, volumes;
    uint32_t seconds = 30, litres = 2;
    if (index % 3 == 0) {
        seconds = static_cast<uint32_t>(60 + index % 5 * 10);
        litres = static_cast<uint32_t>(3 + index % 4);
        for (size_t k = 1; k <= 4; ++k) {
            scales += (k > 1 ? "," : "") + std::to_string(k * 10 + index % 7);
            volumes += (k > 1 ? "," : "") + std::to_string(k * 12 + index % 5);
        }
    }
    std::string settings;
    PutU32(settings, seconds);
    PutU32(settings, litres);
    r.replace(32, 8, settings);
    r.replace(40, scales.size(), scales);
    r.replace(552, volumes.size(), volumes);
    return r;
}

std::string CFakePlatform::FuelRecord(const std::string& idno)
{
    std::lock_guard<std::mutex> g(m_mutex);
    const int at = m_fleet->Find(idno);
    if (at < 0)
        return std::string();
    auto found = m_fuel.find(idno);
    return found != m_fuel.end() ? found->second : SeedFuelRecord(static_cast<size_t>(at), idno);
}

std::vector<std::vector<std::string>> CFakePlatform::FuelSets()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_fuelSets;
}

void CFakePlatform::AnswerFuelSet(CFakeDirTcpConn& conn)
{
    const std::string& b = conn.body;
    const uint32_t count = b.size() >= 4 ? GetU32(b, 0) : 0;
    if (b.size() < 4 || (b.size() - 4) / 1064 < count) {
        Write("fuel tables set: a body shorter than its count");
        conn.Answer(1);
        return;
    }
    std::vector<std::string> numbers;
    std::ostringstream line;
    line << "fuel tables set: " << count << " records";
    {
        std::lock_guard<std::mutex> g(m_mutex);
        for (uint32_t i = 0; i < count; ++i) {
            const std::string record = b.substr(4 + static_cast<size_t>(i) * 1064, 1064);
            const std::string idno = FieldText(record, 0, 32);
            numbers.push_back(idno);
            if (m_fleet->Find(idno) >= 0)
                m_fuel[idno] = record;
            line << " " << idno << " (" << FieldText(record, 40, 512) << " / " << FieldText(record, 552, 512) << ")";
        }
        m_fuelSets.push_back(numbers);
    }
    Write(line.str());
    conn.Answer(0);
}

std::pair<uint8_t, std::string> CFakePlatform::OnNetFlow(uint8_t type, uint16_t command, const std::string& d)
{
    const std::string device = FieldText(d, 48, 32);
    std::string block = NetFlowBlock(device);
    const std::string name = Numbers(type, command);
    if (block.empty()) {
        Write("netflow " + name + " " + device + ": no such vehicle");
        return {1, std::string()};
    }
    std::string answer;
    if (type == 6 && command == 38) {
        answer = block;
        Write("netflow read " + device + " " + name);
    } else if (type == 6 && command == 40) {
        if (d.size() < 80 + 108) {
            Write("netflow set " + device + ": too short");
            return {1, std::string()};
        }
        block = d.substr(80, 108);
        std::ostringstream line;
        line << "netflow set " << device << " monitor " << GetU32(block, 0) << " day limit " << FloatAt(block, 12)
             << " month limit " << FloatAt(block, 16) << " thresholds " << GetU32(block, 20) << "/" << GetU32(block, 24)
             << " settle " << GetU32(block, 28) << ": kept";
        Write(line.str());
    } else if (type == 6 && command == 27) {
        std::fill(block.begin() + 64, block.begin() + 72, '\0');
        Write("netflow clear " + device + ": usage cleared");
    } else {
        if (d.size() < 84) {
            Write("netflow month " + device + ": too short");
            return {1, std::string()};
        }
        const float used = static_cast<float>(GetU32(d, 80));
        uint32_t bits;
        memcpy(&bits, &used, 4);
        std::string value;
        PutU32(value, bits);
        block.replace(68, 4, value);
        Write("netflow month " + device + " used " + std::to_string(GetU32(d, 80)) + ": kept");
    }
    std::lock_guard<std::mutex> g(m_mutex);
    m_netFlow[device] = block;
    return {0, answer};
}

std::string CFakePlatform::SeedMotionBlock(size_t index, uint32_t channel)
{
    // Odd pairs hold an area that is no rectangle (rows 3 and 5 at column 5), even ones rows 2 to 4 at
    // columns 3 to 5.
    const bool odd = (index + channel) % 2 != 0;
    const uint32_t rows[7] = {0, odd ? 0u : 224u, odd ? 32u : 224u, odd ? 0u : 224u, odd ? 32u : 0u, 0, 0};
    std::string b;
    PutU32(b, 0x5A5A0000u | static_cast<uint32_t>(index & 0xFFFF));
    for (uint32_t row : rows)
        PutU32(b, row);
    PutU32(b, 0xA5000000u | static_cast<uint32_t>((index & 0xFFFF) << 8) | (channel & 0xFF));
    PutU32(b, 1);
    PutU32(b, static_cast<uint32_t>((index + channel) % 3));
    return b;
}

std::string CFakePlatform::MotionBlock(const std::string& idno, uint32_t channel)
{
    std::lock_guard<std::mutex> g(m_mutex);
    const int at = m_fleet->Find(idno);
    if (at < 0)
        return std::string();
    auto found = m_motion.find(idno + "/" + std::to_string(channel));
    return found != m_motion.end() ? found->second : SeedMotionBlock(static_cast<size_t>(at), channel);
}

std::pair<uint8_t, std::string> CFakePlatform::OnMotion(uint16_t command, const std::string& d)
{
    const std::string device = FieldText(d, 48, 32);
    const std::string what = command == 19 ? "read" : "set";
    if (d.size() < (command == 19 ? 84u : 128u)) {
        Write("motion " + what + " " + device + ": too short");
        return {1, std::string()};
    }
    const uint32_t channel = GetU32(d, 80);
    std::string block = MotionBlock(device, channel);
    std::ostringstream line;
    line << "motion " << what << " " << device << " channel " << channel;
    if (block.empty()) {
        Write(line.str() + ": no such vehicle");
        return {1, std::string()};
    }
    if (command == 19) {
        Write(line.str());
        return {0, block};
    }
    block = d.substr(84, 44);
    line << " rows";
    for (int r = 0; r < 7; ++r)
        line << " " << GetU32(block, 4 + 4 * r);
    line << " enabled " << GetU32(block, 36) << " sensitivity " << GetU32(block, 40) << ": kept";
    Write(line.str());
    std::lock_guard<std::mutex> g(m_mutex);
    m_motion[device + "/" + std::to_string(channel)] = block;
    return {0, std::string()};
}

int CFakePlatform::GpsInterval(const std::string& idno)
{
    std::lock_guard<std::mutex> g(m_mutex);
    auto found = m_gpsIntervals.find(idno);
    return found == m_gpsIntervals.end() ? -1 : static_cast<int>(found->second);
}

CFakeFleet CFakePlatform::Fleet()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return *m_fleet;
}

void CFakePlatform::OnDatagram(const CFakeSessionServer::Datagram& d, int loginResult)
{
    const uint8_t type = d.head.cType;
    const uint16_t command = d.head.wCommand;
    if (type == 1 && command == 1) {
        // Never the password or its digest: only who tried and what came of it.
        std::string user = FieldText(d.bytes, 144, 32);
        Write("login " + user +
              (loginResult == 0   ? " accepted"
               : loginResult == 2 ? " refused: wrong password"
                                  : " answered " + std::to_string(loginResult)));
        // The operator's logins join the user log with the address and session number it keeps.
        if (loginResult == 0)
            m_logs.AddUserLog(
                1, CFakeLogs::UserLogRecord(1, 1, 1, "", inet_ntoa(d.from.sin_addr), "S-0001", "", "", PackedNow()));
    } else if (type == 1 && command == 3) {
        Write("logout");
        m_logs.AddUserLog(1, CFakeLogs::UserLogRecord(1, 1, 2, "", "", "", "", "", PackedNow()));
    } else if (type == 1 && command == 5) {
        // keepalives every 10 s: not worth a line each
    } else if (type == 3 ||
               (type == 2 && (command == kPtzCommand || command == kColorCommand || command == kTransparentCommand)) ||
               (type == 2 && command == kFixedPositionCommand) || (type == 6 && command == kStartViewCommand)) {
        // logged by their answers
    } else {
        Write("message centre " + Numbers(type, command));
    }
}

// A live channel asks where to go: the RTSP servers in turn. The body: u32 request kind, then
// the channel block (u32 kind, device id [32], ...).
std::pair<uint8_t, std::string> CFakePlatform::OnMediaAddress(const std::string& datagram)
{
    const uint32_t kind = datagram.size() >= 56 ? GetU32(datagram, 52) : 0;
    const std::string device = FieldText(datagram, 56, 32);
    uint8_t result = 0;
    std::string answer;
    if (m_configFiles.AnswerAddress(datagram.size() >= 52 ? GetU32(datagram, 48) : 0, kind, result, answer))
        return {result, answer};
    if (m_voice.AnswerAddress(datagram.size() >= 52 ? GetU32(datagram, 48) : 0, kind, result, answer)) {
        Write("voice " + device + " kind " + std::to_string(kind) + " " + Numbers(3, 1));
        return {result, answer};
    }
    if (m_records.AnswerAddress(kind, device, result, answer))
        return {result, answer};
    if (m_snapshots.AnswerAddress(datagram.size() >= 52 ? GetU32(datagram, 48) : 0, kind, device, result, answer))
        return {result, answer};
    if (kind != 1 || m_rtsp.empty()) {
        Write("media address for " + device + " kind " + std::to_string(kind) + ": refused " + Numbers(3, 1));
        return {1, std::string()};
    }
    size_t which;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        which = m_nextClip++ % m_rtsp.size();
    }
    Write("live " + device + " -> " + m_clipNames[which] + " " + Numbers(3, 1));
    std::string body = ServerRecord("", "127.0.0.1", "", m_rtsp[which]->Port());
    PutU32(body, 0);
    return {0, body};
}

// PTZ: device id [32], channel, command, speed, value. Colour: device id [32], channel, then exposure,
// brightness, contrast, hue and saturation (signed).
std::pair<uint8_t, std::string> CFakePlatform::OnCameraRequest(uint16_t command, const std::string& datagram)
{
    const bool ptz = command == kPtzCommand;
    const size_t fields = ptz ? 4 : 6;
    const std::string device = FieldText(datagram, 48, 32);
    std::ostringstream line;
    line << (ptz ? "ptz " : "colour ") << device;
    if (datagram.size() < 80 + 4 * fields) {
        line << ": " << datagram.size() - std::min<size_t>(datagram.size(), 48) << " bytes, too short";
        Write(line.str());
        return {1, std::string()};
    }
    static const char* const kPtzNames[] = {"channel", "command", "speed", "value"};
    static const char* const kColorNames[] = {"channel", "exposure", "brightness", "contrast", "hue", "saturation"};
    for (size_t i = 0; i < fields; ++i) {
        const uint32_t v = GetU32(datagram, 80 + 4 * i);
        line << " " << (ptz ? kPtzNames[i] : kColorNames[i]) << " ";
        if (i > 0 && !ptz)
            line << static_cast<int32_t>(v);
        else
            line << v;
    }
    uint8_t result;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        result = m_cameraFailing.count(device) ? 1 : 0;
    }
    line << ": answered " << static_cast<int>(result) << " " << Numbers(2, command);
    Write(line.str());
    return {result, std::string()};
}

int CFakePlatform::VoiceToneHz(const std::string& idno)
{
    std::lock_guard<std::mutex> g(m_mutex);
    const int at = m_fleet ? m_fleet->Find(idno) : -1;
    return at < 0 ? 0 : VoiceToneHz(static_cast<size_t>(at));
}

void CFakePlatform::SetCameraFailing(const std::string& idno, bool failing)
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (failing)
        m_cameraFailing.insert(idno);
    else
        m_cameraFailing.erase(idno);
}

std::vector<std::string> CFakePlatform::CameraBodies(uint16_t command)
{
    std::vector<std::string> bodies;
    for (const auto& d : m_session.All(2, command))
        bodies.push_back(d.bytes.size() > 48 ? d.bytes.substr(48) : std::string());
    return bodies;
}

// Application information, 328 bytes: version at 0, web port at 4, web address [128] at 8, web
// path [32] at 136, release notes [128] at 168, character-set flag at 296.
std::string CFakePlatform::AppInfoRecord() const
{
    std::string r;
    PutU32(r, m_options.serverVersion);
    PutU32(r, 80);
    PutText(r, "", 128);
    PutText(r, "", 32);
    PutText(r, "", 128);
    PutU8(r, m_options.utf8Texts ? 1 : 0);
    r.resize(328, '\0');
    return r;
}

// Parts by the asked mask (0 asks for the usual 0x37): 0 server switches (bit 0: map markers),
// 1 rights (all-rights value 0: every right), 2 map start, 3 unused, 4 number, 5 display flags.
void CFakePlatform::AnswerUserInfo(CFakeDirTcpConn& conn)
{
    uint32_t mask = conn.body.size() >= 4 ? GetU32(conn.body, 0) & 0x3F : 0;
    if (!mask)
        mask = 0x37;
    std::string body;
    PutU32(body, mask);
    if (mask & 1) {
        std::lock_guard<std::mutex> g(m_mutex);
        PutU32(body, m_options.serverSwitches);
    }
    if (mask & 2) {
        PutU32(body, 0);
        PutText(body, "", 1024);
    }
    if (mask & 4)
        body += StartView();
    if (mask & 8)
        body += std::string(552, '\0');
    if (mask & 16)
        PutU32(body, 1);
    if (mask & 32) {
        std::string flags;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            flags = m_options.displayFlags;
        }
        flags.resize(28, '\0');
        body += flags;
    }
    conn.Answer(0, body);
}

uint32_t CFakePlatform::FleetSeconds()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return FleetSecondsLocked();
}

// 144 bytes: u32 0, longitude and latitude in millionths of a degree at 4 and 8, zoom at 12: what
// the user stored last, else the fleet's city.
std::string CFakePlatform::StartView()
{
    std::lock_guard<std::mutex> g(m_mutex);
    auto stored = m_startViews.find(m_options.user);
    if (stored != m_startViews.end())
        return stored->second;
    const CFakeRoutes::City& city = m_fleet->City();
    std::string r;
    PutU32(r, 0);
    PutU32(r, static_cast<uint32_t>(static_cast<int32_t>(std::lround(city.longitude * 1e6))));
    PutU32(r, static_cast<uint32_t>(static_cast<int32_t>(std::lround(city.latitude * 1e6))));
    PutU32(r, static_cast<uint32_t>(kStartZoom));
    r.resize(144, '\0');
    return r;
}

std::pair<uint8_t, std::string> CFakePlatform::RefuseShort(const std::string& what, const std::string& datagram,
                                                           const std::string& tag)
{
    Write(what + " of " + std::to_string(datagram.size() - std::min<size_t>(datagram.size(), 48)) +
          " bytes, too short: answered " + std::to_string(kBadValues) + " " + tag);
    return {kBadValues, std::string()};
}

// The 144-byte start view after the header, kept for the one account the platform has.
std::pair<uint8_t, std::string> CFakePlatform::OnStartView(const std::string& datagram)
{
    const std::string tag = Numbers(6, kStartViewCommand);
    const std::string record = McRecord(datagram, 144);
    if (record.empty())
        return RefuseShort("map start view", datagram, tag);
    std::string user;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        user = m_options.user;
        m_startViews[user] = record;
    }
    Write("map start view of " + user + ": " + Degrees(GetI32(record, 4)) + ", " + Degrees(GetI32(record, 8)) +
          " zoom " + std::to_string(GetI32(record, 12)) + ": answered 0 " + tag);
    return {0, std::string()};
}

std::pair<uint8_t, std::string> CFakePlatform::OnAlarmShield(const std::string& datagram)
{
    const std::string tag = Numbers(6, kAlarmShieldCommand);
    const std::string head = McRecord(datagram, 4);
    if (head.empty())
        return RefuseShort("alarm shield", datagram, tag);
    const uint32_t count = static_cast<uint32_t>(GetI32(head, 0));
    if (count > (datagram.size() - 52) / 4)
        return RefuseShort("alarm shield", datagram, tag);
    const std::string list = McRecord(datagram, 4 + 4 * static_cast<size_t>(count));
    std::vector<uint32_t> types;
    std::string text;
    for (uint32_t i = 0; i < count; ++i) {
        types.push_back(static_cast<uint32_t>(GetI32(list, 4 + 4 * i)));
        text += (i ? ", " : "") + std::to_string(types.back());
    }
    std::string user;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        user = m_options.user;
        m_alarmShields[user] = types;
    }
    Write("alarm shield of " + user + ": [" + text + "]: answered 0 " + tag);
    return {0, std::string()};
}

// 44 bytes: device number [32] (not terminated when full), u8 1 (set), u8 map type, 2 zero,
// longitude and latitude in millionths of a degree at 36 and 40.
std::pair<uint8_t, std::string> CFakePlatform::OnFixedPosition(const std::string& datagram)
{
    const std::string tag = Numbers(2, kFixedPositionCommand);
    const std::string record = McRecord(datagram, 44);
    if (record.empty())
        return RefuseShort("fixed position", datagram, tag);
    const std::string idno = FieldText(record, 0, 32);
    bool known;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        known = m_fleet->Find(idno) >= 0;
    }
    const uint8_t result = known ? 0 : kBadValues;
    Write("fixed position of " + idno + ": " + Degrees(GetI32(record, 36)) + ", " + Degrees(GetI32(record, 40)) +
          " map type " + std::to_string(static_cast<uint8_t>(record[33])) + " action " +
          std::to_string(static_cast<uint8_t>(record[32])) + (known ? "" : ", no such device") + ": answered " +
          std::to_string(result) + " " + tag);
    return {result, std::string()};
}

// Body: u32 count, u32 0, count device number texts of 32 bytes. Answer: count status records,
// then count online bytes, in the order asked.
void CFakePlatform::AnswerStatus(CFakeDirTcpConn& conn)
{
    const std::string& in = conn.body;
    uint32_t count = in.size() >= 8 ? GetU32(in, 0) : 0;
    if (in.size() < 8 || (in.size() - 8) / 32 < count) {
        conn.Answer(1);
        return;
    }
    std::string records, online;
    const uint32_t packed = PackedNow();
    {
        std::lock_guard<std::mutex> g(m_mutex);
        for (uint32_t i = 0; i < count; ++i) {
            std::string idno = FieldText(in, 8 + 32 * i, 32);
            int at = m_fleet->Find(idno);
            if (at < 0) {
                PutText(records, idno, 32);
                records += std::string(72, '\0');
                PutU8(online, 0);
                continue;
            }
            const auto& v = m_fleet->Vehicles()[static_cast<size_t>(at)];
            records += m_fleet->StatusRecord(static_cast<size_t>(at), FleetSecondsLocked(), packed);
            PutU8(online, v.bOnline ? 1 : 0);
        }
    }
    conn.Answer(0, records + online);
}

void CFakePlatform::Serve()
{
    m_dir.SetObserver([this](const HeadFields& h) {
        // Runs under the server's lock: the log keeps the order the requests were taken in.
        Write(RequestName(h.cType, h.wCommand) + " " + Numbers(h.cType, h.wCommand));
    });
    OnDownload(6, 17, [this](CFakeDirTcpConn& c) {
        std::string record = AppInfoRecord();
        if (m_options.appInfoBytes >= 0 && static_cast<size_t>(m_options.appInfoBytes) < record.size())
            record.resize(static_cast<size_t>(m_options.appInfoBytes));
        c.Answer(0, record);
    });
    OnDownload(6, 49, [this](CFakeDirTcpConn& c) { AnswerUserInfo(c); });
    auto devices = [this](CFakeDirTcpConn& c) {
        std::string body;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            body = m_fleet->DeviceListBody();
            if (m_options.duplicateFirst && !m_fleet->Vehicles().empty()) {
                // The same id once more, renamed: a server that lists a vehicle twice.
                CFakeFleet::Vehicle twin = m_fleet->Vehicles().front();
                twin.name += " (twin)";
                body += CFakeFleet::DeviceRecord(twin);
                std::string count;
                PutU32(count, static_cast<uint32_t>(m_fleet->Vehicles().size() + 1));
                body.replace(4, 4, count);
            }
            if (m_options.cutDeviceList) {
                // One device more announced than the body holds.
                std::string count;
                PutU32(count, GetU32(body, 4) + 1);
                body.replace(4, 4, count);
            }
        }
        c.Answer(0, body);
    };
    OnDownload(2, 32, devices);
    OnDownload(2, 60, devices);
    OnDownload(6, 3, [this](CFakeDirTcpConn& c) {
        // The user's last saved shield; until one is saved, type 45 alone.
        std::vector<uint32_t> types = {45};
        {
            std::lock_guard<std::mutex> g(m_mutex);
            auto stored = m_alarmShields.find(m_options.user);
            if (stored != m_alarmShields.end())
                types = stored->second;
        }
        std::string body;
        PutU32(body, static_cast<uint32_t>(types.size()));
        for (uint32_t type : types)
            PutU32(body, type);
        c.Answer(0, body);
    });
    OnDownload(6, 21, [this](CFakeDirTcpConn& c) { c.Answer(0, MapTable().Body()); });
    ServeMapTable();
    OnDownload(6, 52, [this](CFakeDirTcpConn& c) { c.Answer(0, CFakeLogs::UserListBody(m_options.user)); });
    OnDownload(6, 56, [this](CFakeDirTcpConn& c) {
        std::vector<std::string> numbers;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            for (const CFakeFleet::Vehicle& v : m_fleet->Vehicles())
                numbers.push_back(v.idno);
        }
        std::string body;
        PutU32(body, static_cast<uint32_t>(numbers.size()));
        for (const std::string& idno : numbers)
            body += FuelRecord(idno);
        Write("fuel tables downloaded: " + std::to_string(numbers.size()) + " records");
        c.Answer(0, body);
    });
    OnDownload(6, 54, [this](CFakeDirTcpConn& c) { AnswerFuelSet(c); });
    m_dir.On(2, 13, [this](CFakeDirTcpConn& c) { AnswerStatus(c); });
    m_records.Serve(m_dir);
    OnDownload(4, 1, [this](CFakeDirTcpConn& c) { AnswerTrack(c); });
    OnDownload(4, 18, [this](CFakeDirTcpConn& c) { AnswerFence(c); });
    for (uint16_t command : {CFakeLogs::kAlarmCommand, CFakeLogs::kUserLogCommand, CFakeLogs::kTransparentCommand})
        OnDownload(4, command, [this](CFakeDirTcpConn& c) { AnswerLog(c); });
    if (m_options.trickleQueries)
        for (uint16_t command : {1, 3, 11, 14, 18})
            m_dir.On(4, command, [this](CFakeDirTcpConn& c) { TrickleQuery(c); });
    m_dir.On(7, 1, [this](CFakeDirTcpConn& c) {
        uint32_t kind = c.body.size() >= 8 ? GetU32(c.body, 0) : 0;
        uint32_t count = c.body.size() >= 8 ? GetU32(c.body, 4) : 0;
        Write(std::string(kind == 2   ? "running state"
                          : kind == 3 ? "alarms"
                                      : "unknown") +
              " subscribed for " + std::to_string(count) + " devices");
        m_feed.Take(c.Socket(), c.StopEvent(), c.headBytes, c.body);
    });
}

// The header at once, then a valid answer of 100 empty rows and its end, one byte a second, until
// the client gives up or the platform stops.
void CFakePlatform::TrickleQuery(CFakeDirTcpConn& conn)
{
    const uint16_t command = conn.head.wCommand;
    const uint32_t rowKind = command == 3 ? 4 : command == 14 ? 5 : command == 11 ? 18 : 6;
    Write("query " + Numbers(4, command) + " answered a byte a second");
    if (!conn.Send(Head(4, static_cast<uint16_t>(command + 1), 0, 48)))
        return;
    std::string rows;
    for (int i = 0; i < 100; ++i)
        rows += DataSubPacket(0, rowKind, std::string(64, '\0'));
    rows += SubPacket(14);
    for (size_t i = 0; i < rows.size(); ++i)
        if (!conn.Send(rows.substr(i, 1)) || WaitForSingleObject(conn.StopEvent(), 1000) == WAIT_OBJECT_0)
            return;
}

// The count first, then the rows, then the end, in sends of about 64 KB; a cut between two sends
// closes the connection mid-answer.
void CFakePlatform::AnswerTrack(CFakeDirTcpConn& conn)
{
    CFakeTracks::Query query;
    if (!CFakeTracks::ReadQuery(conn.headBytes + conn.body, query)) {
        Write("track query too short: " + std::to_string(conn.headBytes.size() + conn.body.size()) + " bytes");
        conn.Answer(1);
        return;
    }
    CFakeRoutes routes;
    int route = -1;
    uint32_t cuts, stallRows;
    bool stall;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        const int at = m_fleet->Find(query.idno);
        if (at >= 0)
            route = static_cast<int>(m_fleet->Vehicles()[static_cast<size_t>(at)].nRoute);
        routes = m_fleet->Routes();
        cuts = m_trackCuts;
        stall = m_trackStall;
        stallRows = m_trackStallRows;
    }
    const size_t total = route < 0 ? 0 : CFakeTracks::Count(routes, static_cast<uint32_t>(route), query);
    char line[200];
    snprintf(line, sizeof line, "track of %s from %lld to %lld, distance %u, parking %u: %zu points", query.idno.c_str(),
             static_cast<long long>(CFakeTracks::Seconds(query.begin)),
             static_cast<long long>(CFakeTracks::Seconds(query.end)), query.distance, query.parking, total);
    Write(line);
    const bool whole = StreamAnswer(
        conn, cuts, stall, CFakeTracks::kCountKind, static_cast<uint32_t>(total), CFakeTracks::kRowKind,
        [&](const std::function<bool(const std::string&)>& send) {
        if (route >= 0)
            CFakeTracks::Rows(routes, static_cast<uint32_t>(route), query, send);
        },
        stallRows);
    if (!whole)
        Write("track answer cut");
    else
        Write("track answer sent: " + std::to_string(total) + " points");
}

void CFakePlatform::AnswerLog(CFakeDirTcpConn& conn)
{
    CFakeLogs::Query query;
    std::string why;
    if (!CFakeLogs::ReadQuery(conn.head.wCommand, conn.headBytes + conn.body, query, why)) {
        Write("log query too short: " + why);
        conn.Answer(1);
        return;
    }
    uint32_t cuts;
    bool stall;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        cuts = m_trackCuts;
        stall = m_trackStall;
    }
    size_t total = 0;
    const std::vector<std::string> rows = m_logs.Answer(Fleet(), query, total);
    Write(CFakeLogs::Describe(query) + ": " + std::to_string(total) + " rows, " + std::to_string(rows.size()) +
          " sent" + (m_logs.Hostile() ? " hostile" : ""));
    const uint16_t command = query.command;
    const uint32_t countKind = command == CFakeLogs::kAlarmCommand     ? CFakeLogs::kAlarmCountKind
                               : command == CFakeLogs::kUserLogCommand ? CFakeLogs::kUserLogCountKind
                                                                       : CFakeLogs::kTransparentCountKind;
    const uint32_t rowKind = command == CFakeLogs::kAlarmCommand     ? CFakeLogs::kAlarmKind
                             : command == CFakeLogs::kUserLogCommand ? CFakeLogs::kUserLogKind
                                                                     : CFakeLogs::kTransparentKind;
    if (!StreamAnswer(conn, cuts, stall, countKind, static_cast<uint32_t>(total), rowKind,
                      [&](const std::function<bool(const std::string&)>& send) {
        for (const std::string& row : rows)
            if (!send(row))
                return;
        }))
        Write("log answer cut");
}

bool CFakePlatform::StreamAnswer(CFakeDirTcpConn& conn, uint32_t cuts, bool stall, uint32_t countKind, uint32_t total,
                                 uint32_t rowKind, const RowSource& rows, uint32_t stallAfterRows)
{
    if (!conn.Send(Head(4, static_cast<uint16_t>(conn.head.wCommand + 1), 0, 48)))
        return true;
    std::string count;
    PutU32(count, total);
    PutU32(count, 0);
    PutU32(count, 0);
    std::string pending = DataSubPacket(0, countKind, count);
    uint32_t pendingRows = 0, sentRows = 0;
    bool cut = false;
    auto cutNow = [&]() {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_trackCuts != cuts;
    };
    auto flush = [&]() {
        if (cutNow()) {
            cut = true;
            return false;
        }
        if (!conn.Send(pending))
            return false;
        pending.clear();
        sentRows += pendingRows;
        pendingRows = 0;
        while (stall && sentRows >= stallAfterRows) {
            if (cutNow()) {
                cut = true;
                return false;
            }
            if (WaitForSingleObject(conn.StopEvent(), 20) == WAIT_OBJECT_0)
                return false;
        }
        return true;
    };
    bool open = true;
    rows([&](const std::string& row) {
        pending += DataSubPacket(0, rowKind, row);
        ++pendingRows;
        if (pending.size() < 65536)
            return true;
        open = flush();
        return open;
    });
    if (open && flush()) {
        pending = SubPacket(14);
        flush();
    }
    return !cut;
}

void CFakePlatform::StallTrackAnswers(bool stall, uint32_t afterRows)
{
    std::lock_guard<std::mutex> g(m_mutex);
    m_trackStall = stall;
    m_trackStallRows = afterRows;
}

void CFakePlatform::CutTrackAnswers()
{
    std::lock_guard<std::mutex> g(m_mutex);
    ++m_trackCuts;
}

void CFakePlatform::OnDownload(uint8_t type, uint16_t command, std::function<void(CFakeDirTcpConn&)> script)
{
    const uint32_t key = static_cast<uint32_t>(type) << 16 | command;
    m_dir.On(type, command, [this, key, script](CFakeDirTcpConn& c) {
        HANDLE hold = nullptr;
        uint8_t refusal = 0;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            auto h = m_holds.find(key);
            if (h != m_holds.end())
                hold = h->second;
            auto r = m_refusals.find(key);
            if (r != m_refusals.end())
                refusal = r->second;
        }
        if (hold && !c.HoldUntil(hold)) {
            if (WaitForSingleObject(c.StopEvent(), 0) != WAIT_OBJECT_0)
                Write("held request " + Numbers(static_cast<uint8_t>(key >> 16), static_cast<uint16_t>(key)) +
                      " given up by the client");
            return;
        }
        if (refusal) {
            Write("refused with " + std::to_string(refusal));
            c.Answer(refusal);
            return;
        }
        script(c);
    });
}

void CFakePlatform::Refuse(uint8_t type, uint16_t command, uint8_t result)
{
    std::lock_guard<std::mutex> g(m_mutex);
    const uint32_t key = static_cast<uint32_t>(type) << 16 | command;
    if (result)
        m_refusals[key] = result;
    else
        m_refusals.erase(key);
}

void CFakePlatform::Hold(uint8_t type, uint16_t command, HANDLE release)
{
    std::lock_guard<std::mutex> g(m_mutex);
    const uint32_t key = static_cast<uint32_t>(type) << 16 | command;
    if (release)
        m_holds[key] = release;
    else
        m_holds.erase(key);
}

bool CFakePlatform::PushNotice(uint16_t command)
{
    bool sent = m_session.PushNotice(command);
    Write("notice " + std::to_string(command) + (sent ? "" : ": nobody logged in"));
    return sent;
}

void CFakePlatform::RaiseAlarm(size_t index, int16_t type, const std::string& text, int32_t value)
{
    std::string record, idno;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        if (index >= m_fleet->Vehicles().size())
            return;
        const auto& v = m_fleet->Vehicles()[index];
        idno = v.idno;
        record = m_fleet->AlarmRecord(index, FleetSecondsLocked(), type, PackedNow(),
                                      text.empty() ? "alarm " + std::to_string(type) + " of " + idno : text, value);
    }
    m_feed.PushTo(3, 2, record);
    m_logs.AddAlarm(idno, type, record);
    Write("alarm " + idno + " type " + std::to_string(type) + (value >= 0 ? " value " + std::to_string(value) : ""));
}

bool CFakePlatform::StartBurst(int rate, int seconds)
{
    if (rate <= 0 || seconds <= 0 || m_bBurstRunning.exchange(true))
        return false;
    if (m_burst.joinable())
        m_burst.join();
    m_burst = std::thread([this, rate, seconds] { Burst(rate, seconds); });
    return true;
}

void CFakePlatform::Burst(int rate, int seconds)
{
    Write("burst " + std::to_string(rate) + " a second for " + std::to_string(seconds) + " s");
    const uint64_t total = static_cast<uint64_t>(rate) * static_cast<uint64_t>(seconds);
    const DWORD begin = GetTickCount();
    uint64_t sent = 0;
    std::vector<size_t> online;
    while (sent < total && WaitForSingleObject(m_hStop, 10) == WAIT_TIMEOUT) {
        const uint64_t due = std::min<uint64_t>(total, static_cast<uint64_t>(GetTickCount() - begin) * rate / 1000);
        std::vector<std::string> records;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            online.clear();
            for (size_t i = 0; i < m_fleet->Vehicles().size(); ++i) {
                if (m_fleet->Vehicles()[i].bOnline)
                    online.push_back(i);
            }
            if (online.empty())
                break;
            const uint32_t packed = PackedNow();
            for (; sent < due; ++sent) {
                // Pair p: a start, then its end, of one vehicle; the vehicles and types go round.
                const uint64_t pair = sent / 2;
                const int16_t start = kTickAlarms[pair % (sizeof kTickAlarms / sizeof kTickAlarms[0])];
                const bool end = sent % 2 == 1;
                const int16_t type = end ? (HasAlarmEnd(start) ? static_cast<int16_t>(start + 50) : start) : start;
                const size_t at = online[pair % online.size()];
                records.push_back(m_fleet->AlarmRecord(at, FleetSecondsLocked(), type, packed, "burst"));
            }
        }
        for (const std::string& r : records)
            m_feed.PushTo(3, 2, r);
        m_nBurstAlarms += records.size();
    }
    Write("burst done: " + std::to_string(sent) + " alarms");
    m_bBurstRunning = false;
}

void CFakePlatform::SetMcAnswer(uint8_t type, uint16_t command, int result)
{
    m_session.SetMcOverride(type, command, result);
    Write("message centre " + std::to_string(type) + "/" + std::to_string(command) + " answers " +
          (result == CFakeSessionServer::kMcSilent   ? std::string("nothing")
           : result == CFakeSessionServer::kMcNormal ? std::string("as usual")
                                                     : std::to_string(result)));
}

bool CFakePlatform::RaisePictureAlarm(size_t index, int16_t type, int channel)
{
    CFakeFleet::Vehicle v;
    std::string base;
    {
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
        path = CFakeSnapshotServer::AlarmFileName(v.idno, channel, now.wHour * 3600u + now.wMinute * 60u + now.wSecond);
        size = static_cast<uint32_t>(m_snapshots.KeyFrame(channel).size());
    }
    m_feed.PushTo(3, 2, CFakeSnapshotServer::PictureNotice(base, channel, size, 1, 2, path));
    Write("alarm " + v.idno + " type " + std::to_string(type) + " channel " + std::to_string(channel) + " " + path);
    return true;
}

void CFakePlatform::SetOnline(size_t index, bool online)
{
    std::string status, idno;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        if (index >= m_fleet->Vehicles().size())
            return;
        m_fleet->SetOnline(index, online);
        const auto& v = m_fleet->Vehicles()[index];
        idno = v.idno;
        status = m_fleet->StatusRecord(index, FleetSecondsLocked(), PackedNow());
    }
    RaiseAlarm(index, online ? 17 : 67);
    m_feed.PushTo(2, 1, status);
    Write((online ? "online " : "offline ") + idno);
}

bool CFakePlatform::RemoveVehicle(size_t index)
{
    std::string idno;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        if (index >= m_fleet->Vehicles().size() || m_fleet->Vehicles().size() == 1)
            return false;
        idno = m_fleet->Vehicles()[index].idno;
        m_fleet->Remove(index);
        // The ticker's open alarms name vehicles by position.
        m_openAlarms.clear();
    }
    Write("removed " + idno);
    return PushNotice(13);
}

void CFakePlatform::RenameVehicle(size_t index, const std::string& name, int channel, const std::string& channelName)
{
    std::string record, idno;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        if (index >= m_fleet->Vehicles().size())
            return;
        m_fleet->Rename(index, name, channel, channelName);
        const auto& v = m_fleet->Vehicles()[index];
        idno = v.idno;
        record = m_fleet->AlarmRecord(index, FleetSecondsLocked(), 131, PackedNow(), "") + CFakeFleet::ChangeNotice(v);
    }
    m_feed.PushTo(3, 2, record);
    Write("renamed " + idno + " to " + name + " (alarm 131)");
}

void CFakePlatform::Tick()
{
    std::vector<std::string> moving;
    size_t flip = 0, alarmAt = 0;
    bool flipTo = false;
    std::pair<size_t, int16_t> ending{0, 0};
    int16_t raise = 0;  // the alarm type to start, 0: none
    const uint32_t packed = PackedNow();
    {
        std::lock_guard<std::mutex> g(m_mutex);
        ++m_step;
        m_fleetMs += m_options.tickMs ? m_options.tickMs : kHandTickMs;
        auto next = [this] {
            m_random ^= m_random << 13;
            m_random ^= m_random >> 17;
            m_random ^= m_random << 5;
            return m_random;
        };
        const auto& vehicles = m_fleet->Vehicles();
        const size_t n = vehicles.size();
        flip = next() % n;
        flipTo = !vehicles[flip].bOnline;
        // The online vehicles report where they are: a bounded handful per round, so a big fleet
        // stays cheap.
        const size_t first = next() % n;
        for (size_t k = 0; k < n && moving.size() < 32; ++k) {
            size_t i = (first + k) % n;
            if (vehicles[i].bOnline && i != flip)
                moving.push_back(m_fleet->StatusRecord(i, FleetSecondsLocked(), packed));
        }
        if (m_step % 3 == 0) {
            if (!m_openAlarms.empty()) {
                ending = m_openAlarms.front();
                m_openAlarms.erase(m_openAlarms.begin());
            }
            alarmAt = next() % n;
            if (vehicles[alarmAt].bOnline) {
                raise = kTickAlarms[next() % (sizeof kTickAlarms / sizeof kTickAlarms[0])];
                if (HasAlarmEnd(raise))
                    m_openAlarms.push_back({alarmAt, raise});
            }
        }
    }
    SetOnline(flip, flipTo);
    for (const auto& s : moving)
        m_feed.PushTo(2, 1, s);
    if (ending.second)
        RaiseAlarm(ending.first, static_cast<int16_t>(ending.second + 50));
    if (raise)
        RaiseAlarm(alarmAt, raise);
    // Now and then a vehicle announces a picture of its first channel.
    if (m_step % 4 == 0) {
        size_t at = 0;
        bool online = false;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            at = m_step / 4 % m_fleet->Vehicles().size();
            online = m_fleet->Vehicles()[at].bOnline;
        }
        if (online)
            RaisePictureAlarm(at, 129, 0);
    }
}

void CFakePlatform::Ticker()
{
    while (WaitForSingleObject(m_hStop, m_options.tickMs) == WAIT_TIMEOUT)
        Tick();
}

bool CFakePlatform::ParseDisplayFlags(const char* list, std::string& flags)
{
    flags.assign(28, '\0');
    for (const char* at = list; *at;) {
        char* end = nullptr;
        long index = strtol(at, &end, 10);
        if (end == at || index < 0 || index >= 28 || (*end && *end != ','))
            return false;
        flags[static_cast<size_t>(index)] = 1;
        at = *end ? end + 1 : end;
    }
    return true;
}

bool CFakePlatform::Command(const std::string& line, std::string& answer)
{
    std::istringstream in(line);
    std::string word, arg;
    in >> word >> arg;
    answer.clear();
    auto vehicle = [&](const std::string& idno) -> int {
        std::lock_guard<std::mutex> g(m_mutex);
        return idno.empty() ? static_cast<int>(m_step % m_fleet->Vehicles().size()) : m_fleet->Find(idno);
    };
    if (word.empty())
        return true;
    if (word == "quit" || word == "exit")
        return false;
    if (word == "notice") {
        int command = atoi(arg.c_str());
        if (command <= 0 || command > 0xFFFF)
            answer = "notice N: 6 lost session, 7, 11, 15, 17 sign-offs, 13 device list changed";
        else
            PushNotice(static_cast<uint16_t>(command));
    } else if (word == "alarm") {
        int type = 0;
        std::string valueText;
        in >> type >> valueText;
        char* end = nullptr;
        const long value = valueText.empty() ? -1 : strtol(valueText.c_str(), &end, 0);
        int at = vehicle(arg);
        if (at < 0)
            answer = "no vehicle " + arg;
        else if (type < 0 || type > 0x7FFF || (!valueText.empty() && (*end || value < 0 || value > 0x7FFFFFFF)))
            answer = "alarm [number] [type] [value]: type 1..32767, value a number from 0 (0x.. for a mask)";
        else
            RaiseAlarm(static_cast<size_t>(at), static_cast<int16_t>(type ? type : 2), "raised on the console",
                       static_cast<int32_t>(value));
    } else if (word == "burst") {
        int seconds = 0;
        in >> seconds;
        const int rate = atoi(arg.c_str());
        if (rate <= 0 || rate > 100000 || seconds <= 0 || seconds > 3600)
            answer = "burst RATE SECONDS: alarms a second (1..100000) for 1..3600 s";
        else if (!StartBurst(rate, seconds))
            answer = "a burst is running";
    } else if (word == "mc") {
        std::string how;
        in >> how;
        unsigned type = 0, command = 0;
        char slash = 0;
        std::istringstream kind(arg);
        kind >> type >> slash >> command;
        char* end = nullptr;
        const long result = how == "silent" ? CFakeSessionServer::kMcSilent
                            : how == "normal" ? CFakeSessionServer::kMcNormal
                                              : strtol(how.c_str(), &end, 0);
        const bool numeric = how != "silent" && how != "normal";
        if (!kind || slash != '/' || type == 0 || type > 255 || command > 0xFFFF || how.empty() ||
            (numeric && (*end || result < 0 || result > 255)) || (type == 1 && (command == 1 || command == 5)))
            answer = "mc TYPE/COMMAND RESULT|silent|normal (not the login or keepalive)";
        else
            SetMcAnswer(static_cast<uint8_t>(type), static_cast<uint16_t>(command), static_cast<int>(result));
    } else if (word == "textvehicles") {
        // Read by the client at its next device list download.
        if (arg != "on" && arg != "off") {
            answer = "textvehicles on|off";
        } else {
            std::lock_guard<std::mutex> g(m_mutex);
            m_fleet->GiveTextAbility(arg == "on");
        }
    } else if (word == "picture" || word == "picture-ready") {
        int channel = 0;
        in >> channel;
        int at = vehicle(arg);
        if (at < 0)
            answer = "no vehicle " + arg;
        else if (!RaisePictureAlarm(static_cast<size_t>(at), word == "picture" ? 129 : 130, channel))
            answer = "no picture of " + arg + " channel " + std::to_string(channel);
    } else if (word == "snapshots") {
        if (arg == "last-first" || arg == "in-order")
            m_snapshots.SetReversed(arg == "last-first");
        else
            answer = "snapshots last-first | in-order";
    } else if (word == "online" || word == "offline") {
        int at = vehicle(arg);
        if (at < 0)
            answer = "no vehicle " + arg;
        else
            SetOnline(static_cast<size_t>(at), word == "online");
    } else if (word == "remove") {
        int at = vehicle(arg);
        if (at < 0)
            answer = "no vehicle " + arg;
        else if (!RemoveVehicle(static_cast<size_t>(at)))
            answer = "the last vehicle stays";
    } else if (word == "rename") {
        std::string name;
        std::getline(in >> std::ws, name);
        int at = vehicle(arg);
        if (at < 0 || name.empty())
            answer = "rename NUMBER NAME";
        else
            RenameVehicle(static_cast<size_t>(at), name);
    } else if (word == "flags" && arg.empty()) {
        std::lock_guard<std::mutex> g(m_mutex);
        answer = "display flags:";
        for (size_t i = 0; i < m_options.displayFlags.size(); ++i)
            if (m_options.displayFlags[i])
                answer += (answer.back() == ':' ? " " : ",") + std::to_string(i);
    } else if (word == "flags") {
        std::string flags;
        if (!ParseDisplayFlags(arg.c_str(), flags)) {
            answer = "flags N,N,... (display flags 0..27, for the next logins)";
        } else {
            std::lock_guard<std::mutex> g(m_mutex);
            m_options.displayFlags = flags;
        }
    } else if (word == "camerafail" || word == "cameraok") {
        int at = vehicle(arg);
        if (at < 0 || arg.empty())
            answer = word + " NUMBER";
        else
            SetCameraFailing(arg, word == "camerafail");
    } else if (word == "busy" || word == "free") {
        if (arg.empty() || vehicle(arg) < 0)
            answer = word + " NUMBER";
        else
            SetVoiceBusy(arg, word == "busy");
    } else if (word == "voice") {
        std::ostringstream out;
        for (const VoiceSession& s : VoiceSessions()) {
            out << s.kind;
            for (const std::string& d : s.devices)
                out << " " << d;
            out << (s.ended ? " ended" : " running") << ", refused " << s.refused << ", heard " << s.seconds
                << " s, loudest " << s.loudestHz << " Hz\n";
        }
        answer = out.str().empty() ? "no voice sessions" : out.str().substr(0, out.str().size() - 1);
    } else if (word == "device") {
        std::string fault;
        std::getline(in >> std::ws, fault);
        if (arg.empty() || !SetDeviceFault(arg, fault))
            answer = "device NUMBER|all normal|silent|badsum|short|overcount|longlen|slow MS|refuse CODE|disks127|upgradefail CODE";
    } else if (word == "upload") {
        answer = UploadSwitch(arg, in);
    } else if (word == "download") {
        answer = DownloadSwitch(arg);
    } else if (word == "track") {
        if (arg == "cut")
            CutTrackAnswers();
        else if (arg == "stall" || arg == "flow")
            StallTrackAnswers(arg == "stall");
        else
            answer = "track cut | stall | flow";
    } else if (word == "logs") {
        if (arg == "hostile" || arg == "normal")
            SetHostileLogs(arg == "hostile");
        else
            answer = "logs hostile | normal";
    } else if (word == "tick") {
        Tick();
    } else if (word == "where") {
        int at = vehicle(arg);
        if (at < 0) {
            answer = "no vehicle " + arg;
        } else {
            std::lock_guard<std::mutex> g(m_mutex);
            const CFakeRoutes::State s = m_fleet->Motion(static_cast<size_t>(at), FleetSecondsLocked());
            char text[160];
            snprintf(text, sizeof text, "%s at %s %s, %.1f km/h heading %u",
                     m_fleet->Vehicles()[static_cast<size_t>(at)].idno.c_str(), Degrees(s.nLatitude).c_str(),
                     Degrees(s.nLongitude).c_str(), s.nSpeed / 10.0, s.nHeading);
            answer = text;
            if (s.nStatus & CFakeRoutes::kParked)
                answer += ", parked " + std::to_string(s.nParkedSeconds) + " s";
            if (!(s.nStatus & CFakeRoutes::kFix))
                answer += ", no fix";
        }
    } else if (word == "call") {
        if (!m_addrService.SetShapeByName(arg))
            answer = std::string("call SHAPE: the device call's reply, one of ") + CFakeAddrService::ShapeNames();
        else
            Write("devicecall replies " + arg);
    } else if (word == "switches") {
        char* end = nullptr;
        const unsigned long value = strtoul(arg.c_str(), &end, 10);
        if (arg.empty() || *end) {
            answer = "switches N (the server switches, for the next logins)";
        } else {
            std::lock_guard<std::mutex> g(m_mutex);
            m_options.serverSwitches = static_cast<uint32_t>(value);
        }
    } else if (word == "attention") {
        if (arg != "on" && arg != "off") {
            answer = "attention on|off";
        } else {
            std::lock_guard<std::mutex> g(m_mutex);
            m_fleet->SeedAttention(arg == "on" ? static_cast<int64_t>(time(nullptr)) : -1);
        }
        if (answer.empty())
            Write("attention " + arg + " from the next login");
    } else if (word == "fuel") {
        if (arg == "fail" || arg == "ok")
            Refuse(6, 54, arg == "fail" ? 1 : 0);
        else
            answer = "fuel fail | ok";
    } else if (word == "fleet") {
        CFakeFleet fleet = Fleet();
        std::ostringstream out;
        out << fleet.Vehicles().size() << " vehicles, " << fleet.OnlineCount() << " online around " << fleet.City().name
            << "; first " << fleet.Vehicles().front().idno << ", last " << fleet.Vehicles().back().idno;
        answer = out.str();
    } else {
        answer =
            "commands: notice N | alarm [number] [type] [value] | burst RATE SECONDS | "
            "mc TYPE/COMMAND RESULT|silent|normal | picture [number] [channel] | picture-ready [number] "
            "[channel] | snapshots last-first|in-order | online [number] | offline [number] | remove [number] | "
            "rename NUMBER NAME | flags [N,N,...] | camerafail NUMBER | cameraok NUMBER | busy NUMBER | "
            "free NUMBER | voice | device NUMBER|all SWITCH | upload refuse CODE|break OFFSET|normal | download break|normal | track cut|stall|flow | "
            "logs hostile|normal | tick | "
            "fleet | where [number] | call SHAPE | fuel fail|ok | textvehicles on|off | quit | attention on|off | switches N";
    }
    return true;
}

CFakeConfigDevice* CFakePlatform::Device(const std::string& idno)
{
    auto it = m_devices.find(idno);
    if (it != m_devices.end())
        return it->second.get();
    CFakeFleet::Vehicle vehicle;
    int at;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        at = m_fleet->Find(idno);
        if (at >= 0)
            vehicle = m_fleet->Vehicles()[static_cast<size_t>(at)];
    }
    if (at < 0)
        return nullptr;
    std::unique_ptr<CFakeConfigDevice> device(
        new CFakeConfigDevice(vehicle, static_cast<size_t>(at), &m_records.Recordings()));
    auto fault = m_deviceFaults.find(idno);
    device->SetFault(fault == m_deviceFaults.end() ? m_allDevicesFault : fault->second);
    return (m_devices[idno] = std::move(device)).get();
}

bool CFakePlatform::SetDeviceFault(const std::string& who, const std::string& text)
{
    CFakeConfigDevice::FaultSwitch fault;
    if (!CFakeConfigDevice::ParseFault(text, fault))
        return false;
    {
        std::lock_guard<std::mutex> g(m_deviceMutex);
        if (who == "all") {
            m_allDevicesFault = fault;
            m_deviceFaults.clear();
            for (auto& d : m_devices)
                d.second->SetFault(fault);
        } else {
            CFakeConfigDevice* device = Device(who);
            if (!device)
                return false;
            m_deviceFaults[who] = fault;
            device->SetFault(fault);
        }
    }
    Write("device " + who + " " + CFakeConfigDevice::FaultName(fault));
    return true;
}

std::vector<CFakeConfigDevice::Request> CFakePlatform::DeviceTranscript(const std::string& idno)
{
    std::lock_guard<std::mutex> g(m_deviceMutex);
    auto it = m_devices.find(idno);
    return it == m_devices.end() ? std::vector<CFakeConfigDevice::Request>() : it->second->Transcript();
}

std::string CFakePlatform::DeviceBlock(const std::string& idno, uint16_t getCommand)
{
    std::lock_guard<std::mutex> g(m_deviceMutex);
    CFakeConfigDevice* device = Device(idno);
    return device ? device->Block(getCommand) : std::string();
}

// Answered on the session server's thread, or later on m_later's, so a slow device never holds up
// the other answers.
void CFakePlatform::OnTransparent(const CFakeSessionServer::Datagram& d)
{
    const std::string idno = FieldText(d.bytes, 48, 32);
    const uint16_t sequence = d.head.wSequence;
    const sockaddr_in from = d.from;
    auto send = [this, sequence, from](uint8_t result, const std::string& body) {
        m_session.SendRaw(Head(2, kTransparentCommand + 1, result, static_cast<uint32_t>(48 + body.size()), sequence) +
                              body,
                          from);
    };
    if (d.bytes.size() != 48 + kTransparentBody) {
        Write("transparent " + idno + ": " + std::to_string(d.bytes.size()) + " bytes " +
              Numbers(2, kTransparentCommand));
        send(CFakeConfigDevice::kBadRequest, std::string());
        return;
    }
    bool online = false;
    int at;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        at = m_fleet->Find(idno);
        online = at >= 0 && m_fleet->Vehicles()[static_cast<size_t>(at)].bOnline;
    }
    if (at < 0 || !online) {
        Write("transparent " + idno + (at < 0 ? ": no such device" : ": offline") + " " +
              Numbers(2, kTransparentCommand));
        send(at < 0 ? kUnknownDevice : kDeviceOffline, std::string());
        return;
    }
    if (GetU32(d.bytes, 84) == 0) {
        const std::string reply = TextDataReply(idno);
        Write("transparent " + idno + ": empty block, answered '" + reply.substr(4, GetU32(reply, 0)) + "' " +
              Numbers(2, kTransparentCommand));
        send(0, reply);
        return;
    }
    CFakeConfigDevice::Answer answer;
    {
        std::lock_guard<std::mutex> g(m_deviceMutex);
        CFakeConfigDevice* device = Device(idno);
        if (device)
            answer = device->Exchange(GetU32(d.bytes, 80), d.bytes.substr(84, 1028));
    }
    for (const std::string& line : answer.log)
        Write(line);
    if (answer.bChanged)
        SaveDeviceState();
    if (answer.bSilent)
        return;
    const std::string body = answer.cResult ? std::string() : answer.body;
    if (answer.dwDelayMs)
        m_later.After(answer.dwDelayMs, [send, answer, body] { send(answer.cResult, body); });
    else
        send(answer.cResult, body);
    if (answer.bReboot) {
        auto turn = [this, idno](bool on) {
            int index;
            {
                std::lock_guard<std::mutex> g(m_mutex);
                index = m_fleet->Find(idno);
            }
            if (index >= 0)
                SetOnline(static_cast<size_t>(index), on);
        };
        m_later.After(kRebootOfflineMs, [turn] { turn(false); });
        m_later.After(kRebootOnlineMs, [turn] { turn(true); });
    }
}

// "device NUMBER" starts a device's lines; unknown devices and broken lines are skipped.
void CFakePlatform::LoadDeviceState()
{
    if (m_options.deviceState.empty())
        return;
    FILE* f = OpenUtf8(m_options.deviceState, L"rb");
    if (!f)
        return;
    std::string text, line;
    char buffer[8192];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    fclose(f);
    std::istringstream in(text);
    std::lock_guard<std::mutex> g(m_deviceMutex);
    CFakeConfigDevice* device = nullptr;
    int devices = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 7, "device ") == 0) {
            device = Device(line.substr(7));
            devices += device != nullptr;
        } else if (device) {
            device->LoadLine(line);
        }
    }
    Write("device state of " + std::to_string(devices) + " devices from " + m_options.deviceState);
}

void CFakePlatform::SaveDeviceState()
{
    if (m_options.deviceState.empty())
        return;
    std::string text;
    {
        std::lock_guard<std::mutex> g(m_deviceMutex);
        for (const auto& d : m_devices) {
            text += "device " + d.first + "\n";
            for (const std::string& line : d.second->SaveState())
                text += line + "\n";
        }
    }
    const std::string temporary = m_options.deviceState + ".new";
    FILE* f = OpenUtf8(temporary, L"wb");
    if (!f) {
        Write("cannot write " + temporary);
        return;
    }
    const bool written = fwrite(text.data(), 1, text.size(), f) == text.size();
    if (fclose(f) != 0 || !written ||
        !MoveFileExW(WideOfUtf8(temporary).c_str(), WideOfUtf8(m_options.deviceState).c_str(), MOVEFILE_REPLACE_EXISTING))
        Write("cannot save the device state to " + m_options.deviceState);
}

std::string CFakePlatform::DeviceConf(const std::string& idno)
{
    std::lock_guard<std::mutex> g(m_deviceMutex);
    CFakeConfigDevice* device = Device(idno);
    return device ? device->ConfFile() : std::string();
}

// A device's configuration goes out and comes back whole through the data server; an offline vehicle
// answers neither, as on the transparent channel, and a device switched to refuse refuses both with its code.
std::string CFakePlatform::UploadSwitch(const std::string& arg, std::istream& in)
{
    long code = 0;
    if (arg == "normal") {
        m_configFiles.RefuseUploads(0);
        m_configFiles.BreakUploadOnce(0);
    } else if (arg == "refuse" && (in >> code) && code > 0 && code < 256) {
        m_configFiles.RefuseUploads(static_cast<uint8_t>(code));
    } else if (arg == "break" && (in >> code) && code > 0 && code <= 0x7FFFFFFF) {
        m_configFiles.BreakUploadOnce(static_cast<uint32_t>(code));
    } else {
        return "upload refuse CODE | break OFFSET | normal";
    }
    Write("upload " + arg + (code ? " " + std::to_string(code) : std::string()));
    return std::string();
}

// The next configuration download sends half the file and drops its connection; the client connects
// again and reads it whole.
std::string CFakePlatform::DownloadSwitch(const std::string& arg)
{
    if (arg == "break")
        m_configFiles.BreakDownloads(1);
    else if (arg == "normal")
        m_configFiles.BreakDownloads(0);
    else
        return "download break | normal";
    Write("download " + arg);
    return std::string();
}

bool CFakePlatform::StartConfigFiles()
{
    CFakeConfigFiles::Hooks hooks;
    auto online = [this](const std::string& idno, uint8_t& code) {
        std::lock_guard<std::mutex> g(m_mutex);
        const int at = m_fleet->Find(idno);
        code = at < 0 ? kUnknownDevice : kDeviceOffline;
        return at >= 0 && m_fleet->Vehicles()[static_cast<size_t>(at)].bOnline;
    };
    hooks.read = [this, online](const std::string& idno, std::string& conf) -> uint8_t {
        uint8_t code = 0;
        if (!online(idno, code))
            return code;
        std::lock_guard<std::mutex> g(m_deviceMutex);
        CFakeConfigDevice* device = Device(idno);
        if (!device)
            return kUnknownDevice;
        if (device->GetFault().kind == CFakeConfigDevice::Fault::Refuse)
            return static_cast<uint8_t>(device->GetFault().value);
        conf = device->ConfFile();
        return 0;
    };
    hooks.apply = [this, online](const std::string& idno, const std::string& conf) -> uint32_t {
        uint8_t code = 0;
        if (!online(idno, code))
            return code;
        bool applied;
        {
            std::lock_guard<std::mutex> g(m_deviceMutex);
            CFakeConfigDevice* device = Device(idno);
            if (device && device->GetFault().kind == CFakeConfigDevice::Fault::Refuse)
                return device->GetFault().value;
            if (device && device->GetFault().kind == CFakeConfigDevice::Fault::Silent)
                return CFakeConfigFiles::kNoAnswer;
            applied = device && device->ApplyConf(conf);
        }
        if (!applied)
            return CFakeConfigDevice::kBadRequest;
        SaveDeviceState();
        return 0;
    };
    hooks.log = [this](const std::string& line) { Write(line); };
    hooks.upgrade = [this](const std::string& idno, uint32_t kind, const std::string& name) {
        return UpgradeDevice(idno, kind, name);
    };
    return m_configFiles.Start(hooks);
}

// ---- the operator's map table -------------------------------------------------------------------

CFakeMapTable& CFakePlatform::MapTable()
{
    double latitude, longitude;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        latitude = m_fleet->City().latitude;
        longitude = m_fleet->City().longitude;
    }
    // The fire-extinguisher points near the fleet follow the seeded markers.
    m_mapTable.Seed(longitude, latitude, [this] { return ResourcePoints(); });
    return m_mapTable;
}

// A marker added (6/19: the 672-byte record, answered with its new id), a marker or route deleted
// (6/23: u32 id, u32 0) and a route uploaded (6/25 on the directory's TCP side: the 220672-byte route,
// answered with its new id).
void CFakePlatform::ServeMapTable()
{
    m_session.SetAnswerer(6, 19, [this](const std::string& d) -> std::pair<uint8_t, std::string> {
        const std::string record = McRecord(d, CFakeMapTable::kMarkerBytes);
        if (record.empty())
            return RefuseShort("map marker", d, Numbers(6, 19));
        const uint32_t id = MapTable().AddMarker(record);
        Write("map marker " + std::to_string(id) + " added: " + FieldText(record, 20, 32) + " shape " +
              std::to_string(GetU32(record, 4)) + " type " + std::to_string(GetU32(record, 8)) + " colour " +
              FieldText(record, 564, 10) + " (6/19)");
        std::string body;
        PutU32(body, id);
        return {0, body};
    });
    m_session.SetAnswerer(6, 23, [this](const std::string& d) -> std::pair<uint8_t, std::string> {
        const std::string record = McRecord(d, 4);
        if (record.empty())
            return RefuseShort("map marker delete", d, Numbers(6, 23));
        const uint32_t id = GetU32(record, 0);
        const bool known = MapTable().Delete(id);
        Write("map marker " + std::to_string(id) + (known ? " deleted" : ": no such marker, answered 3") + " (6/23)");
        return {known ? uint8_t(0) : kBadValues, std::string()};
    });
    OnDownload(6, 25, [this](CFakeDirTcpConn& c) {
        if (c.body.size() < CFakeMapTable::kRouteBytes) {
            Write("map route of " + std::to_string(c.body.size()) + " bytes, too short: answered 3 (6/25)");
            c.Answer(kBadValues);
            return;
        }
        const std::string route = c.body.substr(0, CFakeMapTable::kRouteBytes);
        const uint32_t id = MapTable().AddRoute(route);
        const std::string longitudes = FieldText(route, 672, 110000);
        const size_t points = longitudes.empty() ? 0 : 1 + std::count(longitudes.begin(), longitudes.end(), ',');
        Write("map route " + std::to_string(id) + " added: " + FieldText(route, 20, 32) + " colour " +
              FieldText(route, 564, 10) + " points " + std::to_string(points) + " (6/25)");
        std::string body;
        PutU32(body, id);
        c.Answer(0, body);
    });
}
