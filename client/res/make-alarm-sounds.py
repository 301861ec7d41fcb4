#!/usr/bin/env python3
# Makes the alarm sounds that ship in AlarmWav beside the program: short 8 kHz mono 16-bit PCM tones of
# our own (a rising siren, triple beeps, a two-tone chime, a fast alternating warble). The files are
# committed; this only runs again to change them (python3, standard library only).
import math
import os
import struct
import wave

RATE = 8000
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "AlarmWav")


def tone(freq_at, seconds, volume=0.6):
    """Samples of a tone whose frequency may change with time; phase stays continuous."""
    samples, phase = [], 0.0
    count = int(RATE * seconds)
    fade = int(RATE * 0.01)
    for n in range(count):
        phase += 2 * math.pi * freq_at(n / RATE) / RATE
        edge = min(1.0, n / fade, (count - 1 - n) / fade) if fade else 1.0
        samples.append(volume * edge * math.sin(phase))
    return samples


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(name, samples):
    with wave.open(os.path.join(HERE, name), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


os.makedirs(HERE, exist_ok=True)
write("siren.wav", tone(lambda t: 600 + 600 * t / 1.2, 1.2))
write("beep.wav", (tone(lambda t: 880, 0.15) + silence(0.1)) * 3)
write("chime.wav", tone(lambda t: 988, 0.3) + tone(lambda t: 784, 0.45))
write("warble.wav", sum((tone(lambda t: 1000, 0.08) + tone(lambda t: 1400, 0.08) for _ in range(6)), []))
