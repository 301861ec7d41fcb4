// The intercom's settings through the program's store: [BKTALKBACK] of config.ini, the password only
// protected in the file.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "core/clientconfig.h"
#include "video/control/pttintercomsettings.h"
#include "pttsample.h"
#include "shell/shellvideosettings.h"
#include "tempfolder.h"

namespace {
std::wstring Raw(const std::wstring& file, LPCWSTR key)
{
    wchar_t text[4096] = {};
    GetPrivateProfileStringW(L"BKTALKBACK", key, L"<none>", text, 4096, file.c_str());
    return text;
}

// The keys kept as typed, with the setting each holds.
struct Key {
    const wchar_t* name;
    CString PttIntercomSettings::*member;
};
const Key kPlainKeys[] = {
    {L"IP", &PttIntercomSettings::strIp},
    {L"Port", &PttIntercomSettings::strPort},
    {L"BaudRate", &PttIntercomSettings::strBaudRate},
    {L"MSID", &PttIntercomSettings::strMsId},
    {L"MSName", &PttIntercomSettings::strMsName},
    {L"GroupID", &PttIntercomSettings::strGroupId},
};
}  // namespace

TEST(PttSettings, TheIntercomSettingsGoRoundConfigIniWithThePasswordProtected)
{
    TempFolder data, program;
    std::wstring folder = data.Path().substr(0, data.Path().size() - 1);
    GetAppSettings().Init(folder.c_str(), program.Path().c_str());
    GetAppSettings().SetDownloadPath(data.File(L"DOWNLOAD_FILE\\").c_str());
    GetAppSettings().SetCapturePath(data.File(L"CAPTURE_IMAGE\\").c_str());
    CShellVideoSettings services;

    // Nothing has been saved in this folder yet, so the load has to supply the defaults itself.
    PttIntercomSettings defaults;
    services.LoadPttSettings(defaults);
    EXPECT_EQ(CString(L"12030"), defaults.strPort);
    EXPECT_EQ(CString(L"115200"), defaults.strBaudRate);
    EXPECT_TRUE(defaults.strMsId.IsEmpty());
    EXPECT_TRUE(defaults.strPassword.IsEmpty());
    EXPECT_TRUE(defaults.strGroupId.IsEmpty());

    // The later passwords are the hard ones for an ini file: a trailing blank, the characters ; =
    // [ ], and text outside ASCII. Every pass saves over the values of the one before.
    for (const wchar_t* password : {L"s3cret", L"with blanks ", L"a;b=c[d]", L"\x4e2d\x6587\x53e3\x4ee4"}) {
        // Port 12031 and baud rate 9600 differ from the defaults 12030 and 115200, so a load that
        // fell back to defaults would fail the comparison below.
        PttIntercomSettings s = SamplePttSettings(L"12031", password);
        s.strIp = L"10.1.2.3";
        s.strBaudRate = L"9600";
        services.SavePttSettings(s);

        std::wstring ini = data.File(L"config.ini");
        for (const Key& key : kPlainKeys)
            EXPECT_EQ(std::wstring((s.*key.member).GetString()), Raw(ini, key.name)) << key.name;
        std::wstring stored = Raw(ini, L"MSPsw");
        EXPECT_EQ(std::wstring::npos, stored.find(password)) << "not plain in config.ini";
        EXPECT_GT(stored.size(), 20u);

        // A fresh object, so what is compared can only come from the load.
        PttIntercomSettings back;
        services.LoadPttSettings(back);
        for (const Key& key : kPlainKeys)
            EXPECT_EQ(s.*key.member, back.*key.member) << key.name;
        EXPECT_EQ(s.strPassword, back.strPassword);
    }
}
