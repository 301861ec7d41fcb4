#pragma once
#include "cstring.h"

// The command texts a recorder takes by SMS: "*" user "," password "," reply "," command, where reply is
// "1," and the operator's phone when the recorder is to answer by SMS, else "0,110". The login rides in
// the text because the recorder checks it there; callers never log or show it and wipe their copies.
namespace SmsCommandText {
// The most a command text may take in the ANSI code page: the platform sends no more.
constexpr int kMaxBytes = 140;

CString Reboot(const CString& closeDelay, const CString& restartDelay);
CString SetCentre(const CString& address, const CString& port);
// choice 0 "ON", 1 "OFF", anything else (nothing chosen) nothing after the colon.
CString SetNetwork(int choice);
CString SetNumber(const CString& number);
// "VIDEO" or "3G".
CString GetState(const CString& kind);
// The whole text; an empty replyPhone asks for no reply.
CString Build(const CString& user, const CString& password, const CString& replyPhone, const CString& command);
// Whether the text fits in kMaxBytes in the ANSI code page, whole (a cut would reach the recorder).
bool Fits(const CString& text);
}  // namespace SmsCommandText

class CDevBase;
namespace SmsCommandText {
// Sends a command text to the vehicle's SIM number (9: a command); a text that does not fit is refused
// (non-zero) and nothing is sent. The copies of the text are wiped after sending.
int Send(CDevBase* device, const CString& text);
}  // namespace SmsCommandText
