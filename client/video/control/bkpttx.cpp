/*
 * Drives the push-to-talk control through its dispatch ids. Each method call collects its
 * arguments in a CArgs, which Call hands to InvokeMethod as one array and which frees them when
 * the method returns; the two settings are plain property writes. The control file is registered
 * separately, before Create can find the class on a machine that lacks it.
 */
#include "video/control/bkpttx.h"
#include <vector>

const CLSID CBKPttX::kClsid = {0xf14c33db, 0x83d1, 0x4d3d, {0x82, 0x6f, 0x85, 0x08, 0x2c, 0x76, 0xa0, 0x12}};

// Owns the strings in its variants. Copying is deleted because two copies would free the same BSTR
// twice.
struct CBKPttX::CArgs {
    std::vector<VARIANT> values;
    CArgs() = default;
    CArgs(const CArgs&) = delete;
    CArgs& operator=(const CArgs&) = delete;
    ~CArgs()
    {
        for (VARIANT& value : values)
            ::VariantClear(&value);
    }
    CArgs& Text(LPCWSTR text)
    {
        VARIANT value;
        ::VariantInit(&value);
        value.vt = VT_BSTR;
        // A null text is sent as an empty string, so the argument keeps its place and type.
        value.bstrVal = ::SysAllocString(text ? text : L"");
        values.push_back(value);
        return *this;
    }
    CArgs& Number(long number)
    {
        VARIANT value;
        ::VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = number;
        values.push_back(value);
        return *this;
    }
};

bool CBKPttX::RegisterControlFile(LPCWSTR path)
{
    HMODULE module = path && *path ? ::LoadLibraryW(path) : nullptr;
    if (!module)
        return false;
    using RegisterFn = HRESULT(__stdcall*)();
    auto reg = reinterpret_cast<RegisterFn>(reinterpret_cast<void*>(::GetProcAddress(module, "DllRegisterServer")));
    auto unreg = reinterpret_cast<RegisterFn>(reinterpret_cast<void*>(::GetProcAddress(module, "DllUnregisterServer")));
    bool registered = false;
    // Both exports must be present, though only registration is called; a file lacking either is
    // turned down before any of its entry points is called from here.
    if (reg && unreg) {
        // The control needs COM on this thread; it stays initialised for the control's lifetime.
        ::CoInitialize(nullptr);
        registered = SUCCEEDED(reg());
    }
    ::FreeLibrary(module);
    return registered;
}

HRESULT CBKPttX::Create(CWnd* pParent, UINT id, const RECT& rect)
{
    return CreateControl(kClsid, WS_VISIBLE, rect, pParent, id);
}

void CBKPttX::Call(DISPID id, CArgs& args)
{
    // The vector's order is the call order, and a call without arguments passes null with count 0.
    InvokeMethod(id, args.values.empty() ? nullptr : args.values.data(), static_cast<UINT>(args.values.size()));
}

void CBKPttX::SetTalkTimeLimit(long seconds) { PutPropertyLong(11, seconds); }

void CBKPttX::SetLanguageFlag(long flag) { PutPropertyLong(12, flag); }

void CBKPttX::SetSerialPort(long port, long baudRate)
{
    CArgs args;
    args.Number(port).Number(baudRate);
    Call(13, args);
}

void CBKPttX::SetServerAccount(LPCWSTR server, long port, LPCWSTR deviceId, LPCWSTR password, LPCWSTR alias,
                               LPCWSTR groupId)
{
    CArgs args;
    args.Text(server).Number(port).Text(deviceId).Text(password).Text(alias).Text(groupId);
    Call(14, args);
    // The copy of the password in the argument is wiped before it is freed.
    BSTR secret = args.values[3].bstrVal;
    // Index 3 is the password (server 0, port 1, device id 2), so it must follow any change in the
    // argument order. The wipe has to come after the call, which still needs the text, and before
    // args goes out of scope.
    if (secret)
        ::SecureZeroMemory(secret, ::SysStringByteLen(secret));
}

void CBKPttX::OpenRadio()
{
    CArgs args;
    Call(15, args);
}

void CBKPttX::Login()
{
    CArgs args;
    Call(16, args);
}

void CBKPttX::JoinTempGroup(LPCWSTR name, LPCWSTR deviceId)
{
    CArgs args;
    args.Text(name).Text(deviceId);
    Call(18, args);
}

void CBKPttX::LeaveTempGroup(LPCWSTR deviceId)
{
    CArgs args;
    args.Text(deviceId);
    Call(19, args);
}
