// The fake platform's message centre over UDP: the account, the requests it answers, the notices
// and alarms it pushes (the ticker's, the console's and the bursts), and the fleet's changes it tells.
#include <sstream>
#include "fakeplatform.h"
#include "fakeplatformparts.h"

using namespace FakePlatformParts;
using namespace FakeWire;

// Connects the session server to this class: OnDatagram watches what arrives, while the answerers,
// registered by type and command, supply the replies. The callbacks capture this, so the platform
// must outlive their use.
void CFakePlatform::AnswerMessageCentre()
{
    m_session.SetAccount(m_options.user, m_options.password);
    m_logs.SetToday(m_options.logYear, m_options.logMonth, m_options.logDay);
    m_logs.SetUtf8(m_options.utf8Texts);
    m_session.SetObserver([this](const CFakeSessionServer::Datagram& d, int result) { OnDatagram(d, result); });
    m_session.SetAnswerer(3, 1, [this](const std::string& datagram) { return OnMediaAddress(datagram); });
    // The command is captured by value, since the loop variable is gone by the time a datagram
    // arrives, and it tells the shared handler which request it has.
    for (uint16_t camera : {kPtzCommand, kColorCommand})
        m_session.SetAnswerer(2, camera, [this, camera](const std::string& d) { return OnCameraRequest(camera, d); });
    m_session.SetAnswerer(6, kStartViewCommand, [this](const std::string& d) { return OnStartView(d); });
    m_session.SetAnswerer(6, kAlarmShieldCommand, [this](const std::string& d) { return OnAlarmShield(d); });
    m_session.SetAnswerer(2, kFixedPositionCommand, [this](const std::string& d) { return OnFixedPosition(d); });
}

// Writes the log line for a datagram and keeps the user log up to date; it sends nothing itself.
// loginResult is read only for type 1, command 1.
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
        // Differs from the login's record in its third number, 2 instead of 1, and in having no
        // address or session number.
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

bool CFakePlatform::PushNotice(uint16_t command)
{
    bool sent = m_session.PushNotice(command);
    Write("notice " + std::to_string(command) + (sent ? "" : ": nobody logged in"));
    return sent;
}

// Builds the record under m_mutex, then pushes it and adds it to the alarm log after the lock is
// released. It takes the lock itself, so callers must not hold it.
void CFakePlatform::RaiseAlarm(size_t index, int16_t type, const std::string& text, int32_t value)
{
    std::string record, idno;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        // Callers find the position before this lock is taken, and a vehicle may have been removed
        // since then, so it is checked again here.
        if (index >= m_fleet->Vehicles().size())
            return;
        const auto& v = m_fleet->Vehicles()[index];
        idno = v.idno;
        // FleetSecondsLocked and the vehicle are read under the same lock. With no text given,
        // type 17 reads "alarm 17 of" and the vehicle's number.
        record = m_fleet->AlarmRecord(index, FleetSecondsLocked(), type, PackedNow(),
                                      text.empty() ? "alarm " + std::to_string(type) + " of " + idno : text, value);
    }
    m_feed.PushTo(3, 2, record);
    m_logs.AddAlarm(idno, type, record);
    // A negative value means the alarm has none, so it is left out of the line.
    Write("alarm " + idno + " type " + std::to_string(type) + (value >= 0 ? " value " + std::to_string(value) : ""));
}

bool CFakePlatform::StartBurst(int rate, int seconds)
{
    // The exchange comes last, so bad arguments don't mark a burst as running. Of two callers at
    // once, just one finds the flag clear and goes on.
    if (rate <= 0 || seconds <= 0 || m_bBurstRunning.exchange(true))
        return false;
    // A finished burst's thread stays joinable until it is joined, and assigning over a joinable
    // std::thread ends the program. The wait is short, because Burst clears the flag as its last
    // step.
    if (m_burst.joinable())
        m_burst.join();
    m_burst = std::thread([this, rate, seconds] { Burst(rate, seconds); });
    return true;
}

// Sends by elapsed time, not a fixed number per round, so a late wake-up is made good in the next
// round. It ends at the total, at m_hStop or when no vehicle is online.
void CFakePlatform::Burst(int rate, int seconds)
{
    Write("burst " + std::to_string(rate) + " a second for " + std::to_string(seconds) + " s");
    // Multiplied in 64 bits, because StartBurst sets no upper limit on either number; the console
    // does.
    const uint64_t total = static_cast<uint64_t>(rate) * static_cast<uint64_t>(seconds);
    const DWORD begin = GetTickCount();
    uint64_t sent = 0;
    std::vector<size_t> online;
    while (sent < total && WaitForSingleObject(m_hStop, 10) == WAIT_TIMEOUT) {
        // At 250 a second, 40 ms after the start, 10 alarms are due. The tick difference is taken
        // in DWORD, so it stays right when GetTickCount wraps to zero.
        const uint64_t due = std::min<uint64_t>(total, static_cast<uint64_t>(GetTickCount() - begin) * rate / 1000);
        std::vector<std::string> records;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            // Gathered afresh each round, since vehicles can change state or be removed while the
            // lock is free.
            online.clear();
            for (size_t i = 0; i < m_fleet->Vehicles().size(); ++i) {
                if (m_fleet->Vehicles()[i].bOnline)
                    online.push_back(i);
            }
            // This also keeps pair % online.size() below from dividing by zero.
            if (online.empty())
                break;
            const uint32_t packed = PackedNow();
            for (; sent < due; ++sent) {
                // Pair p: a start, then its end, of one vehicle; the vehicles and types go round.
                const uint64_t pair = sent / 2;
                const int16_t start = kTickAlarms[pair % (sizeof kTickAlarms / sizeof kTickAlarms[0])];
                const bool end = sent % 2 == 1;
                // Alarms 6 and 7 are pair 3: the first has the start type and the second that type
                // plus 50. A type without an end is sent twice as it is.
                const int16_t type = end ? (HasAlarmEnd(start) ? static_cast<int16_t>(start + 50) : start) : start;
                const size_t at = online[pair % online.size()];
                records.push_back(m_fleet->AlarmRecord(at, FleetSecondsLocked(), type, packed, "burst"));
            }
        }
        // Pushed after the lock is released. Unlike RaiseAlarm, a burst adds nothing to m_logs and
        // writes no line per alarm.
        for (const std::string& r : records)
            m_feed.PushTo(3, 2, r);
        m_nBurstAlarms += records.size();
    }
    Write("burst done: " + std::to_string(sent) + " alarms");
    // Cleared last, since from here on StartBurst may join this thread and start another.
    m_bBurstRunning = false;
}

// The override holds for one pair of type and command; kMcNormal brings back the usual answer and
// kMcSilent gives none.
void CFakePlatform::SetMcAnswer(uint8_t type, uint16_t command, int result)
{
    m_session.SetMcOverride(type, command, result);
    Write("message centre " + std::to_string(type) + "/" + std::to_string(command) + " answers " +
          (result == CFakeSessionServer::kMcSilent   ? std::string("nothing")
           : result == CFakeSessionServer::kMcNormal ? std::string("as usual")
                                                     : std::to_string(result)));
}

// Doesn't compare with the present state, so putting an online vehicle online again still sends
// the alarm and the status.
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
        // Built under the same lock as the change, so the record shows the new state.
        status = m_fleet->StatusRecord(index, FleetSecondsLocked(), PackedNow());
    }
    // Type 17 for online and 67, which is 17 plus 50, for offline. RaiseAlarm locks m_mutex, so
    // this has to stay outside the block above.
    RaiseAlarm(index, online ? 17 : 67);
    m_feed.PushTo(2, 1, status);
    Write((online ? "online " : "offline ") + idno);
}

bool CFakePlatform::RemoveVehicle(size_t index)
{
    std::string idno;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        // The last vehicle can't be removed, because Tick takes remainders by the fleet's size and
        // the console's "fleet" reads the first and last vehicle.
        if (index >= m_fleet->Vehicles().size() || m_fleet->Vehicles().size() == 1)
            return false;
        idno = m_fleet->Vehicles()[index].idno;
        m_fleet->Remove(index);
        // The ticker's open alarms name vehicles by position.
        m_openAlarms.clear();
    }
    Write("removed " + idno);
    // Notice 13 says that the device list has changed.
    return PushNotice(13);
}

// Changes the fleet and builds the notice under one lock, so the record carries the new names. It
// goes straight to the feed as alarm 131 and, unlike RaiseAlarm, adds nothing to m_logs.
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

// One round of the fleet's life: everything random is chosen under the lock, then sent after it,
// because SetOnline and RaiseAlarm take m_mutex themselves.
void CFakePlatform::Tick()
{
    std::vector<std::string> moving;
    size_t flip = 0, alarmAt = 0;
    bool flipTo = false;
    // A type of 0 means that no alarm ends in this round.
    std::pair<size_t, int16_t> ending{0, 0};
    int16_t raise = 0;  // the alarm type to start, 0: none
    const uint32_t packed = PackedNow();
    {
        std::lock_guard<std::mutex> g(m_mutex);
        ++m_step;
        // With no tick interval set, a round started by hand still moves the fleet's time on, by
        // kHandTickMs.
        m_fleetMs += m_options.tickMs ? m_options.tickMs : kHandTickMs;
        // An xorshift generator: the same starting value gives the same choices, which makes a run
        // repeatable. From zero it would give nothing but zeros.
        auto next = [this] {
            m_random ^= m_random << 13;
            m_random ^= m_random >> 17;
            m_random ^= m_random << 5;
            return m_random;
        };
        const auto& vehicles = m_fleet->Vehicles();
        const size_t n = vehicles.size();
        // Needs at least one vehicle, which RemoveVehicle leaves in place.
        flip = next() % n;
        flipTo = !vehicles[flip].bOnline;
        // The online vehicles report where they are: a bounded handful per round, so a big fleet
        // stays cheap.
        const size_t first = next() % n;
        // Goes round from a random position: with 5 vehicles and first 3, the order is 3, 4, 0, 1,
        // 2. Looking at each position at most once keeps a small fleet from reporting twice.
        for (size_t k = 0; k < n && moving.size() < 32; ++k) {
            size_t i = (first + k) % n;
            // The vehicle about to change is left out, since SetOnline sends its status with the
            // new state.
            if (vehicles[i].bOnline && i != flip)
                moving.push_back(m_fleet->StatusRecord(i, FleetSecondsLocked(), packed));
        }
        if (m_step % 3 == 0) {
            if (!m_openAlarms.empty()) {
                // The oldest open alarm ends before a new one starts, so an alarm opened in step 3
                // with none waiting ends in step 6.
                ending = m_openAlarms.front();
                m_openAlarms.erase(m_openAlarms.begin());
            }
            alarmAt = next() % n;
            if (vehicles[alarmAt].bOnline) {
                raise = kTickAlarms[next() % (sizeof kTickAlarms / sizeof kTickAlarms[0])];
                // A type without an end isn't remembered, as nothing would follow it.
                if (HasAlarmEnd(raise))
                    m_openAlarms.push_back({alarmAt, raise});
            }
        }
    }
    SetOnline(flip, flipTo);
    for (const auto& s : moving)
        m_feed.PushTo(2, 1, s);
    // The end of an alarm is its start type plus 50. If the fleet has shrunk meanwhile, RaiseAlarm
    // ignores a position out of range.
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
            // The vehicles take turns here: in a fleet of three, steps 4, 8 and 12 pick positions
            // 1, 2 and 0. The size is read again because the lock was free in between.
            at = m_step / 4 % m_fleet->Vehicles().size();
            online = m_fleet->Vehicles()[at].bOnline;
        }
        if (online)
            RaisePictureAlarm(at, 129, 0);
    }
}

void CFakePlatform::Ticker()
{
    // The stop event doubles as the timer: a timeout means another round, and the event ends the
    // loop at once. The interval must not be 0, which would run rounds without a pause.
    while (WaitForSingleObject(m_hStop, m_options.tickMs) == WAIT_TIMEOUT)
        Tick();
}

bool CFakePlatform::ConsoleAlarms(const std::string& word, const std::string& arg, std::istream& in,
                                  std::string& answer)
{
    if (word == "notice") {
        // atoi gives 0 for text that isn't a number, and the range check refuses that.
        int command = atoi(arg.c_str());
        if (command <= 0 || command > 0xFFFF)
            answer = "notice N: 6 lost session, 7, 11, 15, 17 sign-offs, 13 device list changed";
        else
            PushNotice(static_cast<uint16_t>(command));
    } else if (word == "alarm") {
        // A missing type also leaves 0, which is raised as type 2 below.
        int type = 0;
        std::string valueText;
        in >> type >> valueText;
        char* end = nullptr;
        // Base 0 reads "0x10" as 16 and "010" as 8. No text gives -1, meaning no value; "end" then
        // stays null, so the check below looks at it only when there was text.
        const long value = valueText.empty() ? -1 : strtol(valueText.c_str(), &end, 0);
        int at = ConsoleVehicle(arg);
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
        // StartBurst refuses bad numbers and a second burst alike. With the ranges checked here
        // first, its false can only mean that a burst is running.
        const int rate = atoi(arg.c_str());
        if (rate <= 0 || rate > 100000 || seconds <= 0 || seconds > 3600)
            answer = "burst RATE SECONDS: alarms a second (1..100000) for 1..3600 s";
        else if (!StartBurst(rate, seconds))
            answer = "a burst is running";
    } else if (word == "mc") {
        ConsoleMcAnswer(arg, in, answer);
    } else if (word == "picture" || word == "picture-ready") {
        // A missing channel leaves 0, the first one.
        int channel = 0;
        in >> channel;
        int at = ConsoleVehicle(arg);
        if (at < 0)
            answer = "no vehicle " + arg;
        else if (!RaisePictureAlarm(static_cast<size_t>(at), word == "picture" ? 129 : 130, channel))
            answer = "no picture of " + arg + " channel " + std::to_string(channel);
    } else {
        // Tells the caller that the word belongs to another group of commands.
        return false;
    }
    return true;
}

// "mc TYPE/COMMAND RESULT|silent|normal"
void CFakePlatform::ConsoleMcAnswer(const std::string& arg, std::istream& in, std::string& answer)
{
    std::string how;
    in >> how;
    unsigned type = 0, command = 0;
    char slash = 0;
    std::istringstream kind(arg);
    // "3/1" gives type 3, the slash and command 1. With "3" alone the stream fails, and the test
    // of kind below refuses it.
    kind >> type >> slash >> command;
    char* end = nullptr;
    // strtol runs just for a number, so "end" stays null for the two words and must be read only
    // when numeric is true.
    const long result = how == "silent"   ? CFakeSessionServer::kMcSilent
                        : how == "normal" ? CFakeSessionServer::kMcNormal
                                          : strtol(how.c_str(), &end, 0);
    const bool numeric = how != "silent" && how != "normal";
    // Type 1 with command 1 or 5 can't be overridden, but the logout, command 3, can.
    if (!kind || slash != '/' || type == 0 || type > 255 || command > 0xFFFF || how.empty() ||
        (numeric && (*end || result < 0 || result > 255)) || (type == 1 && (command == 1 || command == 5)))
        answer = "mc TYPE/COMMAND RESULT|silent|normal (not the login or keepalive)";
    else
        SetMcAnswer(static_cast<uint8_t>(type), static_cast<uint16_t>(command), static_cast<int>(result));
}

// Words it doesn't know go on to ConsoleUser, whose result says whether anyone took them.
bool CFakePlatform::ConsoleFleet(const std::string& word, const std::string& arg, std::istream& in, std::string& answer)
{
    if (word == "textvehicles") {
        // Read by the client at its next device list download.
        if (arg != "on" && arg != "off") {
            answer = "textvehicles on|off";
        } else {
            std::lock_guard<std::mutex> g(m_mutex);
            m_fleet->GiveTextAbility(arg == "on");
        }
    } else if (word == "online" || word == "offline") {
        int at = ConsoleVehicle(arg);
        if (at < 0)
            answer = "no vehicle " + arg;
        else
            SetOnline(static_cast<size_t>(at), word == "online");
    } else if (word == "remove") {
        int at = ConsoleVehicle(arg);
        if (at < 0)
            answer = "no vehicle " + arg;
        else if (!RemoveVehicle(static_cast<size_t>(at)))
            answer = "the last vehicle stays";
    } else if (word == "rename") {
        std::string name;
        // Takes the rest of the line, so a name may hold spaces; std::ws drops the blanks in front
        // of it.
        std::getline(in >> std::ws, name);
        int at = ConsoleVehicle(arg);
        if (at < 0 || name.empty())
            answer = "rename NUMBER NAME";
        else
            RenameVehicle(static_cast<size_t>(at), name);
    } else if (word == "tick") {
        Tick();
    } else if (word == "where") {
        answer = ConsoleWhere(arg);
    } else if (word == "fleet") {
        // Works on its own copy of the fleet, so the lines below need no lock. Reading the first
        // and last vehicle relies on the fleet not being empty.
        CFakeFleet fleet = Fleet();
        std::ostringstream out;
        out << fleet.Vehicles().size() << " vehicles, " << fleet.OnlineCount() << " online around " << fleet.City().name
            << "; first " << fleet.Vehicles().front().idno << ", last " << fleet.Vehicles().back().idno;
        answer = out.str();
    } else {
        return ConsoleUser(word, arg, answer);
    }
    return true;
}

std::string CFakePlatform::ConsoleWhere(const std::string& arg)
{
    int at = ConsoleVehicle(arg);
    if (at < 0)
        return "no vehicle " + arg;
    std::lock_guard<std::mutex> g(m_mutex);
    // The position is worked out for this moment of the fleet's time, under the lock that
    // FleetSecondsLocked expects to be held.
    const CFakeRoutes::State s = m_fleet->Motion(static_cast<size_t>(at), FleetSecondsLocked());
    char text[160];
    // The speed is held in tenths, so 365 prints as 36.5 km/h. snprintf cuts a text too long for
    // the buffer and still ends it.
    snprintf(text, sizeof text, "%s at %s %s, %.1f km/h heading %u",
             m_fleet->Vehicles()[static_cast<size_t>(at)].idno.c_str(), Degrees(s.nLatitude).c_str(),
             Degrees(s.nLongitude).c_str(), s.nSpeed / 10.0, s.nHeading);
    std::string answer = text;
    // The two status bits are tested separately, so a vehicle can be shown as parked and without a
    // fix at once.
    if (s.nStatus & CFakeRoutes::kParked)
        answer += ", parked " + std::to_string(s.nParkedSeconds) + " s";
    if (!(s.nStatus & CFakeRoutes::kFix))
        answer += ", no fix";
    return answer;
}

// What the next logins get: display flags, server switches, vehicles that need attention.
bool CFakePlatform::ConsoleUser(const std::string& word, const std::string& arg, std::string& answer)
{
    if (word == "flags" && arg.empty()) {
        std::lock_guard<std::mutex> g(m_mutex);
        answer = "display flags:";
        // Lists the positions of the flags that are set: with 2 and 5 set the answer is "display
        // flags: 2,5". The colon at the end of the text marks the first entry.
        for (size_t i = 0; i < m_options.displayFlags.size(); ++i)
            if (m_options.displayFlags[i])
                answer += (answer.back() == ':' ? " " : ",") + std::to_string(i);
    } else if (word == "flags") {
        std::string flags;
        // Parsed into a local string, so a bad list leaves the flags in use as they were.
        if (!ParseDisplayFlags(arg.c_str(), flags)) {
            answer = "flags N,N,... (display flags 0..27, for the next logins)";
        } else {
            std::lock_guard<std::mutex> g(m_mutex);
            m_options.displayFlags = flags;
        }
    } else if (word == "switches") {
        char* end = nullptr;
        const unsigned long value = strtoul(arg.c_str(), &end, 10);
        // Anything left after the digits is refused, as in "12x" or "0x10". An empty argument
        // needs its own test, because strtoul leaves nothing behind there either.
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
            // "on" passes the current time and "off" passes -1.
            m_fleet->SeedAttention(arg == "on" ? static_cast<int64_t>(time(nullptr)) : -1);
        }
        // An empty answer is the sign that the word was valid, so the caller has to pass answer in
        // empty.
        if (answer.empty())
            Write("attention " + arg + " from the next login");
    } else {
        return false;
    }
    return true;
}
