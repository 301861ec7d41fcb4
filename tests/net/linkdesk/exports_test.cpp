/*
 * Loads linkdesk.dll at run time and checks it from outside, as a host that binds functions by
 * name would. kExpected drives both tests: the first compares it with the library's export table
 * in both directions, the second picks the Close functions out of it and calls them with null.
 * Functions are reached through GetProcAddress, so the signatures written in the tests must agree
 * with the library by hand. Each test loads and frees the library itself, and the second one also
 * goes through a full start, stop, unload and reload, in that order.
 */
#include <gtest/gtest.h>
#include <set>
#include "exportnames.h"
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {
// The names linkdesk.dll must export, exactly as hosts and plug-ins bind them (misspellings included).
const char* const kExpected[] = {
    "LINKDESK_UnInitialize",
    "LINKDESK_Initialize",
    "LINKDESK_LogoutDirSvr",
    "LINKDESK_SetRecntCount",
    "LINKDESK_RegLoginMsg",
    "LINKDESK_LoginDirSvr",
    "LINKDESK_GetDirSvr",
    "LINKDESK_GetSession",
    "LINKDESK_DEVDeviceChangeCB",
    "LINKDESK_CheckLogin",
    "LINKDESK_CheckOnline",
    "LINKDESK_FreePresetGet",
    "LINKDESK_MCStartWork",
    "LINKDESK_MCStopWork",
    "LINKDESK_MCRegMsgCB",
    "LINKDESK_MCReleaseMsg",
    "LINKDESK_MCReleaseHandle",
    "LINKDESK_MCSendSMS",
    "LINKDESK_MCSendSMSEx",
    "LINKDESK_MCSendText",
    "LINKDESK_MCSendTextEx",
    "LINKDESK_MCSendPtz",
    "LINKDESK_MCSendCtrl",
    "LINKDESK_MCReadDevStatus",
    "LINKDESK_MCChangeUsrPwd",
    "LINKDESK_MCSetGpsInterval",
    "LINKDESK_MCCheckCtrlUsr",
    "LINKDESK_MCReadMotionParam",
    "LINKDESK_MCSetMotionParam",
    "LINKDESK_MCReadNetFlowStatistics",
    "LINKDESK_MCSetNetFlowParam",
    "LINKDESK_MCClearNetFlowStatistics",
    "LINKDESK_MCAdjustNetFlowStatistics",
    "LINKDESK_MCSetUsrAlarmShield",
    "LINKDESK_MCAddMapMarker",
    "LINKDESK_MCDelMapMarker",
    "LINKDESK_MCSendDispatchCommand",
    "LINKDESK_MCAddMapMarkerInfo",
    "LINKDESK_MCSetUsrMapConfig",
    "LINKDESK_MCSendCfg",
    "LINKDESK_MCGetCfg",
    "LINKDESK_MCSetParam",
    "LINKDESK_MCGetParam",
    "LINKDESK_MCTransparentConfig",
    "LINKDESK_MCFreePresetGet",
    "LINKDESK_MCSetVideoColor",
    "LINKDESK_MCGetVideoColor",
    "LINKDESK_MCGetLastestSnapshot",
    "LINKDESK_MCSetDevFixGPS",
    "LINKDESK_DOWNOpenAppInfo",
    "LINKDESK_DOWNRegAppInfoCB",
    "LINKDESK_DOWNStartAppInfo",
    "LINKDESK_DOWNStopAppInfo",
    "LINKDESK_DOWNCloseAppInfo",
    "LINKDESK_DEVOpenDevDownEx",
    "LINKDESK_DEVSetCharEx",
    "LINKDESK_DEVRegDevDownCBEx",
    "LINKDESK_DEVStartDevDownEx",
    "LINKDESK_DEVStopDevDownEx",
    "LINKDESK_DEVCloseDevDownEx",
    "LINKDESK_DEVOpenArmShieldDown",
    "LINKDESK_DEVRegArmShieldDownCB",
    "LINKDESK_DEVStartArmShieldDown",
    "LINKDESK_DEVStopArmShieldDown",
    "LINKDESK_DEVCloseArmShieldDown",
    "LINKDESK_DEVOpenMapTabDown",
    "LINKDESK_DEVRegMapTabDownCB",
    "LINKDESK_DEVStartMapTabDown",
    "LINKDESK_DEVStopMapTabDown",
    "LINKDESK_DEVCloseMapTabDown",
    "LINKDESK_DEVOpenUserInfoDown",
    "LINKDESK_DEVRegUserInfoDownCB",
    "LINKDESK_DEVSetUserInfoConfigDown",
    "LINKDESK_DEVStartUserInfoDown",
    "LINKDESK_DEVStopUserInfoDown",
    "LINKDESK_DEVCloseUserInfoDown",
    "LINKDESK_DEVOpenGetDevIP",
    "LINKDESK_DEVSetGetDevIPCB",
    "LINKDESK_DEVStartGetDevIP",
    "LINKDESK_DEVStopGetDevIPt",
    "LINKDESK_DEVCloseGetDevIP",
    "LINKDESK_USROpenDownUsrList",
    "LINKDESK_USRSetDownUsrListCB",
    "LINKDESK_USRStartDownUsrList",
    "LINKDESK_USRStopDownUsrList",
    "LINKDESK_USRCloseDownUsrList",
    "LINKDESK_USROpenDevOliResistance",
    "LINKDESK_USRSetDevOliResistanceCB",
    "LINKDESK_USRStartDevOliResistance",
    "LINKDESK_USRStopDevOliResistance",
    "LINKDESK_USRCloseDevOliResistance",
    "LINKDESK_MCSetDevOliResistance",
    "LINKDESK_CMDAddMapLine",
    "LINKDESK_CMDReleaseHandle",
    "LINKDESK_OpenUserTransparent",
    "LINKDESK_RegUserTransparentCB",
    "LINKDESK_SetUserTransData",
    "LINKDESK_StartUserTransparent",
    "LINKDESK_StopUserTransparent",
    "LINKDESK_CloseUserTransparent",
    "LINKDESK_OpenAlarmQuery",
    "LINKDESK_SetAlarmQueryMsgCB",
    "LINKDESK_SetAlarmQueryDataCB",
    "LINKDESK_SetAlarmQueryCountCB",
    "LINKDESK_StartAlarmQuery",
    "LINKDESK_StopAlarmQuery",
    "LINKDESK_CloseAlarmQuery",
    "LINKDESK_OpenUsrLogQuery",
    "LINKDESK_OpenUsrLogQueryEx",
    "LINKDESK_SetUsrLogMsgCB",
    "LINKDESK_SetUsrLogDataCB",
    "LINKDESK_SetUsrLogCountCB",
    "LINKDESK_StartUsrLogQuery",
    "LINKDESK_StopUsrLogQuery",
    "LINKDESK_CloseUsrLogQuery",
    "LINKDESK_VTOpenVehiTrack",
    "LINKDESK_VTSetVTrackMsgCB",
    "LINKDESK_VTSetVTrackDataCB",
    "LINKDESK_VTSetVTrackCountCB",
    "LINKDESK_VTStartVehiTrack",
    "LINKDESK_VTStopVehiTrack",
    "LINKDESK_VTCloseVehiTrack",
    "LINKDESK_VTOpenVehiTrackInFence",
    "LINKDESK_VTSetVTrackInFenceMsgCB",
    "LINKDESK_VTSetVTrackInFenceDataCB",
    "LINKDESK_VTStartVehiTrackInFence",
    "LINKDESK_VTStopVehiTrackInFence",
    "LINKDESK_VTCloseVehiTrackInFence",
    "LINKDESK_TPOpenTransPortData",
    "LINKDESK_TPSetTransPortMsgCB",
    "LINKDESK_TPSetTransPortDataCB",
    "LINKDESK_TPSetTransPortDataCountCB",
    "LINKDESK_TPStartTransPort",
    "LINKDESK_TPStopTransPort",
    "LINKDESK_TPCloseTransPort",
    "LINKDESK_VSOpenVehiStatus",
    "LINKDESK_VSSetStatusCB",
    "LINKDESK_VSSetStatusDevice",
    "LINKDESK_VSStartVSChan",
    "LINKDESK_VSStopVSChan",
    "LINKDESK_VSCloseVehiStatus",
    "LINKDESK_VROpenVehiRun",
    "LINKDESK_VRSetRunningCB",
    "LINKDESK_VRAddDevice",
    "LINKDESK_VRDelDevice",
    "LINKDESK_VRStartVRChan",
    "LINKDESK_VRStopVRChan",
    "LINKDESK_VRCloseVehiRun",
    "LINKDESK_VAOpenVehiAlarm",
    "LINKDESK_VASetAlarmDevice",
    "LINKDESK_VASetAlarmInfoCB",
    "LINKDESK_VAStartVAChan",
    "LINKDESK_VAStopVAChan",
    "LINKDESK_VACloseVehiAlarm",
    "LINKDESK_GetDevUpgradeFileInfo",
    "LINKDESK_GetDevUpgradeFileInfoW",
    "LINKDESK_ULOpenDevUpgradeFile",
    "LINKDESK_ULOpenDevUpgradeFileW",
    "LINKDESK_ULOpenDevParamFile",
    "LINKDESK_ULOpenDevParamFileW",
    "LINKDESK_ULSetUploadMsgCB",
    "LINKDESK_ULStartUpload",
    "LINKDESK_ULStopUpload",
    "LINKDESK_ULGetDestFileName",
    "LINKDESK_ULCloseUpload",
    "LINKDESK_ULOpenSetDevCfg",
    "LINKDESK_ULSetSetDCfgMsgCB",
    "LINKDESK_ULStartSetDevCfg",
    "LINKDESK_ULStopSetDevCfg",
    "LINKDESK_ULCloseSetDevCfg",
    "LINKDESK_DUOpenDevUpgrade",
    "LINKDESK_DUSetDevUpMsgCB",
    "LINKDESK_DUStartDevUpgrade",
    "LINKDESK_DUStopDevUgprade",
    "LINKDESK_DUCloseDevUpgrade",
    "LINKDESK_DLOpenGetDevCfg",
    "LINKDESK_DLSetGetDCfgMsgCB",
    "LINKDESK_DLSetGetDCfgDataCB",
    "LINKDESK_DLStartGetDevCfg",
    "LINKDESK_DLStopGetDevCfg",
    "LINKDESK_DLCloseGetDevCfg",
    "LINKDESK_Md5Encrypt",
};

// Looks a function up by name and gives it the type the caller states; a name that is not exported
// yields a null pointer. The step through void* avoids a direct cast between unrelated function
// pointer types, which compilers warn about. Nothing checks Fn: on 32-bit x86 a __stdcall function
// removes its own arguments, so a wrong parameter list there would unbalance the stack.
template <typename Fn>
Fn Bind(HMODULE module, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
}

TEST(LinkdeskExports, ExportsExactlyTheListedNamesAndNoOthers)
{
    HMODULE module = LoadLibraryA("linkdesk.dll");
    ASSERT_NE(module, nullptr);
    // Reads the names from the loaded module, so a function the library exports but kExpected
    // lacks is found too. Lookups by name alone could not show that.
    const std::set<std::string> exported = ReadExportNames(module);
    std::vector<std::string> names(exported.begin(), exported.end());
    // Kept as a vector, not a set, so that a name listed twice is not silently merged. If one name
    // were doubled and another left out, the size would still be 182, but the comparison below
    // would fail.
    std::vector<std::string> expected(std::begin(kExpected), std::end(kExpected));
    // Checks the list itself, not the library: adding or removing an export means changing both
    // kExpected and this number.
    ASSERT_EQ(expected.size(), 182u);
    std::sort(names.begin(), names.end());
    // kExpected is grouped by family, while the names read from the library come out of a std::set
    // in alphabetical order. Both sides need the same order because vectors are compared element
    // by element.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // A name can stand in the export table and still not resolve, for example a forwarder whose
    // target is not found, so each one is looked up as well.
    for (const std::string& name : expected)
        EXPECT_NE(GetProcAddress(module, name.c_str()), nullptr) << name;
    FreeLibrary(module);
}

TEST(LinkdeskExports, LibraryCallsAndNullHandles)
{
    HMODULE module = LoadLibraryA("linkdesk.dll");
    ASSERT_NE(module, nullptr);
    auto init = Bind<int(__stdcall*)()>(module, "LINKDESK_Initialize");
    auto uninit = Bind<int(__stdcall*)()>(module, "LINKDESK_UnInitialize");
    auto recnt = Bind<int(__stdcall*)(int)>(module, "LINKDESK_SetRecntCount");
    // Checked before the first call, since calling through a null pointer would end the whole test
    // program instead of failing this test.
    ASSERT_TRUE(init && uninit && recnt);
    EXPECT_EQ(init(), 0);
    // The return value is the count just given, not a status: 0 gives 0, -3 gives -3 and 25 gives
    // 25, so neither a negative nor a large count is clamped in the answer.
    EXPECT_EQ(recnt(0), 0);
    EXPECT_EQ(recnt(-3), -3);
    EXPECT_EQ(recnt(25), 25);
    EXPECT_EQ(recnt(4), 4);
    // Every Close export refuses a null handle.
    for (const char* name : kExpected) {
        // Matches the word anywhere in the name and with this case, so both
        // LINKDESK_CloseAlarmQuery and LINKDESK_DOWNCloseAppInfo are taken. A Close export added
        // to kExpected is therefore tested without further code.
        if (!strstr(name, "Close"))
            continue;
        // All the Close functions are called through this one type. One that took more than a
        // handle would need its own call outside the loop.
        auto close = Bind<int(__stdcall*)(void*)>(module, name);
        ASSERT_NE(close, nullptr) << name;
        EXPECT_EQ(close(nullptr), 1) << name;
    }
    // Its name lacks "Close", so the loop passes it by, and its rule differs: a null handle gives
    // 0 here, not 1.
    auto release = Bind<int(__stdcall*)(void*)>(module, "LINKDESK_MCReleaseHandle");
    EXPECT_EQ(release(nullptr), 0);
    // Comes before FreeLibrary because an unload runs under the Windows loader lock, where waiting
    // for a thread to end can deadlock, and a thread still running in unmapped code would crash.
    EXPECT_EQ(uninit(), 0);
    // After UnInitialize the unload does no teardown; the library loads and starts again.
    EXPECT_TRUE(FreeLibrary(module));
    // The library may land at another address this time, so init and uninit from the first load
    // must not be used again; both are bound afresh before the second start and stop.
    module = LoadLibraryA("linkdesk.dll");
    ASSERT_NE(module, nullptr);
    init = Bind<int(__stdcall*)()>(module, "LINKDESK_Initialize");
    uninit = Bind<int(__stdcall*)()>(module, "LINKDESK_UnInitialize");
    EXPECT_EQ(init(), 0);
    EXPECT_EQ(uninit(), 0);
    FreeLibrary(module);
}
