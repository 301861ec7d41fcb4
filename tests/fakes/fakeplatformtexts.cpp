// The message centre's text requests: text messages (2/5 in the ANSI code page, 2/64 in UTF-8), SMS
// (2/3, 2/62), dispatch (2/34) and the text window's empty transparent-data request (2/46). Each is
// decoded into the log and answered 0, unless the console's "mc" answers it otherwise.
#include <windows.h>
#include <cstring>
#include <sstream>
#include "fakeplatform.h"
#include "fakewire.h"

using namespace FakeWire;

namespace {
const size_t kHead = 48;

std::string Field(const std::string& bytes, size_t offset, size_t width)
{
    if (bytes.size() <= offset)
        return std::string();
    std::string f = bytes.substr(offset, std::min(width, bytes.size() - offset));
    return f.substr(0, f.find('\0'));
}

// The log is UTF-8; a text in the targets' ANSI code page (GBK) is converted for it.
std::string FromCodePage(const std::string& text, UINT codePage)
{
    if (text.empty())
        return text;
    wchar_t wide[1100] = {};
    const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide, 1099);
    char out[3400] = {};
    WideCharToMultiByte(CP_UTF8, 0, wide, n, out, sizeof out - 1, nullptr, nullptr);
    return out;
}

// An SMS command carries the device login ("*user,password,..."): the password never reaches the log.
std::string MaskLogin(const std::string& text)
{
    if (text.empty() || text[0] != '*')
        return text;
    const size_t user = text.find(',');
    const size_t password = user == std::string::npos ? user : text.find(',', user + 1);
    if (password == std::string::npos)
        return text;
    return text.substr(0, user + 1) + "***" + text.substr(password);
}

std::string Tag(uint16_t command) { return "(2/" + std::to_string(command) + ")"; }
}  // namespace

void CFakePlatform::ServeTextRequests()
{
    for (uint16_t command : {kTextCommand, kTextUtf8Command, kSmsCommand, kSmsUtf8Command, kDispatchCommand})
        m_session.SetAnswerer(2, command, [this, command](const std::string& d) { return OnTextRequest(command, d); });
}

std::pair<uint8_t, std::string> CFakePlatform::OnTextRequest(uint16_t command, const std::string& d)
{
    std::ostringstream line;
    const size_t body = d.size() > kHead ? d.size() - kHead : 0;
    if (command == kTextCommand || command == kTextUtf8Command) {
        if (body != 288) {
            Write("text: " + std::to_string(body) + " bytes " + Tag(command));
            return {1, std::string()};
        }
        const std::string text = Field(d, kHead + 32, 256);
        line << "text " << Field(d, kHead, 32) << " '" << (command == kTextUtf8Command ? text : FromCodePage(text, 936))
             << "'";
    } else if (command == kSmsCommand || command == kSmsUtf8Command) {
        if (body != 216) {
            Write("sms: " + std::to_string(body) + " bytes " + Tag(command));
            return {1, std::string()};
        }
        line << "sms " << Field(d, kHead + 4, 32) << " phone " << Field(d, kHead + 36, 32) << " '"
             << MaskLogin(FromCodePage(Field(d, kHead + 68, 141), 936)) << "'";
    } else {
        if (body != 340) {
            Write("dispatch: " + std::to_string(body) + " bytes " + Tag(command));
            return {1, std::string()};
        }
        const size_t block = kHead + 32;
        line << "dispatch " << Field(d, kHead, 32) << " key " << Field(d, block, 40) << " kind "
             << GetU32(d, block + 40) << " at " << static_cast<int32_t>(GetU32(d, block + 44)) << ","
             << static_cast<int32_t>(GetU32(d, block + 48)) << " '" << FromCodePage(Field(d, block + 52, 256), 936)
             << "'";
    }
    // A vehicle set failing (SetCameraFailing) refuses them as it refuses camera requests.
    const std::string device = Field(d, kHead + (command == kSmsCommand || command == kSmsUtf8Command ? 4 : 0), 32);
    uint8_t result;
    {
        std::lock_guard<std::mutex> g(m_mutex);
        result = m_cameraFailing.count(device) ? 1 : 0;
    }
    line << ": answered " << static_cast<int>(result) << " " << Tag(command);
    Write(line.str());
    return {result, std::string()};
}

// The text window's transparent-data request is an empty block: the device answers with a short text
// of its state, as ANSI text in the reply block's data.
std::string CFakePlatform::TextDataReply(const std::string& idno)
{
    const std::string text = "state of " + idno + ": ok";
    std::string block;
    PutU32(block, static_cast<uint32_t>(text.size()));
    block += text;
    block.resize(1028, '\0');
    return block;
}
