/*
 * Declares the downloads as subclasses of CIDirDown that differ in their type and command numbers,
 * the request body they store and the OnAnswer that splits the answer. A host creates one, sets
 * its callbacks and options, then calls Start; records arrive on the download's thread. Each
 * destructor calls Stop itself, because that thread may still be inside the subclass's OnAnswer.
 */
#pragma once
#include "idirdown.h"

// The directory downloads, one small class each: what they ask and how their answer is cut into
// records. Every record handed on lies wholly inside the answer body; counts are the server's.

class CIAppInfoDown : public CIDirDown {
public:
    CIAppInfoDown();
    ~CIAppInfoDown() override { Stop(); }
protected:
    // Reports nothing when the answer is shorter than one application record; the end notice still
    // follows.
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};

class CIDevDownEx : public CIDirDown {
public:
    CIDevDownEx();
    ~CIDevDownEx() override { Stop(); }
    // Non-zero: the extended command 60 instead of 32.
    void SetCharEx(int flag) { SetCommand(flag ? 60 : 32); }
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};

class CIArmShieldDown : public CIDirDown {
public:
    CIArmShieldDown() : CIDirDown(6, 3) {}
    ~CIArmShieldDown() override { Stop(); }
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};

class CIMapTabDown : public CIDirDown {
public:
    CIMapTabDown() : CIDirDown(6, 21) {}
    ~CIMapTabDown() override { Stop(); }
    static const uint32_t kMarkerBytes = 672;
    // Public because CIMapLineAdd sizes its request by it too.
    static const uint32_t kLineBytes = 220672;
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};

class CIMapLineAdd : public CIDirDown {
public:
    // Copies kLineBytes from lineTable at once, so the caller may release the table after
    // construction.
    explicit CIMapLineAdd(const void* lineTable);
    ~CIMapLineAdd() override { Stop(); }
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};

class CIUserInfoDown : public CIDirDown {
public:
    CIUserInfoDown();
    ~CIUserInfoDown() override { Stop(); }
    // Replaces the whole request body, which the constructor sets up with 0. Call it before Start,
    // as the running thread reads that body.
    void SetVariant(uint32_t flag);
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};

// Turns off the success notice, so the data call is the only sign of a good run; a failure still
// gives its end notices.
class CIUserTransparent : public CIDirDown {
public:
    CIUserTransparent();
    ~CIUserTransparent() override { Stop(); }
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};

class CIUsrListDown : public CIDirDown {
public:
    explicit CIUsrListDown(uint32_t value);
    ~CIUsrListDown() override { Stop(); }
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};

class CIOilResistanceDown : public CIDirDown {
public:
    CIOilResistanceDown() : CIDirDown(6, 56) {}
    ~CIOilResistanceDown() override { Stop(); }
    static const uint32_t kRecordBytes = 1064;
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};

class CIOilResistanceSet : public CIDirDown {
public:
    // The records are copied, count times CIOilResistanceDown::kRecordBytes in one block; null
    // records or a negative count make an empty list.
    CIOilResistanceSet(const void* records, int count);
    ~CIOilResistanceSet() override { Stop(); }
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};

class CIDevIPDown : public CIDirDown {
public:
    CIDevIPDown() : CIDirDown(2, 58) {}
    ~CIDevIPDown() override { Stop(); }
    // The request names these devices (32-byte id texts).
    void SetDevices(const char* devIds, int count);
protected:
    void OnAnswer(const uint8_t* body, uint32_t length) override;
};
