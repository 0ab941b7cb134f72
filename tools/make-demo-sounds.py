#!/usr/bin/env python3
"""Synthesises the sample game's sounds into samples/demo/sound/.

theme_a.wav is a two-bar intro and theme_b.wav the four-bar loop that follows it (the
engine plays an "_a" file and then loops its "_b" sibling); chime.wav is a short
effect. Everything is made here from sine partials with plain envelopes: 22050 Hz,
mono, 16-bit PCM. Run it again to remake the files; the output is always the same.
"""
import math
import pathlib
import struct

RATE = 22050
BEAT = 0.375  # seconds: 160 beats per minute
OUT = pathlib.Path(__file__).resolve().parent.parent / "samples" / "demo" / "sound"


def frequency(note):
    """MIDI note number to Hz."""
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def tone(samples, start, length, note, volume, partials=(1.0, 0.5, 0.25), decay=3.0):
    """Adds a plucked tone: quick attack, exponential decay, a short release to zero."""
    first = int(start * RATE)
    count = int(length * RATE)
    base = frequency(note)
    release = int(0.01 * RATE)
    for i in range(count):
        if first + i >= len(samples):
            break
        t = i / RATE
        envelope = min(1.0, t / 0.005) * math.exp(-decay * t)
        if i > count - release:
            envelope *= (count - i) / release
        value = sum(weight * math.sin(2 * math.pi * base * (k + 1) * t) for k, weight in enumerate(partials))
        samples[first + i] += volume * envelope * value


def render(events, beats):
    samples = [0.0] * int(beats * BEAT * RATE)
    for beat, length, note, volume in events:
        tone(samples, beat * BEAT, length * BEAT, note, volume)
    return samples


def write_wave(path, samples, gain):
    """Writes the samples scaled by one fixed gain, so that the intro and its loop match."""
    pcm = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * gain * 32767))))) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVE"
    fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    path.write_bytes(header + fmt + b"data" + struct.pack("<I", len(pcm)) + pcm)


def bass_and_chords(bars):
    """One bar per chord: a bass note on each beat and the chord's notes on beats 1 and 3."""
    events = []
    for bar, (root, third, fifth) in enumerate(bars):
        for beat in range(4):
            events.append((bar * 4 + beat, 1.0, root - 12, 0.35))
        for beat in (0, 2):
            for note in (root, third, fifth):
                events.append((bar * 4 + beat, 2.0, note, 0.12))
    return events


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    # C major, A minor, F major, G major.
    progression = [(60, 64, 67), (57, 60, 64), (53, 57, 60), (55, 59, 62)]
    melody = [72, 76, 79, 76, 74, 72, 71, 74, 69, 72, 76, 72, 71, 74, 79, 74]

    intro = bass_and_chords(progression[:2])
    write_wave(OUT / "theme_a.wav", render(intro, 8), 0.75)

    loop = bass_and_chords(progression)
    loop += [(i, 1.0, note, 0.22) for i, note in enumerate(melody)]
    write_wave(OUT / "theme_b.wav", render(loop, 16), 0.75)

    chime = [0.0] * int(0.6 * RATE)
    for delay, note in ((0.0, 84), (0.08, 88), (0.16, 91)):
        tone(chime, delay, 0.44, note, 0.3, partials=(1.0, 0.3), decay=8.0)
    write_wave(OUT / "chime.wav", chime, 1.0)


if __name__ == "__main__":
    main()
