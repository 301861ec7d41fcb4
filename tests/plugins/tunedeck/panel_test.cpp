// The panel library loaded by a test host, as the client loads it, with a device that answers inline:
// its blocks are written here by hand from the device's tables and it keeps a transcript of what the
// panel sent. Pages are read back through their controls.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "tempfolder.h"
#include "tunedeck.h"
#include "waitfor.h"

namespace {
// Tree labels of the pages.
const wchar_t kNormalPage[] = L"Normal Settings";
const wchar_t kNetworkPage[] = L"Network Settings";
const wchar_t k3gPage[] = L"Mobile Network";
const wchar_t kAudioPage[] = L"Audio Encoding";
const wchar_t kRecordPage[] = L"Record Schedule";
const wchar_t kPowerPage[] = L"\x7701\x7535\x6A21\x5F0F";

typedef std::vector<uint8_t> Bytes;

// --- The inline device -------------------------------------------------------------------------

struct Sent {
    int mode;
    uint32_t command;
    Bytes payload;
};

class CInlineDevice {
public:
    CInlineDevice() { Reset(); }

    void Reset()
    {
        m_blocks.clear();
        m_sent.clear();
        // Device information, 231 bytes: texts, then the counts; bytes no page reads hold 0xA5 + offset.
        Bytes info(231);
        for (size_t i = 0; i < info.size(); ++i)
            info[i] = static_cast<uint8_t>(0xA5 + i);
        Put(info, 0, "Coach 7");
        Put(info, 56, "SN0042AB77CD901");  // 15 characters and its zero
        Put(info, 72, "HW-3.1");
        Put(info, 104, "V2.4.18 build 7");
        const uint8_t counts[6] = {6, 1, 6, 1, 4, 2};
        memcpy(&info[145], counts, 6);
        Put(info, 151, "Licensed to 2030");
        info[227] = 2;
        info[228] = 1;
        info[229] = 1;
        info[230] = 2;
        m_blocks[0x2000] = info;
        m_blocks[0x0300] = {0xE1, 0x07, 3, 14, 9, 26, 53};  // 2017-03-14 09:26:53
        Bytes mobile(38, 0);
        mobile[0] = 1;
        mobile[1] = 1;
        Put(mobile, 2, "10.64.7.21");
        mobile[18] = 3;
        mobile[19] = 0x5A;
        Put(mobile, 20, "EM770W");
        mobile[37] = 2;
        m_blocks[0x5100] = mobile;
        m_blocks[0x6600] = {1, 1, 0, 1, 0};
        m_blocks[0x1500] = {1, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0, 0xAD};
        // Wired network: bytes the page does not use hold 0x30 + offset; the address mode is DHCP (0);
        // the gateway is no dotted address.
        Bytes net(220);
        for (size_t i = 0; i < net.size(); ++i)
            net[i] = static_cast<uint8_t>(0x30 + i);
        Put(net, 0, "00:1A:2B:3C:4D:5E");
        Put(net, 24, "10.1.2.3");
        Put(net, 40, "255.255.255.0");
        Put(net, 56, "999.1.1.1");
        net[88] = 0;
        Put(net, 182, "192.168.1.1");
        Put(net, 198, "8.8.4.4");
        net[218] = 0x90;  // 8080
        net[219] = 0x1F;
        m_blocks[0x0500] = net;
        // Mail: a server name that fills its field without a zero, a password, port 25.
        Bytes mail(456, 0);
        mail[0] = 1;
        memset(&mail[4], 'm', 64);
        mail[68] = 25;
        Put(mail, 72, "fleet");
        Put(mail, 136, "s3cret");
        Put(mail, 168, "bus@depot");
        Put(mail, 200, "Alarm");
        Put(mail, 264, "ops@depot");
        m_blocks[0x1300] = mail;
        // Time server: enabled, the name 80 characters long.
        Bytes ntp(84, 0);
        ntp[0] = 1;
        ntp[1] = 0x77;
        ntp[2] = 0x66;
        memset(&ntp[3], 'n', 80);
        m_blocks[0x0F00] = ntp;
        // Record schedule, 836 bytes: per channel its index, seven days of four 7-byte buckets and an
        // enable byte, one spare; then 12 spare bytes and four upload switches.
        Bytes record(836, 0);
        for (int c = 0; c < 4; ++c) {
            record[205 * c] = uint8_t(c);
            record[205 * c + 204] = uint8_t(0xC0 + c);
        }
        for (int day = 1; day <= 5; ++day) {  // channel 1, Monday to Friday, 08:00-18:00, preset 1
            const uint8_t bucket[7] = {8, 0, 0, 18, 0, 0, 1};
            memcpy(&record[1 + 29 * day], bucket, 7);
            record[1 + 29 * day + 28] = 1;
        }
        const uint8_t sunday[7] = {22, 0, 0, 23, 30, 0, 7};  // channel 2, Sunday, second bucket
        memcpy(&record[205 + 1 + 7], sunday, 7);
        record[205 + 1 + 28] = 1;
        for (int i = 0; i < 12; ++i)
            record[820 + i] = uint8_t(0xE0 + i);
        record[832] = 1;
        record[834] = 1;
        m_blocks[0x1D00] = record;
        // Serial ports, 210 bytes: the RS485 entries of channels 1 to 4, then the RS232 port. Channel 1 stores
        // stop bits 0; channel 2 a protocol the list lacks; channel 3 a wrong channel number, a name that
        // fills its field without a zero and a baud index past the list; the spare byte 41 of each entry
        // holds 0xF0 + entry.
        Bytes serial(210, 0);
        const struct {
            uint8_t channel;
            const char* protocol;
            uint8_t baud, dataBits, stopBits, parity, address;
        } ports[5] = {{0, "PELCO-D", 4, 3, 0, 0, 1},
                      {1, "Bosch-X", 6, 2, 2, 2, 17},
                      {7, nullptr, 12, 3, 1, 1, 255},
                      {3, "Sony EVI-D100/P", 10, 0, 1, 0, 30},
                      {0x99, "", 6, 3, 1, 0, 0x77}};
        for (int e = 0; e < 5; ++e) {
            uint8_t* at = &serial[42 * e];
            at[0] = ports[e].channel;
            if (ports[e].protocol)
                memcpy(at + 1, ports[e].protocol, strlen(ports[e].protocol) + 1);
            else
                memset(at + 1, 'Q', 32);
            at[33] = ports[e].baud;
            at[37] = ports[e].dataBits;
            at[38] = ports[e].stopBits;
            at[39] = ports[e].parity;
            at[40] = ports[e].address;
            at[41] = uint8_t(0xF0 + e);
        }
        m_blocks[0x0B00] = serial;
        // Data centres, seven of 104 bytes: centre 1 on TCP with a password followed by other bytes in its
        // field; centre 2 off on UDP; centre 3 with an address that is no dotted address; centre 5 with
        // a wrong number, the longest password and the highest user number. Spare bytes hold 0xC0 + centre.
        Bytes centres(728, 0);
        const struct {
            uint8_t number, enable, transport;
            uint16_t port;
            const char* address;
            const char* password;
            uint16_t user;
            uint8_t upload;
        } servers[7] = {{0, 1, 0, 6608, "10.0.0.20", "pa55word", 1001, 1},
                        {1, 0, 1, 6609, "10.0.0.21", "", 1002, 0},
                        {2, 1, 0, 7000, "centre.example", "x", 3, 0},
                        {3, 0, 0, 0, "", "", 0, 0},
                        {0x44, 1, 1, 9000, "192.168.10.5", nullptr, 65535, 1},
                        {5, 0, 0, 0, "", "", 0, 0},
                        {6, 0, 0, 0, "", "", 0, 0}};
        for (int c = 0; c < 7; ++c) {
            uint8_t* at = &centres[104 * c];
            memset(at, 0xC0 + c, 104);
            at[0] = servers[c].number;
            at[1] = servers[c].enable;
            at[2] = servers[c].transport;
            at[3] = uint8_t(servers[c].port);
            at[4] = uint8_t(servers[c].port >> 8);
            memcpy(at + 5, servers[c].address, strlen(servers[c].address) + 1);
            if (servers[c].password) {
                memcpy(at + 25, servers[c].password, strlen(servers[c].password) + 1);
            } else {
                memset(at + 25, 'p', 75);
                at[100] = 0;
            }
            at[101] = uint8_t(servers[c].user);
            at[102] = uint8_t(servers[c].user >> 8);
            at[103] = servers[c].upload;
        }
        m_blocks[0x3300] = centres;
    }
    Bytes& Block(uint32_t get) { return m_blocks[get]; }
    const std::vector<Sent>& Transcript() const { return m_sent; }
    std::vector<Sent> Sets() const
    {
        std::vector<Sent> sets;
        for (const Sent& s : m_sent) {
            if (s.mode == -1)
                sets.push_back(s);
        }
        return sets;
    }
    void ClearTranscript() { m_sent.clear(); }

    static int __stdcall Exchange(int mode, TransparentData* in, TransparentData* out, void* user)
    {
        return static_cast<CInlineDevice*>(user)->Answer(mode, in, out);
    }

private:
    static void Put(Bytes& block, size_t at, const char* text) { memcpy(&block[at], text, strlen(text) + 1); }

    int Answer(int mode, TransparentData* in, TransparentData* out)
    {
        const uint8_t* f = in->data;
        uint32_t n = in->nLength;
        if (n < 16 || n > 1024 || f[0] != 0xAB || f[1] != 0xBA || f[2] != 0x3A || f[3] != 0xA3)
            return 0;
        uint32_t command = (uint32_t(f[7]) << 24) | (uint32_t(f[8]) << 16) | (uint32_t(f[9]) << 8) | f[10];
        size_t length = size_t(f[12]) << 8 | f[13];
        if (length + 16 != n)
            return 0;
        m_sent.push_back({mode, command, Bytes(f + 14, f + 14 + length)});
        if (mode == -1) {
            // Writes merge into the block their read code names.
            static const std::map<uint32_t, uint32_t> kReadOf = {
                {0x2100, 0x2000}, {0x0400, 0x0300}, {0x5200, 0x5100}, {0x6500, 0x6600},
                {0x0600, 0x0500}, {0x1000, 0x0F00}, {0x1400, 0x1300}, {0x1E00, 0x1D00},
                {0x0C00, 0x0B00}};
            auto read = kReadOf.find(command);
            if (read != kReadOf.end())
                m_blocks[read->second] = Bytes(f + 14, f + 14 + length);
            // A data centre's entry lands on the record its first byte names.
            if (command == 0x3200 && length == 104 && f[14] < 7)
                memcpy(&m_blocks[0x3300][104 * f[14]], f + 14, 104);
            return 1;
        }
        auto block = m_blocks.find(command);
        if (block == m_blocks.end())
            return 0;
        const Bytes& payload = block->second;
        Bytes reply = {0xAB,
                       0xBA,
                       0x3A,
                       0xA3,
                       1,
                       0,
                       1,
                       f[7],
                       f[8],
                       f[9],
                       f[10],
                       1,
                       uint8_t(payload.size() >> 8),
                       uint8_t(payload.size())};
        reply.insert(reply.end(), payload.begin(), payload.end());
        unsigned sum = 0;
        for (uint8_t b : reply)
            sum += b;
        reply.push_back(uint8_t(sum >> 8));
        reply.push_back(uint8_t(sum));
        memcpy(out->data, reply.data(), reply.size());
        out->nLength = static_cast<uint32_t>(reply.size());
        return 1;
    }

    std::map<uint32_t, Bytes> m_blocks;
    std::vector<Sent> m_sent;
};

// --- The host ------------------------------------------------------------------------------------

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.rfind(L'\\') + 1);
}

std::string Narrow(const std::wstring& text)
{
    char buffer[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, sizeof(buffer), nullptr, nullptr);
    return buffer;
}

std::wstring TextOf(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

class TunedeckPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_module = LoadLibraryW(L"tunedeck_5.dll");
        ASSERT_NE(m_module, nullptr);
        m_display = Bind<HWND(__stdcall*)(HWND, const char*)>("MDVR_DisplayConfig");
        m_setLang = Bind<int(__stdcall*)(const char*)>("MDVR_SetLangPath");
        m_setConfig = Bind<int(__stdcall*)(ConfigExchangeCallback, ConfigFileCallback, void*)>(
            "MDVR_SetConfigFunction");
        m_preTranslate = Bind<int(__stdcall*)(MSG*)>("MDVR_DllPreTranslateMessage");
        ASSERT_TRUE(m_display && m_setLang && m_setConfig && m_preTranslate);

        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TunedeckTestHost";
        RegisterClassW(&wc);
        RECT frame = {0, 0, TUNEDECK_DISPLAY_WIDTH, TUNEDECK_DISPLAY_HEIGHT};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        m_host = CreateWindowW(L"TunedeckTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10,
                               frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, wc.hInstance,
                               nullptr);
        ASSERT_NE(m_host, nullptr);
        ShowWindow(m_host, SW_SHOW);
    }
    void TearDown() override
    {
        if (m_host)
            DestroyWindow(m_host);
        if (m_module)
            FreeLibrary(m_module);
    }
    template <typename Fn>
    Fn Bind(const char* name)
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
    }

    // Language file, callbacks, panel: the host's order.
    HWND Open(bool withDevice = true, const std::string& langPath = InstalledLanguage())
    {
        if (!langPath.empty())
            m_setLang(langPath.c_str());
        if (withDevice)
            m_setConfig(CInlineDevice::Exchange, nullptr, &m_device);
        m_panel = m_display(m_host, "");
        return m_panel;
    }
    static std::string InstalledLanguage() { return Narrow(ProgramFolder() + L"MDVRConfig\\5\\english"); }

    HWND Tree() const { return GetDlgItem(m_panel, 2000); }
    std::vector<HTREEITEM> PageItems() const
    {
        std::vector<HTREEITEM> items;
        HTREEITEM root = TreeView_GetRoot(Tree());
        for (HTREEITEM item = TreeView_GetChild(Tree(), root); item; item = TreeView_GetNextSibling(Tree(), item))
            items.push_back(item);
        return items;
    }
    std::wstring ItemText(HTREEITEM item) const
    {
        wchar_t text[256] = {};
        TVITEMW tv = {};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = text;
        tv.cchTextMax = 256;
        SendMessageW(Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        return text;
    }
    // Shows the page of this tree label, as a click on it would: pages come and go in the tree, so
    // none is found by its position.
    void SelectPage(const std::wstring& label)
    {
        for (HTREEITEM item : PageItems()) {
            if (ItemText(item) == label) {
                TreeView_SelectItem(Tree(), item);
                return;
            }
        }
        FAIL() << "no page labelled " << std::string(label.begin(), label.end());
    }
    // The page window that holds a control.
    HWND PageWith(int controlId) const
    {
        for (HWND child = GetWindow(m_panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (GetDlgItem(child, controlId))
                return child;
        }
        return nullptr;
    }
    HWND Control(int id) const
    {
        HWND page = PageWith(id);
        return page ? GetDlgItem(page, id) : nullptr;
    }
    void Click(HWND parent, int id)
    {
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(parent, id)));
    }
    void PressSet() { Click(m_panel, 2001); }
    void PressRefresh() { Click(m_panel, 1004); }
    std::wstring ListCell(int row, int column) const
    {
        wchar_t text[256] = {};
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = 256;
        SendMessageW(Control(1003), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    RECT ChildRect(HWND child) const
    {
        RECT r = {};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, m_panel, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HMODULE m_module = nullptr;
    HWND m_host = nullptr;
    HWND m_panel = nullptr;
    CInlineDevice m_device;
    HWND(__stdcall* m_display)(HWND, const char*) = nullptr;
    int(__stdcall* m_setLang)(const char*) = nullptr;
    int(__stdcall* m_setConfig)(ConfigExchangeCallback, ConfigFileCallback, void*) = nullptr;
    int(__stdcall* m_preTranslate)(MSG*) = nullptr;
};

void ExpectRect(const RECT& r, int x, int y, int w, int h, const char* what)
{
    EXPECT_EQ(r.left, x) << what;
    EXPECT_EQ(r.top, y) << what;
    EXPECT_EQ(r.right - r.left, w) << what;
    EXPECT_EQ(r.bottom - r.top, h) << what;
}

TEST_F(TunedeckPanel, OpensOnTheInformationPageWithTheTreeAndLayout)
{
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(GetParent(m_panel), m_host);
    EXPECT_TRUE(IsWindowVisible(m_panel));
    RECT client = {};
    GetClientRect(m_panel, &client);
    EXPECT_EQ(client.right, 800 - 2 * GetSystemMetrics(SM_CXBORDER));

    // The first exchange is the information read, before the panel came back.
    ASSERT_FALSE(m_device.Transcript().empty());
    EXPECT_EQ(m_device.Transcript()[0].command, 0x2000u);
    EXPECT_EQ(m_device.Transcript().size(), 1u);

    HTREEITEM root = TreeView_GetRoot(Tree());
    EXPECT_EQ(ItemText(root), L"\x63A7\x5236\x9762\x677F");
    EXPECT_EQ(TreeView_GetItemState(Tree(), root, TVIS_EXPANDED) & TVIS_EXPANDED, UINT(TVIS_EXPANDED));
    std::vector<std::wstring> labels;
    for (HTREEITEM item : PageItems())
        labels.push_back(ItemText(item));
    const std::vector<std::wstring> expected = {L"Device Information", L"Normal Settings", L"Network Settings",
                                                L"Mobile Network",     L"Audio Encoding",  L"Record Schedule",
                                                L"Serial Ports",       L"Data Centres",
                                                L"\x7701\x7535\x6A21\x5F0F"};
    EXPECT_EQ(labels, expected);

    // Laid out for the client area the panel got.
    MoveWindow(m_panel, 0, 0, 800, 570, TRUE);
    GetClientRect(m_panel, &client);
    const int cx = client.right, cy = client.bottom;
    ExpectRect(ChildRect(Tree()), 5, 10, 180, cy - 46, "tree");
    ExpectRect(ChildRect(PageWith(1003)), 180, 10, cx - 185, cy - 46, "page");
    ExpectRect(ChildRect(GetDlgItem(m_panel, 1004)), cx / 2 - 130, cy - 31, 100, 26, "refresh");
    ExpectRect(ChildRect(GetDlgItem(m_panel, 2001)), cx / 2 + 30, cy - 31, 100, 26, "set");
    EXPECT_EQ(TextOf(GetDlgItem(m_panel, 1004)), L"\x5237\x65B0");
    EXPECT_EQ(TextOf(GetDlgItem(m_panel, 2001)), L"\x8BBE\x7F6E");
}

TEST_F(TunedeckPanel, InformationRowsAsTheDeviceHoldsThem)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(SendMessageW(Control(1003), LVM_GETITEMCOUNT, 0, 0), 13);
    const wchar_t* rows[13][2] = {
        {L"Device Name", L"Coach 7"},
        {L"Serial Number", L"SN0042AB77CD901"},
        {L"Software Version", L"V2.4.18 build 7"},
        {L"Hardware Version", L"HW-3.1"},
        {L"Video Inputs", L"6"},
        {L"Video Outputs", L"1"},
        {L"Audio Inputs", L"6"},
        {L"Audio Outputs", L"1"},
        {L"Alarm Inputs", L"4"},
        {L"Alarm Outputs", L"2"},
        {L"SD Cards", L"1"},
        {L"Hard Disks", L"2"},
        {L"Authorization", L"Licensed to 2030"},
    };
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(ListCell(i, 0), rows[i][0]) << i;
        EXPECT_EQ(ListCell(i, 1), rows[i][1]) << i;
    }
    // Set on this page sends nothing; Refresh reads again.
    m_device.ClearTranscript();
    PressSet();
    EXPECT_TRUE(m_device.Transcript().empty());
    PressRefresh();
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    EXPECT_EQ(m_device.Transcript()[0].command, 0x2000u);
}

TEST_F(TunedeckPanel, DeviceTextsThatFillTheirFieldStayInIt)
{
    Bytes& info = m_device.Block(0x2000);
    memset(&info[0], 'N', 56);    // name without its zero, followed by the serial
    memset(&info[56], 'S', 16);   // serial without its zero, followed by the hardware version
    memset(&info[151], 'T', 76);  // status without its zero, followed by the language byte
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(ListCell(0, 1), std::wstring(56, L'N'));
    EXPECT_EQ(ListCell(1, 1), std::wstring(16, L'S'));
    EXPECT_EQ(ListCell(12, 1), std::wstring(76, L'T'));
    // Written back untouched by the normal page's Set.
    const Bytes original = m_device.Block(0x2000);
    SelectPage(kNormalPage);
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].payload, original);
}

TEST_F(TunedeckPanel, NoCallbackShowsZerosAndSendsNothing)
{
    ASSERT_NE(Open(false), nullptr);
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_EQ(ListCell(0, 0), L"Device Name");
    EXPECT_EQ(ListCell(0, 1), L"");
    for (int i = 4; i < 12; ++i)
        EXPECT_EQ(ListCell(i, 1), L"0") << i;
    SelectPage(kNormalPage);
    EXPECT_EQ(TextOf(Control(1456)), L"");
    PressSet();
    EXPECT_TRUE(m_device.Transcript().empty());
}

TEST_F(TunedeckPanel, NormalSetWritesTheBlockBackWithOnlyTheEditsChanged)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes original = m_device.Block(0x2000);
    m_device.ClearTranscript();
    SelectPage(kNormalPage);
    ASSERT_EQ(m_device.Transcript().size(), 2u);
    EXPECT_EQ(m_device.Transcript()[0].command, 0x0300u);
    EXPECT_EQ(m_device.Transcript()[1].command, 0x2000u);
    EXPECT_EQ(TextOf(Control(1456)), L"Coach 7");
    EXPECT_EQ(SendMessageW(Control(1013), CB_GETCURSEL, 0, 0), 0);  // language 2: Chinese
    EXPECT_EQ(SendMessageW(Control(1015), CB_GETCURSEL, 0, 0), 1);  // NTSC
    SYSTEMTIME shown = {};
    SendMessageW(Control(1006), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown));
    EXPECT_EQ(shown.wYear, 2017);
    EXPECT_EQ(shown.wMonth, 3);
    EXPECT_EQ(shown.wDay, 14);

    SetWindowTextW(Control(1456), L"Depot bus 42");
    SendMessageW(Control(1013), CB_SETCURSEL, 1, 0);
    SendMessageW(Control(1015), CB_SETCURSEL, 0, 0);
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].command, 0x2100u);
    Bytes expected = original;
    memcpy(&expected[0], "Depot bus 42", 13);
    expected[227] = 1;
    expected[228] = 0;
    EXPECT_EQ(sets[0].payload, expected);
}

TEST_F(TunedeckPanel, NormalSetMapsTheLanguageTheDeviceReported)
{
    struct Case {
        uint8_t reported;
        int shown;
        uint8_t written;
    } cases[] = {{0, 0, 2}, {1, 1, 1}, {2, 0, 2}, {3, 0, 2}};
    for (const Case& c : cases) {
        m_device.Reset();
        m_device.Block(0x2000)[227] = c.reported;
        if (m_panel)
            DestroyWindow(m_panel);
        ASSERT_NE(Open(), nullptr);
        SelectPage(kNormalPage);
        EXPECT_EQ(SendMessageW(Control(1013), CB_GETCURSEL, 0, 0), c.shown) << int(c.reported);
        m_device.ClearTranscript();
        PressSet();
        ASSERT_EQ(m_device.Sets().size(), 1u);
        EXPECT_EQ(m_device.Sets()[0].payload[227], c.written) << int(c.reported);
    }
}

TEST_F(TunedeckPanel, PcSyncSendsTheComputersTimeWithinABracket)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kNormalPage);
    m_device.ClearTranscript();
    auto seconds = [](const SYSTEMTIME& t) {
        FILETIME f = {};
        SystemTimeToFileTime(&t, &f);
        return ((ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000000ULL;
    };
    SYSTEMTIME before = {}, after = {};
    GetLocalTime(&before);
    Click(PageWith(1009), 1009);
    GetLocalTime(&after);
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].command, 0x0400u);
    ASSERT_EQ(sets[0].payload.size(), 7u);
    SYSTEMTIME sent = {};
    sent.wYear = static_cast<WORD>(sets[0].payload[0] | sets[0].payload[1] << 8);
    sent.wMonth = sets[0].payload[2];
    sent.wDay = sets[0].payload[3];
    sent.wHour = sets[0].payload[4];
    sent.wMinute = sets[0].payload[5];
    sent.wSecond = sets[0].payload[6];
    EXPECT_GE(seconds(sent), seconds(before));
    EXPECT_LE(seconds(sent), seconds(after));
    // The page's own clock block is not the computer's.
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].command, 0x2100u);
}

TEST_F(TunedeckPanel, MobilePageSendsItsStateFieldsBack)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(k3gPage);
    EXPECT_EQ(TextOf(Control(1805)), L"Connected");
    EXPECT_EQ(TextOf(Control(1807)), L"10.64.7.21");
    EXPECT_EQ(TextOf(Control(1814)), L"EM770W");
    EXPECT_EQ(TextOf(Control(1809)), L"60%");
    HWND list = Control(2036);
    int selected = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
    EXPECT_EQ(SendMessageW(list, CB_GETITEMDATA, selected, 0), 2);
    m_device.ClearTranscript();
    const Bytes read = m_device.Block(0x5100);
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].command, 0x5200u);
    EXPECT_EQ(m_device.Sets()[0].payload, read);

    // The signal icon follows the level: levels 1 to 5 each their own, any other the crossed one.
    std::vector<HICON> icons;
    for (uint8_t level : {3, 5, 0, 9}) {
        m_device.Block(0x5100)[18] = level;
        PressRefresh();
        icons.push_back(reinterpret_cast<HICON>(SendMessageW(Control(2028), STM_GETICON, 0, 0)));
        EXPECT_NE(icons.back(), nullptr) << int(level);
    }
    EXPECT_EQ(TextOf(Control(1809)), L"180%");
    EXPECT_NE(icons[0], icons[1]);
    EXPECT_NE(icons[0], icons[2]);
    EXPECT_EQ(icons[2], icons[3]);
}

TEST_F(TunedeckPanel, MobileOperatorTheListLacksIsKeptUnlessPicked)
{
    m_device.Block(0x5100)[37] = 1;
    m_device.Block(0x5100)[1] = 0;
    m_device.Block(0x5100)[18] = 0;
    ASSERT_NE(Open(), nullptr);
    SelectPage(k3gPage);
    EXPECT_EQ(TextOf(Control(1805)), L"Disconnected");
    EXPECT_EQ(TextOf(Control(1809)), L"0%");
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].payload[37], 1);
    // Picking an entry writes its code.
    HWND list = Control(2036);
    int wcdma = -1;
    for (int i = 0; i < 2; ++i) {
        if (SendMessageW(list, CB_GETITEMDATA, i, 0) == 0)
            wcdma = i;
    }
    ASSERT_GE(wcdma, 0);
    SendMessageW(list, CB_SETCURSEL, wcdma, 0);
    SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(2036, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].payload[37], 0);
}

TEST_F(TunedeckPanel, PowerPageShowsAndWritesItsBlock)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kPowerPage);
    HWND page = PageWith(2012);
    EXPECT_EQ(IsDlgButtonChecked(page, 2012), UINT(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, 2013), UINT(BST_CHECKED));
    const int checks[4] = {2014, 2015, 2016, 1542};
    const uint8_t expectedChecks[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(IsDlgButtonChecked(page, checks[i]), UINT(expectedChecks[i])) << checks[i];

    struct Case {
        const char* name;
        int normal, low;
        int audioOn;
        Bytes written;
    } cases[] = {
        {"as read", BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, {1, 1, 0, 1, 0}},
        {"normal, audio on", BST_CHECKED, BST_UNCHECKED, BST_CHECKED, {0, 1, 0, 1, 1}},
        {"no radio: the mode read", BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED, {0, 1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        CheckDlgButton(page, 2012, c.normal);
        CheckDlgButton(page, 2013, c.low);
        CheckDlgButton(page, 1542, c.audioOn);
        m_device.ClearTranscript();
        PressSet();
        ASSERT_EQ(m_device.Sets().size(), 1u) << c.name;
        EXPECT_EQ(m_device.Sets()[0].command, 0x6500u) << c.name;
        EXPECT_EQ(m_device.Sets()[0].payload, c.written) << c.name;
    }
}

TEST_F(TunedeckPanel, AudioPageFollowsItsSwitchAndSendsNothing)
{
    struct Case {
        uint8_t on;
        uint8_t type;
        BOOL enabled;
        int typeSelection;
    } cases[] = {{1, 0, TRUE, 0}, {0, 0, FALSE, 0}, {1, 1, TRUE, -1}};
    for (const Case& c : cases) {
        m_device.Reset();
        m_device.Block(0x1500)[0] = c.on;
        m_device.Block(0x1500)[7] = c.type;
        if (m_panel)
            DestroyWindow(m_panel);
        ASSERT_NE(Open(), nullptr);
        SelectPage(kAudioPage);
        for (int id : {1391, 1019, 1396})
            EXPECT_EQ(IsWindowEnabled(Control(id)), c.enabled) << id;
        EXPECT_EQ(SendMessageW(Control(1019), CB_GETCURSEL, 0, 0), c.typeSelection);
        m_device.ClearTranscript();
        PressSet();
        EXPECT_TRUE(m_device.Transcript().empty());
    }
    // Each list has its one entry.
    const struct {
        int id;
        const wchar_t* entry;
    } lists[] = {{1391, L"8k"}, {1019, L"g726_40K"}, {1396, L"16"}};
    for (const auto& list : lists) {
        ASSERT_EQ(SendMessageW(Control(list.id), CB_GETCOUNT, 0, 0), 1) << list.id;
        wchar_t text[32] = {};
        SendMessageW(Control(list.id), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, list.entry);
    }
    // The switch enables the lists when clicked.
    HWND page = PageWith(2002);
    CheckDlgButton(page, 2002, BST_UNCHECKED);
    Click(page, 2002);
    EXPECT_FALSE(IsWindowEnabled(Control(1019)));
}

TEST_F(TunedeckPanel, OnlyTabReachesThePanelsKeyHandling)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kNormalPage);
    HWND edit = Control(1456);
    SetFocus(edit);
    MSG enter = {edit, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_EQ(m_preTranslate(&enter), 0);
    MSG letter = {edit, WM_CHAR, 'a', 0, 0, {0, 0}};
    EXPECT_EQ(m_preTranslate(&letter), 0);
    MSG tab = {edit, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_NE(m_preTranslate(&tab), 0);
    EXPECT_NE(GetFocus(), edit);
    // The host's own windows are not the panel's.
    MSG hostTab = {m_host, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_EQ(m_preTranslate(&hostTab), 0);
    MSG paint = {m_host, WM_TIMER, 1, 0, 0, {0, 0}};
    EXPECT_EQ(m_preTranslate(&paint), 0);
}

TEST_F(TunedeckPanel, LanguageFileEdgeCases)
{
    TempFolder folder;
    const std::string body = "137=" + std::string(40, 'T') +
                             "\r\n"  // cut to 31 bytes
                             "1457=Name on the coach\r\n"
                             "1456=\r\n"  // leaves the edit as it is
                             "1020=\r\n"
                             "2017=Mode group\r\n";  // the power page is not translated
    TempFolder::WriteFile(folder.File(L"english"), body);
    ASSERT_NE(Open(true, folder.PathA() + "english"), nullptr);
    std::vector<HTREEITEM> items = PageItems();
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(ItemText(items[0]), std::wstring(31, L'T'));
    EXPECT_EQ(ItemText(items[1]), L"");                          // no key 138
    EXPECT_EQ(ItemText(items[8]), L"\x7701\x7535\x6A21\x5F0F");  // fixed label
    TreeView_SelectItem(Tree(), items[1]);
    EXPECT_EQ(TextOf(Control(1457)), L"Name on the coach");
    EXPECT_EQ(TextOf(Control(1456)), L"Coach 7");
    EXPECT_EQ(TextOf(Control(1020)), L"Time");
    EXPECT_EQ(TextOf(GetDlgItem(PageWith(2012), 2017)), L"\x7701\x7535\x6A21\x5F0F");
}

TEST_F(TunedeckPanel, WithoutALanguagePathTheFileBesideTheProgramServes)
{
    const std::wstring beside = ProgramFolder() + L"Chinese.txt";
    TempFolder::WriteFile(beside, "137=Beside the program\r\n52838=Field\r\n");
    HWND panel = Open(true, "");
    DeleteFileW(beside.c_str());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(ItemText(PageItems()[0]), L"Beside the program");
    wchar_t heading[64] = {};
    HDITEMW column = {};
    column.mask = HDI_TEXT;
    column.pszText = heading;
    column.cchTextMax = 64;
    SendMessageW(ListView_GetHeader(Control(1003)), HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&column));
    EXPECT_STREQ(heading, L"Field");
}

TEST_F(TunedeckPanel, EachOpeningMakesANewPanelAndClosingTheHostEndsIt)
{
    for (int i = 0; i < 3; ++i) {
        HWND panel = Open();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(ListCell(0, 1), L"Coach 7");
        DestroyWindow(panel);
        EXPECT_FALSE(IsWindow(panel));
    }
    // A panel still open when the library goes is ended with it.
    HWND last = Open();
    ASSERT_NE(last, nullptr);
    FreeLibrary(m_module);
    m_module = nullptr;
    EXPECT_FALSE(IsWindow(last));
}

}  // namespace

namespace {

TEST_F(TunedeckPanel, APanelThatCannotBeMadeGivesZero)
{
    HWND gone = CreateWindowW(L"TunedeckTestHost", L"gone", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    m_setConfig(CInlineDevice::Exchange, nullptr, &m_device);
    EXPECT_EQ(m_display(gone, ""), nullptr);
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_NE(Open(), nullptr);
}

TEST_F(TunedeckPanel, AnEarlierPanelStillWorksBesideANewerOne)
{
    HWND first = Open();
    ASSERT_NE(first, nullptr);
    HWND otherHost = CreateWindowW(L"TunedeckTestHost", L"second", WS_OVERLAPPEDWINDOW, 0, 0, 820, 610, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    HWND second = m_display(otherHost, "");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    m_device.ClearTranscript();
    Click(first, 1004);
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    EXPECT_EQ(m_device.Transcript()[0].command, 0x2000u);
    DestroyWindow(otherHost);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_TRUE(IsWindow(first));
}

// Answers the panel's message boxes (caption "提示") of one thread with OK, keeping their texts.
class CPromptCloser {
public:
    explicit CPromptCloser(DWORD thread) : m_thread(thread), m_stop(false), m_worker([this] { Run(); }) {}
    ~CPromptCloser()
    {
        m_stop = true;
        m_worker.join();
    }
    std::vector<std::wstring> Texts()
    {
        std::vector<std::wstring> texts;
        std::lock_guard<std::mutex> hold(m_lock);
        std::swap(texts, m_texts);
        return texts;
    }

private:
    void Run()
    {
        while (!m_stop) {
            EnumThreadWindows(m_thread, Close, reinterpret_cast<LPARAM>(this));
            Sleep(10);
        }
    }
    // Read without messages: the test thread may be busy or waiting for this one.
    static std::wstring QuietText(HWND window)
    {
        wchar_t text[512] = {};
        InternalGetWindowText(window, text, 512);
        return text;
    }
    static BOOL CALLBACK Close(HWND window, LPARAM self)
    {
        if (IsWindowVisible(window) && QuietText(window) == L"\x63D0\x793A") {
            CPromptCloser* closer = static_cast<CPromptCloser*>(reinterpret_cast<void*>(self));
            {
                std::lock_guard<std::mutex> hold(closer->m_lock);
                closer->m_texts.push_back(QuietText(GetDlgItem(window, 0xFFFF)));
            }
            PostMessageW(window, WM_COMMAND, IDOK, 0);
            // Not seen again once closed: wait until it is gone.
            while (IsWindow(window) && IsWindowVisible(window))
                Sleep(5);
        }
        return TRUE;
    }
    DWORD m_thread;
    std::atomic<bool> m_stop;
    std::mutex m_lock;
    std::vector<std::wstring> m_texts;
    std::thread m_worker;
};

DWORD Address(HWND control)
{
    DWORD address = 0;
    SendMessageW(control, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    return address;
}

TEST_F(TunedeckPanel, NetworkPageShowsItsBlocksAndSendsThemBack)
{
    const Bytes net = m_device.Block(0x0500), mail = m_device.Block(0x1300), ntp = m_device.Block(0x0F00);
    ASSERT_NE(Open(), nullptr);
    m_device.ClearTranscript();
    SelectPage(kNetworkPage);
    ASSERT_EQ(m_device.Transcript().size(), 3u);
    EXPECT_EQ(m_device.Transcript()[0].command, 0x0500u);
    EXPECT_EQ(m_device.Transcript()[1].command, 0x1300u);
    EXPECT_EQ(m_device.Transcript()[2].command, 0x0F00u);

    EXPECT_EQ(Address(Control(1067)), DWORD(MAKEIPADDRESS(10, 1, 2, 3)));
    EXPECT_EQ(Address(Control(1068)), DWORD(MAKEIPADDRESS(255, 255, 255, 0)));
    EXPECT_TRUE(SendMessageW(Control(1069), IPM_ISBLANK, 0, 0));  // "999.1.1.1"
    EXPECT_EQ(Address(Control(1072)), DWORD(MAKEIPADDRESS(192, 168, 1, 1)));
    EXPECT_EQ(TextOf(Control(1501)), L"00:1A:2B:3C:4D:5E");
    EXPECT_EQ(TextOf(Control(1076)), L"8080");
    EXPECT_EQ(IsDlgButtonChecked(PageWith(1066), 1066), UINT(BST_CHECKED));
    EXPECT_EQ(TextOf(Control(1118)).size(), 80u);
    EXPECT_TRUE(IsWindowEnabled(Control(1118)));
    EXPECT_FALSE(IsWindowVisible(Control(1109)));

    // Untouched: everything goes back as read, but for the address mode.
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0].command, 0x0600u);
    EXPECT_EQ(sets[1].command, 0x1000u);
    EXPECT_EQ(sets[2].command, 0x1400u);
    Bytes wantNet = net;
    wantNet[88] = 1;
    EXPECT_EQ(sets[0].payload, wantNet);
    EXPECT_EQ(sets[1].payload, ntp);  // the 80 characters whole, byte 83 its zero
    EXPECT_EQ(sets[2].payload, mail);

    // A typed address replaces the field.
    SendMessageW(Control(1069), IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 1, 2, 254));
    SetWindowTextW(Control(1067), L"");
    SendMessageW(Control(1067), IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 1, 2, 9));
    m_device.ClearTranscript();
    PressSet();
    sets = m_device.Sets();
    ASSERT_FALSE(sets.empty());
    EXPECT_STREQ(reinterpret_cast<const char*>(&sets[0].payload[56]), "10.1.2.254");
    EXPECT_STREQ(reinterpret_cast<const char*>(&sets[0].payload[24]), "10.1.2.9");
}

TEST_F(TunedeckPanel, NetworkPageChecksItsTwoPortsApart)
{
    struct Case {
        const wchar_t* http;
        const wchar_t* mail;
        std::vector<uint32_t> sent;
        size_t messages;
    } cases[] = {
        {L"0", L"65535", {0x0600, 0x1000, 0x1400}, 0},
        {L"65536", L"25", {0x1400}, 1},
        {L"80", L"99999", {0x0600, 0x1000}, 1},
        {L"99999", L"65536", {}, 2},
    };
    ASSERT_NE(Open(), nullptr);
    SelectPage(kNetworkPage);
    CPromptCloser closer(GetCurrentThreadId());
    for (const Case& c : cases) {
        SetWindowTextW(Control(1076), c.http);
        SetWindowTextW(Control(1110), c.mail);
        m_device.ClearTranscript();
        PressSet();
        std::vector<uint32_t> sent;
        for (const Sent& s : m_device.Sets())
            sent.push_back(s.command);
        EXPECT_EQ(sent, c.sent) << c.http << " " << c.mail;
        std::vector<std::wstring> texts = closer.Texts();
        EXPECT_EQ(texts.size(), c.messages) << c.http << " " << c.mail;
        for (const std::wstring& text : texts)
            EXPECT_EQ(text, L"Please enter a port number from 1 to 65535");
        if (!sent.empty() && sent[0] == 0x0600) {
            const Bytes payload = m_device.Sets()[0].payload;
            EXPECT_EQ(payload[88], 1);
            EXPECT_EQ(payload[218] | payload[219] << 8, _wtoi(c.http));
        }
    }
}

}  // namespace

// --- The record schedule page ---

namespace {

// The week editor shown modally on the panel's thread, driven from a second thread through its
// messages: found, changed by act, confirmed with OK.
class CEditorDriver {
public:
    CEditorDriver(std::function<void(HWND)> act) : m_uiThread(GetCurrentThreadId())
    {
        m_thread = std::thread([this, act] {
            HWND editor = nullptr;
            m_found = WaitFor([&] { return (editor = Find()) != nullptr; });
            if (!m_found)
                return;
            act(editor);
            SendMessageW(editor, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(editor, IDOK)));
        });
    }
    // True when the editor was found and confirmed.
    bool Finish()
    {
        m_thread.join();
        return m_found;
    }
    static void SetTime(HWND editor, int id, int hour, int minute, int second)
    {
        SYSTEMTIME time = {};
        GetLocalTime(&time);
        time.wHour = WORD(hour);
        time.wMinute = WORD(minute);
        time.wSecond = WORD(second);
        time.wMilliseconds = 0;
        SendDlgItemMessageW(editor, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    }

private:
    HWND Find() const
    {
        HWND found = nullptr;
        EnumThreadWindows(
            m_uiThread,
            [](HWND window, LPARAM param) -> BOOL {
                if (IsWindowVisible(window) && GetDlgItem(window, 1194) && GetDlgItem(window, 1204)) {
                    *reinterpret_cast<HWND*>(param) = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    DWORD m_uiThread;
    bool m_found = false;
    std::thread m_thread;
};


// The client area of a bar as it paints itself, and the x of a time on it.
class CBarCapture {
public:
    explicit CBarCapture(HWND bar)
    {
        GetClientRect(bar, &m_client);
        HDC screen = GetDC(nullptr);
        m_dc = CreateCompatibleDC(screen);
        m_bitmap = CreateCompatibleBitmap(screen, m_client.right, m_client.bottom);
        ReleaseDC(nullptr, screen);
        m_old = SelectObject(m_dc, m_bitmap);
        SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_dc), PRF_CLIENT);
    }
    ~CBarCapture()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    int X(int hour) const { return int(double(m_client.right) * hour * 3600 / 86400); }
    // The segment colour in the bar's lowest filled row.
    bool FilledAt(int x) const { return GetPixel(m_dc, x, m_client.bottom - 2) == 0x578B2E; }

private:
    RECT m_client = {};
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

// Picks a channel in the record page's list as the user does.
void PickChannel(HWND page, int index)
{
    SendDlgItemMessageW(page, 1030, CB_SETCURSEL, index, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(1030, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 1030)));
}

TEST_F(TunedeckPanel, RecordPageListsFourChannelsAndSendsTheBlockWhole)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes original = m_device.Block(0x1D00);
    m_device.ClearTranscript();
    SelectPage(kRecordPage);
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    EXPECT_EQ(m_device.Transcript()[0].command, 0x1D00u);
    EXPECT_TRUE(m_device.Transcript()[0].payload.empty());
    HWND page = PageWith(1030);
    ASSERT_NE(page, nullptr);
    // Six inputs reported, four in the block.
    ASSERT_EQ(SendDlgItemMessageW(page, 1030, CB_GETCOUNT, 0, 0), 4);
    wchar_t item[32] = {};
    SendDlgItemMessageW(page, 1030, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"Channel 4");
    EXPECT_EQ(SendDlgItemMessageW(page, 1030, CB_GETCURSEL, 0, 0), 0);
    // Channel 1 records on weekdays.
    for (int day = 0; day < 7; ++day) {
        CBarCapture bar(GetDlgItem(page, 1405 + day));
        EXPECT_EQ(bar.FilledAt(bar.X(13)), day >= 1 && day <= 5) << day;
        EXPECT_FALSE(bar.FilledAt(bar.X(7))) << day;
    }
    const UINT uploads[4] = {BST_CHECKED, BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(IsDlgButtonChecked(page, 2016 + i), uploads[i]) << i;

    // Another channel: the bars are redrawn from the block, nothing is asked, the uploads stay.
    m_device.ClearTranscript();
    PickChannel(page, 1);
    EXPECT_TRUE(m_device.Transcript().empty());
    EXPECT_EQ(IsDlgButtonChecked(page, 2016), UINT(BST_CHECKED));

    CheckDlgButton(page, 2017, BST_CHECKED);
    CheckDlgButton(page, 2018, BST_UNCHECKED);
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].command, 0x1E00u);
    Bytes expected = original;
    expected[833] = 1;
    expected[834] = 0;
    EXPECT_EQ(m_device.Sets()[0].payload, expected);
}

TEST_F(TunedeckPanel, RecordDayEditorWritesTheChannelsDay)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes original = m_device.Block(0x1D00);
    SelectPage(kRecordPage);
    HWND page = PageWith(1030);
    PickChannel(page, 1);

    CEditorDriver driver([](HWND editor) {
        CEditorDriver::SetTime(editor, 1204, 8, 0, 0);
        CEditorDriver::SetTime(editor, 1205, 18, 0, 0);
        SendDlgItemMessageW(editor, 2030, CB_SETCURSEL, 2, 0);
    });
    Click(page, 2032);  // Tuesday
    ASSERT_TRUE(driver.Finish());
    CBarCapture tuesday(GetDlgItem(page, 1407));
    EXPECT_TRUE(tuesday.FilledAt(tuesday.X(8) + 1));
    EXPECT_TRUE(tuesday.FilledAt(tuesday.X(18) - 1));
    EXPECT_FALSE(tuesday.FilledAt(tuesday.X(8) - 1));
    EXPECT_FALSE(tuesday.FilledAt(tuesday.X(18) + 1));
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    Bytes expected = original;
    const uint8_t bucket[7] = {8, 0, 0, 18, 0, 0, 3};
    memcpy(&expected[264], bucket, 7);
    expected[292] = 1;
    expected[205] = 1;
    EXPECT_EQ(m_device.Sets()[0].payload, expected);
}

TEST_F(TunedeckPanel, RecordWholeWeekFillsEveryDayOfTheChannel)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes original = m_device.Block(0x1D00);
    SelectPage(kRecordPage);
    HWND page = PageWith(1030);
    CEditorDriver driver([](HWND editor) {
        SendMessageW(editor, WM_COMMAND, MAKEWPARAM(1194, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(editor, 1194)));
    });
    Click(page, 2029);
    ASSERT_TRUE(driver.Finish());
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    const Bytes sent = m_device.Sets()[0].payload;
    ASSERT_EQ(sent.size(), 836u);
    const Bytes full = {0, 0, 0, 23, 59, 59, 1};
    for (int day = 0; day < 7; ++day) {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Bytes(&sent[1 + 29 * day + 7 * k], &sent[1 + 29 * day + 7 * k + 7]), full) << day << k;
        EXPECT_EQ(sent[1 + 29 * day + 28], 1) << day;
    }
    // The other channels as read.
    EXPECT_EQ(Bytes(sent.begin() + 204, sent.end()), Bytes(original.begin() + 204, original.end()));
}

TEST_F(TunedeckPanel, RecordPageWithoutChannelsShowsAndSendsNothing)
{
    m_device.Block(0x2000)[145] = 0;
    ASSERT_NE(Open(), nullptr);
    SelectPage(kRecordPage);
    HWND page = PageWith(1030);
    EXPECT_EQ(SendDlgItemMessageW(page, 1030, CB_GETCOUNT, 0, 0), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(IsDlgButtonChecked(page, 2016 + i), UINT(BST_UNCHECKED)) << i;
    m_device.ClearTranscript();
    PressSet();
    EXPECT_TRUE(m_device.Transcript().empty());
}

}  // namespace

// --- The serial ports page ---

namespace {

const wchar_t kSerialPage[] = L"Serial Ports";

// Chooses an entry of a page's drop-down list as the user does.
void Pick(HWND page, int id, int index)
{
    SendDlgItemMessageW(page, id, CB_SETCURSEL, index, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

std::wstring Entry(HWND page, int id, int index)
{
    wchar_t text[128] = {};
    if (SendDlgItemMessageW(page, id, CB_GETLBTEXTLEN, index, 0) < 128)
        SendDlgItemMessageW(page, id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

LRESULT Selected(HWND page, int id) { return SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0); }

TEST_F(TunedeckPanel, SerialPageShowsTheChosenChannelAndTheRs232PortAndSendsTheBlockBack)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes original = m_device.Block(0x0B00);
    m_device.ClearTranscript();
    SelectPage(kSerialPage);
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    EXPECT_EQ(m_device.Transcript()[0].command, 0x0B00u);
    EXPECT_TRUE(m_device.Transcript()[0].payload.empty());
    HWND page = PageWith(1216);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(IsWindowVisible(page));
    // Six inputs, four entries.
    ASSERT_EQ(SendDlgItemMessageW(page, 1216, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(Entry(page, 1216, 0), L"Channel 1");
    EXPECT_EQ(Entry(page, 1216, 3), L"Channel 4");
    EXPECT_EQ(Selected(page, 1216), 0);
    EXPECT_EQ(SendDlgItemMessageW(page, 1235, CB_GETCOUNT, 0, 0), 11);
    EXPECT_EQ(Entry(page, 1235, 10), L"115200");
    EXPECT_EQ(Entry(page, 1236, 0), L"5");

    // Channel 1.
    EXPECT_EQ(SendDlgItemMessageW(page, 1234, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(Entry(page, 1234, Selected(page, 1234)), L"PELCO-D");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1238)), L"1");
    EXPECT_EQ(Entry(page, 1235, Selected(page, 1235)), L"2400");
    EXPECT_EQ(Entry(page, 1236, Selected(page, 1236)), L"8");
    EXPECT_EQ(Entry(page, 1262, Selected(page, 1262)), L"1");  // stored 0
    EXPECT_EQ(Entry(page, 1237, Selected(page, 1237)), L"None");
    // The RS232 port.
    EXPECT_EQ(Entry(page, 1464, Selected(page, 1464)), L"9600");
    EXPECT_EQ(Entry(page, 1465, Selected(page, 1465)), L"8");
    EXPECT_EQ(Entry(page, 1466, Selected(page, 1466)), L"1");
    EXPECT_EQ(Entry(page, 1467, Selected(page, 1467)), L"None");

    // Untouched: the block goes back as read, but for the stop bits the list shows.
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].command, 0x0C00u);
    Bytes expected = original;
    expected[38] = 1;
    EXPECT_EQ(sets[0].payload, expected);
}

TEST_F(TunedeckPanel, SerialPageInsertsAProtocolTheListLacksAndDropsAChannelsUnsetChanges)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes original = m_device.Block(0x0B00);
    SelectPage(kSerialPage);
    HWND page = PageWith(1216);
    ASSERT_NE(page, nullptr);

    Pick(page, 1216, 1);
    ASSERT_EQ(SendDlgItemMessageW(page, 1234, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(Entry(page, 1234, 2), L"Bosch-X");
    EXPECT_EQ(Entry(page, 1234, 3), L"Sony EVI-D100/P");
    EXPECT_EQ(Selected(page, 1234), 2);
    EXPECT_EQ(Entry(page, 1262, Selected(page, 1262)), L"2");
    EXPECT_EQ(Entry(page, 1237, Selected(page, 1237)), L"Even");

    // A name that fills its field is read within it; a baud index past the list selects nothing.
    Pick(page, 1216, 2);
    ASSERT_EQ(SendDlgItemMessageW(page, 1234, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(Entry(page, 1234, Selected(page, 1234)), std::wstring(32, L'Q'));
    EXPECT_EQ(Selected(page, 1234), 3);
    EXPECT_EQ(Selected(page, 1235), CB_ERR);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1238)), L"255");
    SetWindowTextW(GetDlgItem(page, 1238), L"9");
    SendDlgItemMessageW(page, 1237, CB_SETCURSEL, 0, 0);
    Pick(page, 1216, 3);
    Pick(page, 1216, 2);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1238)), L"255");
    EXPECT_EQ(Entry(page, 1237, Selected(page, 1237)), L"Odd");

    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    Bytes expected = original;
    expected[42 * 2] = 2;  // the entry's own number
    EXPECT_EQ(sets[0].payload, expected);
}

TEST_F(TunedeckPanel, SerialPageRefusesAnAddressAbove255AndKeepsTheRs232Choices)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kSerialPage);
    HWND page = PageWith(1216);
    ASSERT_NE(page, nullptr);
    CPromptCloser closer(GetCurrentThreadId());
    SendDlgItemMessageW(page, 1464, CB_SETCURSEL, 10, 0);
    SendDlgItemMessageW(page, 1466, CB_SETCURSEL, 1, 0);
    SetWindowTextW(GetDlgItem(page, 1238), L"256");
    m_device.ClearTranscript();
    PressSet();
    EXPECT_TRUE(m_device.Sets().empty());
    std::vector<std::wstring> texts = closer.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], L"\x8BF7\x8F93\x5165\x6B63\x786E\x7684\x5730\x5740\x4F4D,\x4ECB\x4E8E(0~255)\x4E4B\x95F4");

    // Corrected, the next Set sends the RS232 choices with the channel's.
    SetWindowTextW(GetDlgItem(page, 1238), L"200");
    SendDlgItemMessageW(page, 1234, CB_SETCURSEL, 0, 0);
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    const Bytes& sent = sets[0].payload;
    EXPECT_EQ(sent[168 + 33], 10);  // 115200
    EXPECT_EQ(sent[168 + 38], 2);
    EXPECT_EQ(sent[168], 0x99);  // the RS232 port's other bytes as read
    EXPECT_EQ(sent[168 + 40], 0x77);
    EXPECT_EQ(sent[40], 200);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[1]), 32), std::string("PELCO-P") + std::string(25, '\0'));
    EXPECT_TRUE(closer.Texts().empty());

    // Round trip: the device keeps what was set, and a new panel reads it back.
    DestroyWindow(m_panel);
    ASSERT_NE(Open(), nullptr);
    m_device.ClearTranscript();
    SelectPage(kSerialPage);
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    page = PageWith(1216);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1238)), L"200");
    EXPECT_EQ(Entry(page, 1234, Selected(page, 1234)), L"PELCO-P");
    EXPECT_EQ(Entry(page, 1464, Selected(page, 1464)), L"115200");
    EXPECT_EQ(Entry(page, 1466, Selected(page, 1466)), L"2");
}

TEST_F(TunedeckPanel, SerialPageListsAtMostFourChannels)
{
    const struct {
        uint8_t inputs;
        int listed;
    } cases[] = {{8, 4}, {2, 2}, {0, 0}};
    for (const auto& c : cases) {
        m_device.Reset();
        m_device.Block(0x2000)[145] = c.inputs;
        if (m_panel)
            DestroyWindow(m_panel);
        ASSERT_NE(Open(), nullptr);
        SelectPage(kSerialPage);
        HWND page = PageWith(1216);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(SendDlgItemMessageW(page, 1216, CB_GETCOUNT, 0, 0), c.listed) << int(c.inputs);
        // Without a channel the RS232 port is still written.
        SendDlgItemMessageW(page, 1464, CB_SETCURSEL, 3, 0);
        m_device.ClearTranscript();
        PressSet();
        ASSERT_EQ(m_device.Sets().size(), 1u) << int(c.inputs);
        EXPECT_EQ(m_device.Sets()[0].payload[168 + 33], 3) << int(c.inputs);
    }
}

}  // namespace

// --- The data-centre page ---

namespace {

const wchar_t kCentrePage[] = L"Data Centres";
const size_t kCentreBytes = 104;

Bytes CentreOf(const Bytes& block, int centre)
{
    return Bytes(block.begin() + kCentreBytes * centre, block.begin() + kCentreBytes * (centre + 1));
}

void ClickCheck(HWND page, int id)
{
    CheckDlgButton(page, id, IsDlgButtonChecked(page, id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

const int kCentreInputs[6] = {1658, 1094, 1100, 1080, 1639, 1671};

TEST_F(TunedeckPanel, DataCentrePageShowsTheChosenCentreAndSendsItAlone)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes original = m_device.Block(0x3300);
    m_device.ClearTranscript();
    SelectPage(kCentrePage);
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    EXPECT_EQ(m_device.Transcript()[0].command, 0x3300u);
    EXPECT_TRUE(m_device.Transcript()[0].payload.empty());
    HWND page = PageWith(1933);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(SendDlgItemMessageW(page, 1933, CB_GETCOUNT, 0, 0), 7);
    EXPECT_EQ(Entry(page, 1933, 0), L"\x6570\x636E\x4E2D\x5FC3 1");
    EXPECT_EQ(Entry(page, 1933, 6), L"\x6570\x636E\x4E2D\x5FC3 7");
    EXPECT_EQ(Selected(page, 1933), 0);

    // Centre 1; its password in a password-style edit.
    EXPECT_EQ(IsDlgButtonChecked(page, 1435), UINT(BST_CHECKED));
    EXPECT_EQ(Address(GetDlgItem(page, 1658)), DWORD(MAKEIPADDRESS(10, 0, 0, 20)));
    EXPECT_EQ(TextOf(GetDlgItem(page, 1094)), L"6608");
    EXPECT_EQ(Entry(page, 1639, Selected(page, 1639)), L"TCP");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1100)), L"1001");
    EXPECT_EQ(IsDlgButtonChecked(page, 1671), UINT(BST_CHECKED));
    HWND password = GetDlgItem(page, 1080);
    EXPECT_TRUE(GetWindowLongW(password, GWL_STYLE) & ES_PASSWORD);
    EXPECT_NE(SendMessageW(password, EM_GETPASSWORDCHAR, 0, 0), 0);
    EXPECT_EQ(TextOf(password), L"pa55word");
    for (int id : kCentreInputs)
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;

    // Untouched, the entry goes back as read, alone.
    m_device.ClearTranscript();
    PressSet();
    std::vector<Sent> sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].command, 0x3200u);
    EXPECT_EQ(sets[0].payload, CentreOf(original, 0));

    // Centre 5: its own number goes first; the longest password whole.
    Pick(page, 1933, 4);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1100)), L"65535");
    EXPECT_EQ(Entry(page, 1639, Selected(page, 1639)), L"UDP");
    EXPECT_EQ(TextOf(password).size(), 75u);
    m_device.ClearTranscript();
    PressSet();
    sets = m_device.Sets();
    ASSERT_EQ(sets.size(), 1u);
    Bytes expected = CentreOf(original, 4);
    expected[0] = 4;
    EXPECT_EQ(sets[0].payload, expected);
}

TEST_F(TunedeckPanel, DataCentreRefreshShowsTheChosenCentreAndAnAddressThatIsNoneStaysAsRead)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kCentrePage);
    HWND page = PageWith(1933);
    ASSERT_NE(page, nullptr);
    Pick(page, 1933, 2);
    EXPECT_TRUE(SendMessageW(GetDlgItem(page, 1658), IPM_ISBLANK, 0, 0));  // "centre.example"
    EXPECT_EQ(TextOf(GetDlgItem(page, 1094)), L"7000");

    // The device changes centre 3; Refresh reads all and shows centre 3 again.
    m_device.Block(0x3300)[104 * 2 + 3] = 0x59;  // 7001
    PressRefresh();
    EXPECT_EQ(Selected(page, 1933), 2);
    EXPECT_EQ(TextOf(GetDlgItem(page, 1094)), L"7001");
    const Bytes read = m_device.Block(0x3300);

    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    EXPECT_EQ(m_device.Sets()[0].payload, CentreOf(read, 2));

    // A typed address replaces it.
    SendMessageW(GetDlgItem(page, 1658), IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 9, 8, 7));
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    const Bytes sent = m_device.Sets()[0].payload;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[5])), "10.9.8.7");
    EXPECT_EQ(Bytes(sent.begin() + 25, sent.end()), Bytes(read.begin() + 104 * 2 + 25, read.begin() + 104 * 3));
}

TEST_F(TunedeckPanel, DataCentreUncheckedEnableDisablesTheInputsAndStillSendsThemAsShown)
{
    ASSERT_NE(Open(), nullptr);
    const Bytes original = m_device.Block(0x3300);
    SelectPage(kCentrePage);
    HWND page = PageWith(1933);
    ASSERT_NE(page, nullptr);
    ClickCheck(page, 1435);
    for (int id : kCentreInputs)
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    Bytes expected = CentreOf(original, 0);
    expected[1] = 0;
    EXPECT_EQ(m_device.Sets()[0].payload, expected);
    ClickCheck(page, 1435);
    for (int id : kCentreInputs)
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;

    // A centre shown disabled comes with its inputs disabled.
    Pick(page, 1933, 1);
    EXPECT_EQ(IsDlgButtonChecked(page, 1435), UINT(BST_UNCHECKED));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1094)));
}

TEST_F(TunedeckPanel, DataCentreChecksItsPortAndUserNumber)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kCentrePage);
    HWND page = PageWith(1933);
    ASSERT_NE(page, nullptr);
    CPromptCloser closer(GetCurrentThreadId());
    const struct {
        const wchar_t* port;
        const wchar_t* user;
        const wchar_t* message;
    } cases[] = {
        {L"99999", L"1", L"Please enter a port number from 1 to 65535"},
        {L"65536", L"1", L"Please enter a port number from 1 to 65535"},
        {L"80", L"70000", L"Please input a correct port number (1 ~ 65535)"},
        {L"65535", L"0", nullptr},
    };
    for (const auto& c : cases) {
        SetWindowTextW(GetDlgItem(page, 1094), c.port);
        SetWindowTextW(GetDlgItem(page, 1100), c.user);
        m_device.ClearTranscript();
        PressSet();
        std::vector<std::wstring> texts = closer.Texts();
        if (c.message) {
            EXPECT_TRUE(m_device.Sets().empty()) << c.port << " " << c.user;
            ASSERT_EQ(texts.size(), 1u) << c.port << " " << c.user;
            EXPECT_EQ(texts[0], c.message);
            continue;
        }
        EXPECT_TRUE(texts.empty());
        ASSERT_EQ(m_device.Sets().size(), 1u);
        const Bytes sent = m_device.Sets()[0].payload;
        EXPECT_EQ(sent[3] | sent[4] << 8, 65535);
        EXPECT_EQ(sent[101] | sent[102] << 8, 0);
    }

    // What was taken before a failed check stays: the upload switch, seen after switching centres.
    ClickCheck(page, 1671);
    SetWindowTextW(GetDlgItem(page, 1094), L"99999");
    PressSet();
    EXPECT_EQ(closer.Texts().size(), 1u);
    Pick(page, 1933, 1);
    Pick(page, 1933, 0);
    EXPECT_EQ(IsDlgButtonChecked(page, 1671), UINT(BST_UNCHECKED));
    EXPECT_EQ(TextOf(GetDlgItem(page, 1094)), L"65535");
}

TEST_F(TunedeckPanel, DataCentreRoundTripKeepsATypedPasswordAndNeverShowsIt)
{
    ASSERT_NE(Open(), nullptr);
    SelectPage(kCentrePage);
    HWND page = PageWith(1933);
    ASSERT_NE(page, nullptr);
    Pick(page, 1933, 1);
    ClickCheck(page, 1435);
    SetWindowTextW(GetDlgItem(page, 1080), L"n3w-secret");
    SendDlgItemMessageW(page, 1639, CB_SETCURSEL, 0, 0);
    SetWindowTextW(GetDlgItem(page, 1094), L"7100");
    m_device.ClearTranscript();
    PressSet();
    ASSERT_EQ(m_device.Sets().size(), 1u);
    const Bytes sent = m_device.Sets()[0].payload;
    ASSERT_EQ(sent.size(), 104u);
    EXPECT_EQ(sent[0], 1);
    EXPECT_EQ(sent[1], 1);
    EXPECT_EQ(sent[2], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[25])), "n3w-secret");

    DestroyWindow(m_panel);
    ASSERT_NE(Open(), nullptr);
    m_device.ClearTranscript();
    SelectPage(kCentrePage);
    ASSERT_EQ(m_device.Transcript().size(), 1u);
    page = PageWith(1933);
    Pick(page, 1933, 1);
    EXPECT_EQ(IsDlgButtonChecked(page, 1435), UINT(BST_CHECKED));
    EXPECT_EQ(TextOf(GetDlgItem(page, 1094)), L"7100");
    EXPECT_EQ(Entry(page, 1639, Selected(page, 1639)), L"TCP");
    EXPECT_EQ(TextOf(GetDlgItem(page, 1080)), L"n3w-secret");
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(page, 1080), GWL_STYLE) & ES_PASSWORD);
}

}  // namespace
