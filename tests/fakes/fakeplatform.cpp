// The fake platform's frame: start and stop of its services, the log, the fleet and the console.
// Each service lives in a file of its own: fakeplatformdirectory.cpp (the directory's downloads),
// fakeplatformmessages.cpp (the message centre, notices and alarms), fakeplatformmedia.cpp (live
// media, voice, snapshots), fakeplatformrecordings.cpp, fakeplatformdevices.cpp and
// fakeplatformreports.cpp (the report and track queries).
#include "fakeplatform.h"
#include <wincrypt.h>
#include <ctime>
#include <sstream>
#include "fakeg711.h"
#include "fakeplatformparts.h"

using namespace FakePlatformParts;

namespace {
// A password nobody could have built in: letters and digits from the system's random source.
std::string RandomPassword()
{
    // Left out are i, l, o, B, I, O, 0 and 1, which are easily misread when the password is typed
    // in by hand.
    static const char kAlphabet[] = "abcdefghjkmnpqrstuvwxyzACDEFGHJKLMNPQRSTUVWXYZ23456789";
    BYTE random[10] = {};
    HCRYPTPROV prov = 0;
    // CRYPT_VERIFYCONTEXT asks for a provider without a stored key container, which is enough for
    // random bytes.
    if (CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        CryptGenRandom(prov, sizeof random, random);
        CryptReleaseContext(prov, 0);
    }
    std::string password;
    // The array's size counts its closing NUL, hence the minus 1: 54 characters remain, so a byte
    // of 200 gives index 200 % 54 = 38, the letter S.
    for (BYTE b : random)
        password += kAlphabet[b % (sizeof kAlphabet - 1)];
    return password;
}

// Command answers with this text when no console group knows the word. It is kept by hand, so a
// new word has to be added here as well.
const char kConsoleHelp[] =
    "commands: notice N | alarm [number] [type] [value] | burst RATE SECONDS | "
    "mc TYPE/COMMAND RESULT|silent|normal | picture [number] [channel] | picture-ready [number] "
    "[channel] | snapshots last-first|in-order | online [number] | offline [number] | remove [number] | "
    "rename NUMBER NAME | flags [N,N,...] | camerafail NUMBER | cameraok NUMBER | busy NUMBER | "
    "free NUMBER | voice | device NUMBER|all SWITCH | upload refuse CODE|break OFFSET|normal | download break|normal | "
    "track cut|stall|flow|wild|tame | "
    "logs hostile|normal|endless|ROWS | tick | "
    "fleet | where [number] | call SHAPE | fuel fail|ok | textvehicles on|off | quit | attention on|off | switches N";
}

// The stop event is manual-reset and starts unset: once Stop sets it, it stays set for every
// waiter until the next Start clears it.
CFakePlatform::CFakePlatform()
    : m_nextClip(0), m_logFile(nullptr), m_step(0), m_fleetMs(0), m_random(0x2012u),
      m_hStop(CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_bStarted(false)
{
}

// Stop still sets the event and joins the threads, so the handle may be closed only after it.
CFakePlatform::~CFakePlatform()
{
    Stop();
    CloseHandle(m_hStop);
}

// The fleet comes first, since Fleet() and the vehicle lookups dereference it. After a false
// return, whatever was already started, the log file included, stays open until Stop or the
// destructor.
bool CFakePlatform::Start(const Options& options)
{
    m_options = options;
    if (m_options.password.empty())
        m_options.password = RandomPassword();
    if (!StartFleet() || !StartClips() || !StartRecordings())
        return false;
    if (!StartConfigFiles()) {
        m_error = "no port for the configuration file server";
        return false;
    }
    if (!StartMedia())
        return false;
    AnswerMessageCentre();
    AnswerDeviceQueries();
    if (!StartDevices())
        return false;
    // The handlers are registered before Bind starts the session and download servers, so the
    // first request already finds them.
    m_session.SetTaker(2, kTransparentCommand, [this](const CFakeSessionServer::Datagram& d) { OnTransparent(d); });
    ServeTextRequests();
    Serve();
    if (!Bind())
        return false;
    m_bStarted = true;
    // An earlier Stop leaves the event set; it is cleared before the ticker thread is made, which
    // would otherwise begin with a stop already signalled.
    ResetEvent(m_hStop);
    Announce();
    if (m_options.tickMs)
        m_ticker = std::thread([this] { Ticker(); });
    return true;
}

// The log file, and the fleet in its city.
bool CFakePlatform::StartFleet()
{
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
    return true;
}

// One port for both sides, as the real server has; the wished-for port first, then any.
bool CFakePlatform::Bind()
{
    // Success needs both servers on the same number. If only the session side gets the wished-for
    // port, it is given back before the search for another.
    bool bound = false;
    if (m_options.port) {
        bound = m_session.Start(m_options.port) && m_dir.Start(m_options.port);
        if (!bound) {
            m_session.Stop();
            m_dir.Stop();
        }
    }
    // The session server picks a free UDP port, but the same number may be taken for TCP; then it
    // lets go and tries again, up to 20 times.
    for (int i = 0; i < 20 && !bound; ++i) {
        if (!m_session.Start())
            continue;
        if (m_dir.Start(m_session.Port()))
            bound = true;
        else
            m_session.Stop();
    }
    if (!bound)
        m_error = "no free port on 127.0.0.1";
    return bound;
}

void CFakePlatform::Announce()
{
    {
        // This copy is made under m_mutex, which is free again by the time Write locks it; a
        // std::mutex cannot be locked twice by one thread.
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
}

// May be called again, or after a failed Start: threads are joined only when joinable, and the log
// file is closed only when open.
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
    // Locked only after the joins, because a thread still writing its last line needs this mutex
    // and would never finish.
    std::lock_guard<std::mutex> g(m_mutex);
    // Written directly, as Write would lock m_mutex again; the line therefore reaches the file but
    // neither Log() nor the echo.
    if (m_bStarted && m_logFile)
        fprintf(m_logFile, "stopped\n");
    m_bStarted = false;
    if (m_logFile)
        fclose(m_logFile);
    m_logFile = nullptr;
}

void CFakePlatform::Write(const std::string& line)
{
    // The echo is copied under the lock and called outside it, so it may itself call Log() or
    // Fleet() without a deadlock.
    std::function<void(const std::string&)> echo;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_log.push_back(line);
        if (m_logFile) {
            fprintf(m_logFile, "%s\n", line.c_str());
            // Flushed line by line, so the file can be followed during the run and keeps its lines
            // if the process is killed.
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

CFakeFleet CFakePlatform::Fleet()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return *m_fleet;
}

// Whole seconds, rounded down: 4500 ms gives 4. Code already holding m_mutex uses
// FleetSecondsLocked instead.
uint32_t CFakePlatform::FleetSeconds()
{
    std::lock_guard<std::mutex> g(m_mutex);
    return FleetSecondsLocked();
}

// Hands out a copy, which later fleet changes don't touch; for an unknown number `vehicle` stays
// as it was.
bool CFakePlatform::FindVehicle(const std::string& idno, CFakeFleet::Vehicle& vehicle)
{
    std::lock_guard<std::mutex> g(m_mutex);
    const int at = m_fleet->Find(idno);
    if (at >= 0)
        vehicle = m_fleet->Vehicles()[static_cast<size_t>(at)];
    return at >= 0;
}

// Both results are a snapshot, as the lock is gone on return; for an unknown number neither is
// written.
bool CFakePlatform::VehicleAt(const std::string& idno, size_t& index, bool& online)
{
    std::lock_guard<std::mutex> g(m_mutex);
    const int at = m_fleet->Find(idno);
    if (at >= 0) {
        index = static_cast<size_t>(at);
        online = m_fleet->Vehicles()[index].bOnline;
    }
    return at >= 0;
}

// The flags are bytes of value 1, not the character '1': "0,5" sets bytes 0 and 5 of 28. An empty
// list clears all of them. On false, `flags` may hold the indices read before the bad one.
bool CFakePlatform::ParseDisplayFlags(const char* list, std::string& flags)
{
    flags.assign(28, '\0');
    for (const char* at = list; *at;) {
        char* end = nullptr;
        long index = strtol(at, &end, 10);
        if (end == at || index < 0 || index >= 28 || (*end && *end != ','))
            return false;
        flags[static_cast<size_t>(index)] = 1;
        // Steps over the comma or stops at the end, so a trailing comma as in "3," is accepted,
        // while ",3" fails for want of a number.
        at = *end ? end + 1 : end;
    }
    return true;
}

// Each service reads the console words it knows; a word nobody knows gets the list of them.
bool CFakePlatform::Command(const std::string& line, std::string& answer)
{
    // Only the first two words are taken here; the groups given `in` read the rest of the line
    // from it. A missing second word leaves `arg` empty.
    std::istringstream in(line);
    std::string word, arg;
    in >> word >> arg;
    answer.clear();
    if (word.empty())
        return true;
    if (word == "quit" || word == "exit")
        return false;
    // The chain ends at the first group that knows the word, so a word known to two groups reaches
    // only the earlier one.
    if (!ConsoleAlarms(word, arg, in, answer) && !ConsoleFleet(word, arg, in, answer) &&
        !ConsoleMedia(word, arg, in, answer) && !ConsoleDevices(word, arg, in, answer) &&
        !ConsoleReports(word, arg, answer))
        answer = kConsoleHelp;
    return true;
}

// The vehicle a console command names: its index, or the ticker's current one for none; -1 unknown.
int CFakePlatform::ConsoleVehicle(const std::string& idno)
{
    std::lock_guard<std::mutex> g(m_mutex);
    // The step count wraps around the fleet: step 43 with 40 vehicles names index 3.
    return idno.empty() ? static_cast<int>(m_step % m_fleet->Vehicles().size()) : m_fleet->Find(idno);
}
