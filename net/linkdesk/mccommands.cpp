// The message-centre exports: each lays out its command's body and answer values and submits it.
#include <cstring>
#include <new>
#include "exportguard.h"
#include "imccmd.h"
#include "imsgcenter.h"
#include "ldglobals.h"
#include "linkdesk.h"
#include "md5digest.h"
#include "packhead.h"
#include "textconv.h"

namespace {
// Shortens the qualified names of the reply modes and value sources used throughout the exports.
typedef CIMCCmd C;

// The shield list is a 4-byte count followed by 4-byte types, so this is the largest count that
// still fits a body. A limit of 1004 bytes, for example, would allow (1004 - 4) / 4 = 250 types.
const uint32_t kMaxShieldTypes = (CIMCCmd::kMaxBody - 4) / 4;
// The bound is inclusive: LINKDESK_MCSendCfg takes 1048576 bytes and refuses 1048577.
const uint32_t kMaxCfgBytes = 1024 * 1024;

// The number of tries is fixed when the command is built: 1 for oneSend, otherwise the library's
// retry count at that moment, so a later LINKDESK_SetRecntCount does not change the number passed
// here. Exhausted memory gives null instead of an exception, and the exports turn that into 1.
CIMCCmd* NewCommand(uint32_t kind, uint8_t type, uint16_t command, bool oneSend)
{
    return new (std::nothrow) CIMCCmd(kind, type, command, oneSend ? 1u : static_cast<uint32_t>(GetRecntCount()));
}

// A null text is written as an empty one. The caller must keep offset plus width inside the body
// buffer.
void PutText(CIMCCmd* c, uint32_t offset, uint32_t width, const char* text)
{
    CopyTextA(reinterpret_cast<char*>(c->Body() + offset), width, text ? text : "");
}

// The id goes to two places: to the command itself through SetDevice, and as a 32-byte text field
// into the body that is sent.
void PutDevice(CIMCCmd* c, const char* devIdno, uint32_t offset = 0)
{
    c->SetDevice(devIdno);
    PutText(c, offset, 32, devIdno);
}

// Writes the 32 hex digits of the password's MD5 into a 256-byte field; a null or empty password
// leaves an empty text there. The letter case is part of what the receiver gets, so each command
// must keep its own choice.
void PutDigest(CIMCCmd* c, uint32_t offset, const char* password, bool upperCase)
{
    char digest[33];
    Md5HexDigest(password, digest, sizeof digest, upperCase);
    PutText(c, offset, 256, digest);
    // The stack copy is wiped; the digest then lives on only in the command's body.
    SecureZeroMemory(digest, sizeof digest);
}

// Takes null so that a builder's result can be passed straight in; a failed allocation then comes
// out as 1. The callback is set before the centre receives the command, so it is in place before
// an answer can arrive. Exports do not touch the command after this call. A null `out` is passed
// by those that offer no handle.
int Submit(CIMCCmd* c, void* user, LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out)
{
    if (!c)
        return 1;
    c->SetCallback(user, cb);
    return CIMsgCenter::GetInstance().Submit(c, out);
}

// Device id and up to four numbers, the layout of kinds 3 and 7.
CIMCCmd* DeviceNumbers(uint32_t kind, uint16_t command, const char* devIdno, uint32_t a, uint32_t b, uint32_t c,
                       uint32_t d, int values)
{
    CIMCCmd* cmd = NewCommand(kind, 2, command, false);
    if (!cmd)
        return nullptr;
    PutDevice(cmd, devIdno);
    const uint32_t n[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        // All four numbers are sent, but only the first `values` of them are handed back with the
        // answer, as values 1 and up. With values = 3, a, b and c become values 1 to 3, while d is
        // just written at body byte 32 + 4 * 3 = 44.
        WriteU32(cmd->Body() + 32 + 4 * i, n[i]);
        if (i < values)
            cmd->SetValue(1 + i, C::ValueNumber, n[i]);
    }
    // 32 bytes of id plus four 4-byte numbers.
    cmd->SetBodyLength(48);
    return cmd;
}

// Device id and a value: the 36-byte body of the reads.
CIMCCmd* DeviceValue(uint32_t kind, uint8_t type, uint16_t command, bool oneSend, const char* devIdno, uint32_t value)
{
    CIMCCmd* cmd = NewCommand(kind, type, command, oneSend);
    if (!cmd)
        return nullptr;
    PutDevice(cmd, devIdno);
    WriteU32(cmd->Body() + 32, value);
    // Right for a bare read. Exports that put a block behind the value, at byte 36, must raise the
    // length afterwards, or the block would lie outside the declared body.
    cmd->SetBodyLength(36);
    return cmd;
}

// Builds a body of nothing but the 32-byte id. Exports that append a block start it at byte 32 and
// set the length anew.
CIMCCmd* DeviceOnly(uint32_t kind, uint8_t type, uint16_t command, const char* devIdno)
{
    CIMCCmd* cmd = NewCommand(kind, type, command, false);
    if (!cmd)
        return nullptr;
    PutDevice(cmd, devIdno);
    cmd->SetBodyLength(32);
    return cmd;
}

// A fixed block copied as the body (or behind a device id and value).
bool PutBlock(CIMCCmd* c, uint32_t offset, const void* block, uint32_t size)
{
    // A null block is reported rather than copied, so that the export can drop the command through
    // Refuse. The block must really hold `size` bytes, since the hosts pass no length with it.
    if (!block)
        return false;
    memcpy(c->Body() + offset, block, size);
    return true;
}

// The plain and the Ex form differ only in the command number, 3 or 62; kind, layout and answer
// values are the same.
int SendSms(bool ex, const char* devIdno, uint32_t tag, const char* textA, const char* textB)
{
    CIMCCmd* c = NewCommand(1, 2, ex ? 62 : 3, false);
    if (!c)
        return 1;
    c->SetDevice(devIdno);
    WriteU32(c->Body(), 0);
    // The id sits at byte 4, behind the zero word, not at 0 as in the bodies made by PutDevice's
    // default. The first text follows at 4 + 32 = 36 and the second at 36 + 32 = 68.
    PutText(c, 4, 32, devIdno);
    PutText(c, 36, 32, textA);
    PutText(c, 68, 141, textB);
    c->SetBodyLength(216);
    c->SetValue(0, C::ValueBody, 4);
    // The tag is not written into the body. It stays with the command and comes back as value 1,
    // which lets a host match the answer to its own message.
    c->SetValue(1, C::ValueNumber, tag);
    c->SetValue(2, C::ValueBody, 36);
    c->SetValue(3, C::ValueBody, 68);
    return Submit(c, nullptr, nullptr, nullptr);
}

// As with SendSms, `ex` changes just the command number, here from 5 to 64. The body is the
// 32-byte id and a 256-byte text, 288 bytes together.
int SendText(bool ex, const char* devIdno, const char* text, void* user, LINKDESK_MCAnswerCB cb)
{
    CIMCCmd* c = NewCommand(2, 2, ex ? 64 : 5, false);
    if (!c)
        return 1;
    PutDevice(c, devIdno);
    PutText(c, 32, 256, text);
    c->SetBodyLength(288);
    c->SetValue(0, C::ValueBody, 0);
    c->SetValue(1, C::ValueBody, 32);
    return Submit(c, user, cb, nullptr);
}

// Disposes of a command that was built but has not been submitted, and supplies the 1 its export
// returns. It must not be used once Submit has been called.
int Refuse(CIMCCmd* c)
{
    delete c;
    return 1;
}
}

extern "C" int __stdcall LINKDESK_MCStartWork(void)
try {
    return CIMsgCenter::GetInstance().StartWork();
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCStopWork(void)
try {
    return CIMsgCenter::GetInstance().StopWork();
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCRegMsgCB(void* user, LINKDESK_MCAnswerCB callback)
try {
    return CIMsgCenter::GetInstance().RegMsgCB(user, callback);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCReleaseMsg(MCAnswer* answer)
try {
    return CIMsgCenter::GetInstance().ReleaseMsg(answer);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCReleaseHandle(LINKDESK_HANDLE command)
try {
    return CIMsgCenter::GetInstance().ReleaseHandle(command);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCSendSMS(const char* devIdno, uint32_t tag, const char* textA, const char* textB)
try {
    return SendSms(false, devIdno, tag, textA, textB);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCSendSMSEx(const char* devIdno, uint32_t tag, const char* textA, const char* textB)
try {
    return SendSms(true, devIdno, tag, textA, textB);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCSendText(const char* devIdno, const char* text, void* user, LINKDESK_MCAnswerCB cb)
try {
    return SendText(false, devIdno, text, user, cb);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCSendTextEx(const char* devIdno, const char* text, void* user,
                                               LINKDESK_MCAnswerCB cb)
try {
    return SendText(true, devIdno, text, user, cb);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCSendPtz(const char* devIdno, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                            void* user, LINKDESK_MCAnswerCB cb)
try {
    // The fourth number is sent but not handed back, hence the 3. A null command needs no test
    // here because Submit checks for it.
    return Submit(DeviceNumbers(3, 9, devIdno, a, b, c, d, 3), user, cb, nullptr);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCSendCtrl(const char* devIdno, uint32_t code, const char* text, const char* password)
try {
    CIMCCmd* c = NewCommand(4, 2, 7, false);
    if (!c)
        return 1;
    PutDevice(c, devIdno);
    WriteU32(c->Body() + 32, code);
    PutText(c, 36, 256, text);
    // The digest is in upper case here, while the other passwords in these exports are sent in
    // lower case. It starts at 36 + 256 = 292 and its field ends at 548, the body length.
    PutDigest(c, 292, password, true);
    c->SetBodyLength(548);
    c->SetValue(0, C::ValueBody, 0);
    c->SetValue(1, C::ValueNumber, code);
    c->SetValue(2, C::ValueBody, 36);
    c->SetValue(3, C::ValueBody, 292);
    return Submit(c, nullptr, nullptr, nullptr);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCReadDevStatus(const char* devIdno, void* user, LINKDESK_MCAnswerCB cb)
try {
    CIMCCmd* c = DeviceOnly(5, 2, 11, devIdno);
    if (!c)
        return 1;
    c->SetReplyBlock(C::AnswerCopyExact, 380);
    // The 380-byte status goes into value 1, whereas reads such as LINKDESK_MCGetParam put their
    // block into value 0; a callback has to look in the right slot.
    c->SetValue(1, C::ValueReply);
    return Submit(c, user, cb, nullptr);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCChangeUsrPwd(const char* oldPassword, const char* newPassword, void* user,
                                                 LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out)
try {
    // Built with oneSend, so the library's retry count does not apply to a password change.
    CIMCCmd* c = NewCommand(6, 1, 9, true);
    if (!c)
        return 1;
    // Only the two digests enter the body that is sent, the old one at 0 and the new one at 256.
    // The plain texts go solely into the extra buffer below.
    PutDigest(c, 0, oldPassword, false);
    PutDigest(c, 256, newPassword, false);
    c->SetBodyLength(512);
    // The answer hands both texts back to the host (kept in the command, never logged).
    char texts[512] = {};
    CopyTextA(texts, 256, oldPassword ? oldPassword : "");
    CopyTextA(texts + 256, 256, newPassword ? newPassword : "");
    // The outcome is held in a flag so that the plain texts on the stack are wiped on the failing
    // path too, before the command is dropped.
    bool kept = c->SetExtra(texts, sizeof texts);
    SecureZeroMemory(texts, sizeof texts);
    if (!kept)
        return Refuse(c);
    // The offsets match the layout of `texts`: old password at 0, new one at 256, each cut to its
    // 256-byte slot.
    c->SetValue(0, C::ValueExtra, 0);
    c->SetValue(1, C::ValueExtra, 256);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCSetGpsInterval(const char* devIdno, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
try {
    // All four numbers are both sent and handed back, as values 1 to 4, unlike in
    // LINKDESK_MCSendPtz.
    return Submit(DeviceNumbers(7, 15, devIdno, a, b, c, d, 4), nullptr, nullptr, nullptr);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCCheckCtrlUsr(const char* devIdno, const char* password)
try {
    CIMCCmd* c = NewCommand(8, 2, 17, false);
    if (!c)
        return 1;
    // The id is written as body text only; SetDevice is not called, as it would be through
    // PutDevice.
    PutText(c, 0, 32, devIdno);
    PutDigest(c, 32, password, false);
    c->SetBodyLength(288);
    c->SetValue(0, C::ValueBody, 0);
    c->SetValue(1, C::ValueBody, 32);
    return Submit(c, nullptr, nullptr, nullptr);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCReadMotionParam(const char* devIdno, uint32_t value, void* user,
                                                    LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = DeviceValue(9, 2, 19, false, devIdno, value);
    if (!c)
        return 1;
    // The reply has the same 44-byte size as the block LINKDESK_MCSetMotionParam sends. The
    // requested value comes back beside it, so a host with several reads open can tell them apart.
    c->SetReplyBlock(C::AnswerCopyExact, 44);
    c->SetValue(0, C::ValueNumber, value);
    c->SetValue(1, C::ValueReply);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCSetMotionParam(const char* devIdno, uint32_t value, const void* motion44,
                                                   void* user, LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = DeviceValue(10, 2, 21, false, devIdno, value);
    if (!c)
        return 1;
    if (!PutBlock(c, 36, motion44, 44))
        return Refuse(c);
    // Replaces the 36 set by DeviceValue: the block starts at 36 and ends at 36 + 44 = 80.
    c->SetBodyLength(80);
    c->SetValue(0, C::ValueNumber, value);
    c->SetValue(1, C::ValueBody, 36);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCReadNetFlowStatistics(const char* devIdno, void* user, LINKDESK_MCAnswerCB cb,
                                                          LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = DeviceOnly(11, 6, 38, devIdno);
    if (!c)
        return 1;
    // The 108 bytes read here are the size LINKDESK_MCSetNetFlowParam takes as its block.
    c->SetReplyBlock(C::AnswerCopyExact, 108);
    c->SetValue(0, C::ValueReply);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCSetNetFlowParam(const char* devIdno, const void* block108, void* user,
                                                    LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = DeviceOnly(12, 6, 40, devIdno);
    if (!c)
        return 1;
    if (!PutBlock(c, 32, block108, 108))
        return Refuse(c);
    // The block follows the 32-byte id directly, with no value between them, so the body is 32 +
    // 108 = 140 bytes.
    c->SetBodyLength(140);
    c->SetValue(0, C::ValueBody, 32);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCClearNetFlowStatistics(const char* devIdno, void* user, LINKDESK_MCAnswerCB cb,
                                                           LINKDESK_HANDLE* out)
try {
    return Submit(DeviceOnly(13, 6, 27, devIdno), user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCAdjustNetFlowStatistics(const char* devIdno, uint32_t value, void* user,
                                                            LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = DeviceValue(14, 2, 29, false, devIdno, value);
    if (!c)
        return 1;
    // The value is handed back with the answer as well as sent, so the callback sees which
    // adjustment was answered.
    c->SetValue(0, C::ValueNumber, value);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCSetUsrAlarmShield(const uint32_t* types, int count, void* user,
                                                      LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out)
try {
    // The whole list must fit one datagram.
    if (count < 0 || static_cast<uint32_t>(count) > kMaxShieldTypes || (count > 0 && !types))
        return 1;
    CIMCCmd* c = NewCommand(15, 6, 1, true);
    if (!c)
        return 1;
    // The count comes first and the types follow from byte 4, so three types make a body of 4 + 4
    // * 3 = 16 bytes. A count of 0 is allowed, even with a null list, and sends the 4-byte count
    // alone.
    WriteU32(c->Body(), static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i)
        WriteU32(c->Body() + 4 + 4 * i, types[i]);
    c->SetBodyLength(4 + 4 * static_cast<uint32_t>(count));
    c->SetValue(0, C::ValueBody, 4);
    c->SetValue(1, C::ValueNumber, static_cast<uint32_t>(count));
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCAddMapMarker(const void* marker672, void* user, LINKDESK_MCAnswerCB cb,
                                                 LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = NewCommand(16, 6, 19, false);
    if (!c)
        return 1;
    if (!PutBlock(c, 0, marker672, 672))
        return Refuse(c);
    c->SetBodyLength(672);
    c->SetReplyBlock(C::AnswerFirstWord, 0);
    c->SetValue(0, C::ValueBody, 0);
    // The callback gets the marker as it was sent in value 0 and the word taken from the answer in
    // value 1.
    c->SetValue(1, C::ValueAnswerWord);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCDelMapMarker(uint32_t markerId, void* user, LINKDESK_MCAnswerCB cb,
                                                 LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = NewCommand(17, 6, 23, false);
    if (!c)
        return 1;
    WriteU32(c->Body(), markerId);
    // A second, zero word follows the id; the body is 8 bytes, not 4.
    WriteU32(c->Body() + 4, 0);
    c->SetBodyLength(8);
    c->SetValue(0, C::ValueNumber, markerId);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCSendDispatchCommand(const char* devIdno, const void* block308, void* user,
                                                        LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = DeviceOnly(18, 2, 34, devIdno);
    if (!c)
        return 1;
    if (!PutBlock(c, 32, block308, 308))
        return Refuse(c);
    // The 308-byte block lies behind the id, so the body ends at 32 + 308 = 340.
    c->SetBodyLength(340);
    c->SetValue(0, C::ValueBody, 32);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCAddMapMarkerInfo(const void* block36, void* user, LINKDESK_MCAnswerCB cb,
                                                     LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = NewCommand(19, 6, 29, false);
    if (!c)
        return 1;
    if (!PutBlock(c, 0, block36, 36))
        return Refuse(c);
    c->SetBodyLength(36);
    c->SetReplyBlock(C::AnswerFirstWord, 0);
    c->SetValue(0, C::ValueBody, 0);
    // Same pattern as LINKDESK_MCAddMapMarker: the block sent is value 0 and the answer's word is
    // value 1.
    c->SetValue(1, C::ValueAnswerWord);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCSetUsrMapConfig(const void* block144, void* user, LINKDESK_MCAnswerCB cb,
                                                    LINKDESK_HANDLE* out)
try {
    // Sent with a single try, like the alarm shield list, whatever the retry count is.
    CIMCCmd* c = NewCommand(20, 6, 34, true);
    if (!c)
        return 1;
    if (!PutBlock(c, 0, block144, 144))
        return Refuse(c);
    c->SetBodyLength(144);
    c->SetValue(0, C::ValueBody, 0);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCSendCfg(const char* devIdno, const void* data, uint32_t length, uint32_t value,
                                            void* user, LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out)
try {
    // Checked before anything is allocated, because the command is about to reserve a buffer of
    // this length.
    if (length > kMaxCfgBytes)
        return 1;
    CIMCCmd* c = NewCommand(21, 2, 38, false);
    if (!c)
        return 1;
    c->SetDevice(devIdno);
    // The data itself is not read: the command keeps a zeroed buffer of its length.
    if (!c->SetExtra(nullptr, length))
        return Refuse(c);
    WriteU32(c->Body() + 32, value);
    c->SetBodyLength(40);
    c->SetValue(0, C::ValueExtra, 0);
    // The length is handed back beside the buffer, since the callback could not tell the buffer's
    // size from value 0 alone.
    c->SetValue(1, C::ValueNumber, length);
    c->SetValue(2, C::ValueNumber, value);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCGetCfg(const char* devIdno, uint32_t value, void* user, LINKDESK_MCAnswerCB cb,
                                           LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = NewCommand(22, 2, 40, false);
    if (!c)
        return 1;
    c->SetDevice(devIdno);
    WriteU32(c->Body() + 32, value);
    c->SetBodyLength(36);
    // The reply has no size fixed in advance, so the whole body is kept and its length is handed
    // out as value 1 next to it.
    c->SetReplyBlock(C::AnswerWholeBody, 0);
    c->SetValue(0, C::ValueReply);
    c->SetValue(1, C::ValueReplyLength);
    c->SetValue(2, C::ValueNumber, value);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCSetParam(const char* devIdno, uint32_t value, const void* block1028, void* user,
                                             LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = DeviceValue(23, 2, 44, true, devIdno, value);
    if (!c)
        return 1;
    if (!PutBlock(c, 36, block1028, 1028))
        return Refuse(c);
    // The block ends at 36 + 1028 = 1064; the declared body is four bytes longer than that.
    c->SetBodyLength(1068);
    c->SetValue(0, C::ValueBody, 36);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCGetParam(const char* devIdno, uint32_t value, void* user, LINKDESK_MCAnswerCB cb,
                                             LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = DeviceValue(24, 2, 42, true, devIdno, value);
    if (!c)
        return 1;
    // Expects 1028 bytes, the same size LINKDESK_MCSetParam sends.
    c->SetReplyBlock(C::AnswerCopyExact, 1028);
    c->SetValue(0, C::ValueReply);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCTransparentConfig(const char* devIdno, uint32_t value, const void* transparent1028,
                                                      void* user, LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = DeviceValue(25, 2, 46, true, devIdno, value);
    if (!c)
        return 1;
    if (!PutBlock(c, 36, transparent1028, 1028))
        return Refuse(c);
    c->SetBodyLength(1068);
    // The block travels both ways: 1028 bytes are sent and 1028 are expected back. Value 0 is the
    // reply, not the block the host passed in.
    c->SetReplyBlock(C::AnswerCopyExact, 1028);
    c->SetValue(0, C::ValueReply);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCFreePresetGet(const char* devIdno, uint32_t value, void* user,
                                                  LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = DeviceValue(26, 2, 48, false, devIdno, value);
    if (!c)
        return 1;
    c->SetReplyBlock(C::AnswerFirstWord, 0, 36);
    // The answer is reduced to one word, so the host gets no block here.
    c->SetValue(0, C::ValueAnswerWord);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCSetVideoColor(const char* devIdno, uint32_t value, const void* color20, void* user,
                                                  LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = DeviceValue(27, 2, 50, false, devIdno, value);
    if (!c)
        return 1;
    if (!PutBlock(c, 36, color20, 20))
        return Refuse(c);
    // 36 + 20 = 56. No answer values are set, so the colour block is not handed back to the
    // callback.
    c->SetBodyLength(56);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCGetVideoColor(const char* devIdno, uint32_t value, void* user,
                                                  LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = DeviceValue(28, 2, 52, false, devIdno, value);
    if (!c)
        return 1;
    c->SetReplyBlock(C::AnswerCopyExact, 20);
    c->SetValue(0, C::ValueReply);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCGetLastestSnapshot(const char* devIdno, uint32_t value, void* user,
                                                       LINKDESK_MCAnswerCB cb, LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = DeviceValue(28, 2, 54, false, devIdno, value);
    if (!c)
        return 1;
    // The reply block is 328 bytes; the request itself is the plain 36-byte body of id and value.
    c->SetReplyBlock(C::AnswerCopyExact, 328);
    c->SetValue(0, C::ValueReply);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)

extern "C" int __stdcall LINKDESK_MCSetDevFixGPS(const void* block44, void* user, LINKDESK_MCAnswerCB cb,
                                                 LINKDESK_HANDLE* out)
try {
    CIMCCmd* c = NewCommand(29, 2, 56, false);
    if (!c)
        return 1;
    // The body is the host's block alone: no device parameter exists and SetDevice is not called.
    if (!PutBlock(c, 0, block44, 44))
        return Refuse(c);
    c->SetBodyLength(44);
    c->SetValue(0, C::ValueBody, 0);
    return Submit(c, user, cb, out);
}
VX_EXPORT_CATCH(1)
