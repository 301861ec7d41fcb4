// Fixed texts are the platform's own, written here in UTF-8.
#include "reportrowtext.h"
#include <string.h>
#include <initializer_list>

namespace {
// Shown where a password or a session number stood: never its length.
const wchar_t kMasked[] = L"******";
const int kMask = 9;

struct CLogEntry {
    uint32_t nSubType;
    const wchar_t* pOperation;
    const wchar_t* pDetail;  // null: empty
    int params[4];           // 1 to 4: the record's parameter, kMask: the asterisks, 0: none
};

const CLogEntry kLoginTexts[] = {
    {1, L"客户端登录", L"地址:%s, 会话号:%s", {1, kMask}},
    {2, L"客户端退出", nullptr, {}},
    {3, L"客户端中断", nullptr, {}},
    {4, L"客户端中转", L"服务器IDNO:%s, 地址:%s", {1, 2}},
    {5, L"未知用户名和密码信息", L"地址:%s, 用户:%s, 密码:%s", {1, 2, kMask}},
    {6, L"分配服务器信息失败", L"地址:%s", {1}},
};

const CLogEntry kControlTexts[] = {
    {1, L"发送TTS指令", L"TTS:%s", {1}},
    {2, L"发送短信息到设备", L"电话:%s, 内容:%s", {1, 2}},
    {3, L"发送控制指令", L"控制类型:%s, 用户:%s, 密码:%s", {1, 2, kMask}},
    {4, L"云台控制", L"通道号:%s, 控制命令:%s, 速度:%s, 参数:%s", {1, 2, 3, 4}},
    {5, L"获取车辆状态", nullptr, {}},
    {6, L"设置GPS时间间隔", L"时间:%s", {1}},
    {7, L"获取移动侦测参数", L"通道号:%s", {1}},
    {8, L"设置移动侦测参数", L"通道号:%s", {1}},
    {9, L"获取网络流量信息", nullptr, {}},
    {10, L"配置网络流量参数", nullptr, {}},
    {11, L"清空网络流量统计", nullptr, {}},
    {12, L"校正网络流量统计", L"流量:%s", {1}},
    {13, L"下发调度指令", nullptr, {}},
    {14, L"配置视频参数", nullptr, {}},
    {15, L"获取视频参数", nullptr, {}},
    {16, L"配置音频参数", nullptr, {}},
    {17, L"获取音频参数", nullptr, {}},
    {18, L"配置音频输入参数", nullptr, {}},
    {19, L"获取音频输入参数", nullptr, {}},
    {20, L"配置云台参数", nullptr, {}},
    {21, L"获取云台参数", nullptr, {}},
    {22, L"获取参数", nullptr, {}},
    {23, L"配置参数", nullptr, {}},
    {24, L"配置参数", nullptr, {}},
    {25, L"获取空闲预置位", nullptr, {}},
    {26, L"获取视频颜色", nullptr, {}},
    {27, L"设置视频颜色", nullptr, {}},
};

const CLogEntry kMediaTexts[] = {
    {1, L"视频预览", L"通道号:%s", {1}},
    {2, L"音频监听", L"通道号:%s", {1}},
    {4, L"图片抓拍", L"通道号:%s", {1}},
    {5, L"录像搜索", L"通道号:%s, 时间:%s", {1, 2}},
    {6, L"录像下载", L"文件:%s", {1}},
    {7, L"获取设备参数", nullptr, {}},
    {8, L"上传设备参数文件", L"文件长度:%s", {1}},
    {9, L"上传设备参数", L"文件:%s, 文件长度:%s", {1, 2}},
    {10, L"上传设备升级文件", L"版本号:%s, 设备类型:%s, 文件长度:%s", {1, 2, 3}},
    {11, L"设备远程升级", L"版本号:%s, 文件:%s", {1, 2}},
    {12, L"远程回放", L"文件:%s", {1}},
    {13, L"广播", L"通道:%s", {1}},
};

CString ParamText(const UserLogRecord& row, int which)
{
    switch (which) {
    case 1:
        return WireText(row.szParam1, sizeof(row.szParam1));
    case 2:
        return WireText(row.szParam2, sizeof(row.szParam2));
    case 3:
        return WireText(row.szParam3, sizeof(row.szParam3));
    case 4:
        return WireText(row.szParam4, sizeof(row.szParam4));
    case kMask:
        return kMasked;
    default:
        return CString();
    }
}

template <size_t N>
void LookUp(const CLogEntry (&table)[N], const UserLogRecord& row, CString& operation, CString& detail)
{
    detail.Empty();
    for (const CLogEntry& entry : table) {
        if (entry.nSubType != row.nSubType)
            continue;
        operation = entry.pOperation;
        if (entry.pDetail)
            detail = FillTemplate(entry.pDetail, {ParamText(row, entry.params[0]), ParamText(row, entry.params[1]),
                                                  ParamText(row, entry.params[2]), ParamText(row, entry.params[3])});
        return;
    }
    operation = L"未知日志";
}
}  // namespace

CString WireText(const char* field, size_t size)
{
    if (!field || size == 0)
        return CString();
    const int length = static_cast<int>(strnlen(field, size));
    if (length == 0)
        return CString();
    const int wide = MultiByteToWideChar(CP_ACP, 0, field, length, nullptr, 0);
    if (wide <= 0)
        return CString();
    CString text;
    wchar_t* buffer = text.GetBufferSetLength(wide);
    MultiByteToWideChar(CP_ACP, 0, field, length, buffer, wide);
    text.ReleaseBuffer(wide);
    return text;
}

CString PackedTimeText(uint32_t packed)
{
    wchar_t text[40] = {};
    _snwprintf(text, 39, L"%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>((packed & 0x3F) + 2000),
               static_cast<int>((packed >> 6) & 0xF), static_cast<int>((packed >> 10) & 0x1F),
               static_cast<int>((packed >> 15) & 0x1F), static_cast<int>((packed >> 20) & 0x3F),
               static_cast<int>((packed >> 26) & 0x3F));
    return text;
}

CString RowSystemTimeText(const uint16_t* time)
{
    wchar_t text[48] = {};
    _snwprintf(text, 47, L"%04d-%02d-%02d %02d:%02d:%02d", time[0], time[1], time[3], time[4], time[5], time[6]);
    return text;
}

CString AlarmKindText(int type)
{
    switch (type) {
    case 17:
        return L"上线";
    case 67:
        return L"下线";
    case 19:
        return L"O_1报警";
    case 20:
        return L"O_2报警";
    case 21:
        return L"O_3报警";
    case 22:
        return L"O_4报警";
    default:
        return CString();
    }
}

void UserLogLoginText(const UserLogRecord& row, CString& operation, CString& detail)
{
    LookUp(kLoginTexts, row, operation, detail);
}

void UserLogControlText(const UserLogRecord& row, CString& operation, CString& detail)
{
    LookUp(kControlTexts, row, operation, detail);
}

void UserLogMediaText(const UserLogRecord& row, CString& operation, CString& detail)
{
    LookUp(kMediaTexts, row, operation, detail);
}

void UserLogText(const UserLogRecord& row, CString& operation, CString& detail)
{
    operation.Empty();
    detail.Empty();
    if (row.nFamily == 1)
        UserLogLoginText(row, operation, detail);
    else if (row.nFamily == 2)
        UserLogControlText(row, operation, detail);
    else if (row.nFamily == 3)
        UserLogMediaText(row, operation, detail);
}

uint32_t TransparentDataLength(const TransparentDataRecord& head)
{
    return head.nLength > REPORT_MAX_ROW_DATA ? REPORT_MAX_ROW_DATA : head.nLength;
}

CString HexBytesText(const uint8_t* data, uint32_t length)
{
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    CString text;
    if (!data || length == 0)
        return text;
    wchar_t* out = text.GetBufferSetLength(static_cast<int>(length) * 3);
    for (uint32_t i = 0; i < length; ++i) {
        out[i * 3] = kDigits[data[i] >> 4];
        out[i * 3 + 1] = kDigits[data[i] & 0xF];
        out[i * 3 + 2] = L' ';
    }
    text.ReleaseBuffer(static_cast<int>(length) * 3);
    return text;
}

CString VoltageText(const uint8_t* data, uint32_t length)
{
    return WireText(reinterpret_cast<const char*>(data), length);
}

int ReportPageCount(uint32_t total) { return static_cast<int>((static_cast<uint64_t>(total) + 20) / 21); }

CString FillTemplate(LPCWSTR pattern, std::initializer_list<CString> values)
{
    CString text;
    auto next = values.begin();
    for (const wchar_t* p = pattern; p && *p; ++p) {
        if (p[0] == L'%' && p[1] == L's') {
            if (next != values.end())
                text += *next++;
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}
