// BKPttX.ocx: the four exports of an in-process server, registration for the current user only,
// and the class object for our class id alone.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>
#include <string>
#include "exportnames.h"
#include "paths.h"

namespace {
const wchar_t kKey[] = L"Software\\Classes\\CLSID\\{F14C33DB-83D1-4D3D-826F-85082C76A012}";
// The same id as in kKey, in binary form; the two must be changed together.
const CLSID kClsid = {0xf14c33db, 0x83d1, 0x4d3d, {0x82, 0x6f, 0x85, 0x08, 0x2c, 0x76, 0xa0, 0x12}};

std::wstring ControlFile() { return std::wstring(GetProgramFolder()) + L"plugin\\BKTalkBack\\BKPttX.ocx"; }

std::wstring ReadValue(HKEY root, const std::wstring& key, const wchar_t* name)
{
    wchar_t text[MAX_PATH + 1] = {};
    // One character is held back from the size, so the zeroed buffer keeps a terminator whatever
    // is read.
    DWORD bytes = sizeof(text) - sizeof(wchar_t);
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &bytes) != ERROR_SUCCESS)
        return L"<none>";
    return text;
}
}  // namespace

TEST(BKPttXServer, RegistersForTheCurrentUserAndUnregisters)
{
    HMODULE module = LoadLibraryW(ControlFile().c_str());
    ASSERT_NE(nullptr, module);
    // The sets must be equal, so an extra export fails as well as a lost one.
    EXPECT_EQ(
        (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"}),
        ReadExportNames(module));
    using Fn = HRESULT(__stdcall*)();
    auto reg = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    auto unreg = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, "DllUnregisterServer")));
    auto canUnload = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    using GetFn = HRESULT(__stdcall*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    ASSERT_TRUE(reg && unreg && canUnload && get);

    // Clears what an earlier run may have left, so the values read below come from this
    // registration.
    ASSERT_EQ(S_OK, unreg());
    ASSERT_EQ(S_OK, reg());
    EXPECT_EQ(ControlFile(), ReadValue(HKEY_CURRENT_USER, std::wstring(kKey) + L"\\InprocServer32", nullptr));
    EXPECT_EQ(L"Apartment", ReadValue(HKEY_CURRENT_USER, std::wstring(kKey) + L"\\InprocServer32", L"ThreadingModel"));
    EXPECT_EQ(L"<none>", ReadValue(HKEY_LOCAL_MACHINE, std::wstring(kKey) + L"\\InprocServer32", nullptr))
        << "nothing for every user";

    // The baseline: with no object alive the module may be unloaded, so each S_FALSE below comes
    // from the object just made.
    EXPECT_EQ(S_OK, canUnload());
    IClassFactory* factory = nullptr;
    CLSID other = kClsid;
    // Flipping the lowest bit gives a class id that differs in one digit, 0xf14c33da, to show that
    // the whole id is compared.
    other.Data1 ^= 1;
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, get(other, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    ASSERT_EQ(S_OK, get(kClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    EXPECT_EQ(S_FALSE, canUnload()) << "held by the class object";
    IDispatch* control = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&control)));
    // The class object goes first, so that the control alone accounts for the next S_FALSE.
    factory->Release();
    EXPECT_EQ(S_FALSE, canUnload()) << "held by the control";
    control->Release();
    EXPECT_EQ(S_OK, canUnload());

    EXPECT_EQ(S_OK, unreg());
    EXPECT_EQ(L"<none>", ReadValue(HKEY_CURRENT_USER, std::wstring(kKey) + L"\\InprocServer32", nullptr));
    EXPECT_EQ(S_OK, unreg()) << "unregistering twice is fine";
    // The code of both objects lives in this module, so it may go only after their last Release.
    FreeLibrary(module);
}
