/*
 * Shares one decoder across the program and stores display callback values in atomics for the test
 * thread to poll.
 */
#include "player.h"

CDecoderBase* SharedDecoder()
{
    static CDecoderBase* decoder = FRAMECODEC_Initialize(nullptr);
    return decoder;
}

void __stdcall DisplayRecorder::OnDisplay(HDC dc, int width, int height, int frameNumber, uint32_t stampLow,
                                          uint32_t stampHigh, int frameType, void* user)
{
    auto* self = static_cast<DisplayRecorder*>(user);
    self->width = width;
    self->height = height;
    self->frameNumber = frameNumber;
    self->stampLow = stampLow;
    self->firstBarPixel = GetPixel(dc, 25, 40);
    // Counted last: a waiter that sees the new count also sees this call's values.
    ++self->calls;
}
