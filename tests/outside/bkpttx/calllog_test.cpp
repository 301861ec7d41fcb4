// The control's call log: arguments as the host gave them, texts quoted, the password hidden.
#include <gtest/gtest.h>
#include <string>
#include "calllog.h"
#include "tempfolder.h"

namespace {
// The returned VARIANT owns the string, so whoever takes it has to hand it to VariantClear.
VARIANT Text(const wchar_t* text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

VARIANT Number(long n)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}
}  // namespace

TEST(PttCallLog, DescribesArgumentsAsTheHostGaveThem)
{
    struct Case {
        VARIANT value;
        std::string expected;
    } cases[] = {
        {Number(-12), "-12"},
        {Text(L"Cab 7"), "\"Cab 7\""},
        {Text(L""), "\"\""},
        {Text(L"say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\""},
        {Text(L"two\nlines"), "\"two lines\""},
        {Text(L"\x4e2d"), "\"\xe4\xb8\xad\""},
    };
    // The reference is not const because VariantClear resets the value it frees.
    for (Case& c : cases) {
        EXPECT_EQ(c.expected, CPttCallLog::Describe(c.value));
        VariantClear(&c.value);
    }
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ("empty", CPttCallLog::Describe(empty));
}

TEST(PttCallLog, WritesOneLinePerCallWithThePasswordHidden)
{
    CPttCallLog log(nullptr);
    // A log left by an earlier run would put its lines in front of the ones compared below.
    DeleteFileW(log.Path().c_str());
    VARIANT put = Number(120);
    log.Write(11, true, &put, 1, -1);
    VARIANT args[] = {Text(L"127.0.0.1"), Number(12030), Text(L"7001"), Text(L"hunter2"), Text(L"Cab 7"), Text(L"9")};
    // The last argument is the index of the value to hide: 3 turns the fourth into "***", and -1
    // in the other calls hides nothing.
    log.Write(14, false, args, 6, 3);
    // A call without arguments passes a null array with a count of 0 and still gets its empty
    // brackets.
    log.Write(16, false, nullptr, 0, -1);
    for (VARIANT& v : args)
        VariantClear(&v);
    std::string text = TempFolder::ReadFile(log.Path());
    DeleteFileW(log.Path().c_str());
    EXPECT_EQ("11 put 120\r\n14 (\"127.0.0.1\", 12030, \"7001\", \"***\", \"Cab 7\", \"9\")\r\n16 ()\r\n", text);
    EXPECT_EQ(std::string::npos, text.find("hunter2"));
}
