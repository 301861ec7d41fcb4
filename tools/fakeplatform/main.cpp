// fakeplatform.exe [--port N] [--fleet N] [--groups N] [--server-version N] [--user NAME] [--password TEXT]
//                  [--seconds N] [--log FILE] [--clips FOLDER] [--tick-ms N] [--display-flags N,N,...]
//                  [--record-day YYYY-MM-DD] [--play-speed N] [--search-records N] [--server-switches N]
//                  [--ptt-port N] [--download-cut P] [--download-refuse TEXT] [--download-pace KB]
//                  [--bench-record-mb N] [--voice-codec alaw|mulaw|pcm16|none] [--city NAME]
//                  [--device-state FILE] [--device-fault NUMBER|all:SWITCH[:VALUE]]... [--hostile CASE]...
//                  [--log-day YYYY-MM-DD] [--attention 1] [--utf8-texts 0|1] [--text-vehicles 0|1]
// Serves the platform on 127.0.0.1 until Ctrl+C, "quit" or the end of standard input, or for the
// given seconds. Prints the port, the user and the password, then every line of its log; reads
// console commands ("help") from standard input. Each --hostile CASE serves what a broken or hostile
// server would: deep (groups nested 10,000 deep), orphans (groups and vehicles no walk from the root
// reaches), no-groups, group-zero (a group with the root's id), cut-list (a device list one device
// short of its count), short-appinfo (an application record of 100 bytes), no-appinfo (none),
// trickle-query (queries answered a byte a second). The recordings are those of the 7 days up to
// --record-day (default today), played at --play-speed times real time (8); --search-records N makes
// every search answer N records. Downloads: --download-cut P ends the first transfer of each file at
// P percent once, --download-refuse TEXT refuses files whose name holds TEXT, --download-pace KB serves
// at most KB kilobytes a second, --bench-record-mb N makes the records of --search-records N MB each.
// The PTT server listens on --ptt-port (default any free port). --voice-codec is the codec the
// listen, talk and broadcast address answers name and the vehicles speak (default alaw); "busy N"
// and "free N" on the console make a vehicle refuse talk and listen, "voice" lists the sessions.
// The fleet drives around --city (singapore, london, sydney or shenzhen; default singapore), where the
// user's map starts. The user has display flags 5 (the map), 11 (reports) and 12 (bus management) unless
// --display-flags says otherwise. The
// vehicles' configurable devices keep their changes for the run, or across runs in --device-state FILE;
// --device-fault sets a fault switch of one device or all (the console's "device" command does the
// same while it runs).
// The report queries read the alarm, user and transparent-data logs of every day up to --log-day (default
// today, up to now); "logs hostile" on the console makes their rows hostile (texts without terminators,
// data lengths of 0x7FFFFFFF), "logs normal" valid again.
// --attention 1 gives some vehicles an ended or ending service period, a disk alarm or a last status
// 77 or 79 hours old (the fee, storage and lost lists).
// --utf8-texts 1 announces texts to devices in UTF-8; --text-vehicles 1 gives most vehicles a SIM number
// and the text-message ability (each seventh neither). Text messages, SMS and dispatch are logged.
#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "fakeplatform.h"
#include "fakepttserver.h"

namespace {
HANDLE g_stop;
CFakePlatform* g_platform;

BOOL WINAPI OnConsoleControl(DWORD)
{
    SetEvent(g_stop);
    return TRUE;
}

// Lines from standard input as console commands; its end stops the platform. Read with ReadFile,
// not the C library, so the process can end while a read waits.
DWORD WINAPI ReadConsoleCommands(void*)
{
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    std::string pending;
    char buffer[512];
    DWORD got = 0;
    while (in && in != INVALID_HANDLE_VALUE && ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            std::string answer;
            if (!g_platform->Command(line, answer)) {
                SetEvent(g_stop);
                return 0;
            }
            if (!answer.empty()) {
                printf("%s\n", answer.c_str());
                fflush(stdout);
            }
        }
    }
    SetEvent(g_stop);
    return 0;
}

// Paths are kept in UTF-8 (as the fakes take them) and opened through the wide calls, so the
// program runs from any folder.
std::string Utf8(const std::wstring& wide)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(std::max(size, 1)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &text[0], size, nullptr, nullptr);
    text.resize(text.size() - 1);
    return text;
}

std::wstring Wide(const std::string& utf8)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring text(static_cast<size_t>(std::max(size, 1)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &text[0], size);
    text.resize(text.size() - 1);
    return text;
}

std::string ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t at = path.find_last_of(L'\\');
    return at == std::wstring::npos ? std::string() : Utf8(path.substr(0, at + 1));
}

// The client version the installed client announces: [PRODUCT] VERSION of upgrade.ini beside us
// (the build puts the client's manifest there), its leading digits. False when there is none.
bool ManifestVersion(uint32_t& version)
{
    const std::wstring file = Wide(ProgramFolder() + "upgrade.ini");
    wchar_t text[32] = {0};
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    GetPrivateProfileStringW(L"PRODUCT", L"VERSION", L"", text, 32, file.c_str());
    version = static_cast<uint32_t>(wcstoul(text, nullptr, 10));
    return true;
}

std::vector<std::string> ClipsIn(const std::string& folder)
{
    std::vector<std::string> clips;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(Wide(folder + "\\*.h264").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return clips;
    do
        clips.push_back(folder + "\\" + Utf8(found.cFileName));
    while (FindNextFileW(h, &found));
    FindClose(h);
    return clips;
}

// "5,8": the user's display flags 5 and 8 on (indexes 0 to 27), the others off.
bool Hostile(const std::string& name, CFakePlatform::Options& options)
{
    if (CFakeFleet::ShapeFromName(name, options.shape))
        return true;
    if (name == "cut-list")
        options.cutDeviceList = true;
    else if (name == "short-appinfo")
        options.appInfoBytes = 100;
    else if (name == "no-appinfo")
        options.appInfoBytes = 0;
    else if (name == "trickle-query")
        options.trickleQueries = true;
    else
        return false;
    return true;
}

bool VoiceCodec(const std::string& name, uint32_t& codec)
{
    const char* const names[] = {"none", "alaw", "mulaw", "pcm16"};
    for (uint32_t i = 0; i < 4; ++i)
        if (name == names[i]) {
            codec = i;
            return true;
        }
    return false;
}

int Usage()
{
    fprintf(
        stderr,
        "usage: fakeplatform.exe [--port N] [--fleet N] [--groups N] [--server-version N] [--user NAME] "
        "[--password TEXT] [--seconds N] [--log FILE] [--clips FOLDER] [--tick-ms N] "
        "[--display-flags N,N,...] [--record-day YYYY-MM-DD] [--play-speed N] [--search-records N] [--server-switches "
        "N]\n"
        "       [--download-cut P] [--download-refuse TEXT] [--download-pace KB] [--bench-record-mb N] [--ptt-port N]\n"
        "       [--voice-codec alaw|mulaw|pcm16|none] [--city %s]\n"
        "       [--device-state FILE] [--device-fault NUMBER|all:SWITCH[:VALUE]]... [--log-day YYYY-MM-DD] [--attention 1]\n"
        "       [--hostile deep|orphans|no-groups|group-zero|cut-list|short-appinfo|no-appinfo|trickle-query]\n"
        "       [--utf8-texts 0|1] [--text-vehicles 0|1]\n",
        CFakeRoutes::CityNames().c_str());
    return 2;
}
}

int main(int, char**)
{
    // The arguments in UTF-8, from the wide command line: a path argument may hold any letter.
    int argc = 0;
    LPWSTR* wideArgs = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(Utf8(wideArgs[i]));
    LocalFree(wideArgs);
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    CFakePlatform::Options options;
    options.logPath = "fakeplatform.log";
    options.displayFlags[5] = 1;
    options.displayFlags[11] = 1;
    options.displayFlags[12] = 1;
    // The build copies the committed clips beside the program: it reads nothing outside the build folder.
    std::string clipFolder = ProgramFolder() + "clips";
    bool versionGiven = false;
    long seconds = 0;
    uint16_t pttPort = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        long number = strtol(value, nullptr, 10);
        if (arg == "--port" && number >= 0 && number <= 65535)
            options.port = static_cast<uint16_t>(number);
        else if (arg == "--fleet" && number > 0 && number <= 100000)
            options.fleet = static_cast<int>(number);
        else if (arg == "--groups" && number > 0 && number <= 100000)
            options.groups = static_cast<int>(number);
        else if (arg == "--server-version" && number >= 0) {
            options.serverVersion = static_cast<uint32_t>(number);
            versionGiven = true;
        } else if (arg == "--user" && *value)
            options.user = value;
        else if (arg == "--password" && *value)
            options.password = value;
        else if (arg == "--seconds" && number > 0)
            seconds = number;
        else if (arg == "--log")
            options.logPath = value;
        else if (arg == "--clips")
            clipFolder = value;
        else if (arg == "--utf8-texts" && (number == 0 || number == 1))
            options.utf8Texts = number == 1;
        else if (arg == "--text-vehicles" && (number == 0 || number == 1))
            options.textVehicles = number == 1;
        else if (arg == "--tick-ms" && number >= 0)
            options.tickMs = static_cast<uint32_t>(number);
        else if (arg == "--record-day" && sscanf(value, "%d-%d-%d", &options.records.year, &options.records.month,
                                                  &options.records.day) == 3)
            continue;
        else if (arg == "--log-day" &&
                 sscanf(value, "%d-%d-%d", &options.logYear, &options.logMonth, &options.logDay) == 3 &&
                 options.logYear >= 2000 && options.logYear < 2064 && options.logMonth >= 1 && options.logMonth <= 12 &&
                 options.logDay >= 1 && options.logDay <= 31)
            continue;
        else if (arg == "--play-speed" && number > 0 && number <= 64)
            options.records.speed = static_cast<int>(number);
        else if (arg == "--server-switches" && number >= 0)
            options.serverSwitches = static_cast<uint32_t>(number);
        else if (arg == "--search-records" && number > 0 && number <= 1000000)
            options.records.searchRecords = static_cast<int>(number);
        else if (arg == "--download-cut" && number > 0 && number < 100)
            options.records.downloads.cutPercent = static_cast<int>(number);
        else if (arg == "--download-refuse" && *value)
            options.records.downloads.refuse = value;
        else if (arg == "--download-pace" && number > 0 && number <= 1000000)
            options.records.downloads.paceKBps = static_cast<uint32_t>(number);
        else if (arg == "--bench-record-mb" && number > 0 && number <= 1024)
            options.records.downloads.benchBytes = static_cast<uint32_t>(number) << 20;
        else if (arg == "--display-flags" && CFakePlatform::ParseDisplayFlags(value, options.displayFlags))
            continue;
        else if (arg == "--voice-codec" && VoiceCodec(value, options.voiceCodec))
            continue;
        else if (arg == "--city" && CFakeRoutes::FindCity(value))
            options.city = value;
        else if (arg == "--ptt-port" && number >= 0 && number <= 65535)
            pttPort = static_cast<uint16_t>(number);
        else if (arg == "--device-state" && *value)
            options.deviceState = value;
        else if (arg == "--attention" && number >= 0)
            options.attention = number != 0;
        else if (arg == "--device-fault" && *value) {
            // NUMBER|all:SWITCH[:VALUE], as the console's "device" command takes it.
            std::string fault = value;
            std::replace(fault.begin(), fault.end(), ':', ' ');
            options.deviceFaults.push_back(fault);
        } else if (arg != "--hostile" || !Hostile(value, options))
            return Usage();
    }
    if (!versionGiven && !ManifestVersion(options.serverVersion))
        fprintf(stderr, "fakeplatform: no upgrade.ini beside the program: server version 0 (see --server-version)\n");
    options.clips = ClipsIn(clipFolder);
    if (options.clips.empty())
        fprintf(stderr, "fakeplatform: no clips in %s: live channels are refused\n", clipFolder.c_str());

    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    g_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    static CFakePlatform platform;
    g_platform = &platform;
    platform.SetEcho([](const std::string& line) {
        SYSTEMTIME t;
        GetLocalTime(&t);
        printf("%02u:%02u:%02u %s\n", t.wHour, t.wMinute, t.wSecond, line.c_str());
        fflush(stdout);
    });
    if (!platform.Start(options)) {
        fprintf(stderr, "fakeplatform: %s\n", platform.Error().c_str());
        return 1;
    }
    // The PTT server of the push-to-talk control, on a port of its own; its account is the device id
    // printed and the platform's password.
    static CFakePttServer ptt;
    ptt.SetAccount("7001", platform.Password());
    ptt.SetEcho([](const std::string& line) { g_platform->WriteLog(line); });
    if (!ptt.Start(pttPort)) {
        fprintf(stderr, "fakeplatform: the PTT server's port %u cannot be had\n", pttPort);
        platform.Stop();
        return 1;
    }
    // The lines tools/run-client.sh reads.
    printf("port: %u\nuser: %s\npassword: %s\n", platform.Port(), platform.User().c_str(), platform.Password().c_str());
    printf("ptt port: %u\nptt id: %s\n", ptt.Port(), ptt.DeviceId().c_str());
    printf("address service port: %u\n", platform.AddrServicePort());
    fflush(stdout);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    CloseHandle(CreateThread(nullptr, 0, ReadConsoleCommands, nullptr, 0, nullptr));
    WaitForSingleObject(g_stop, seconds > 0 ? static_cast<DWORD>(seconds * 1000) : INFINITE);
    ptt.Stop();
    platform.Stop();
    printf("fakeplatform stopped\n");
    fflush(stdout);
    WSACleanup();
    // The console reader may still wait in ReadFile: end the process rather than return through it.
    ExitProcess(0);
}
