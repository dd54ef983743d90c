#!/usr/bin/python3
"""Plots the filter's measured magnitude response for the README: an impulse run
through the real processor (velour-render, every colour stage and the envelope
off) at a few cutoff and resonance settings, its spectrum in dB.

    /usr/bin/python3 tools/plot_response.py [VELOUR_RENDER] [OUT]

Needs numpy, matplotlib (python3-numpy, python3-matplotlib) and sox. Writes
docs/velour-response.png by default.
"""

import os
import subprocess
import sys
import tempfile
import wave

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RATE = 48000
LENGTH = 1 << 16
AMPLITUDE = 0.5  # the envelope is off and so is every non-linear stage: the filter is linear

SETTINGS = [(200, 0.032), (1000, 0.032), (5000, 0.032), (200, 0.15), (1000, 0.15), (5000, 0.15)]


def response(render, folder, cutoff, resonance):
    source = os.path.join(folder, "impulse.wav")
    with wave.open(source, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(4)
        out.setframerate(RATE)
        samples = np.zeros(LENGTH, dtype="<i4")
        samples[0] = int(AMPLITUDE * 2147483647)
        out.writeframes(samples.tobytes())

    rendered = os.path.join(folder, "out.wav")
    subprocess.run([render, source, rendered, "--set", f"cutoff={cutoff}", "--set", f"resonance={resonance}",
                    "--set", "envelopeAmount=0", "--set", "bit12=0", "--set", "saturation=0", "--set", "noise=0"],
                   check=True)
    raw = subprocess.run(["sox", rendered, "-t", "f32", "-"], check=True, capture_output=True).stdout
    y = np.frombuffer(raw, dtype="<f4") / (int(AMPLITUDE * 2147483647) / 2147483648.0)
    spectrum = np.abs(np.fft.rfft(y))
    freqs = np.fft.rfftfreq(len(y), 1.0 / RATE)
    return freqs[1:], 20 * np.log10(np.maximum(spectrum[1:], 1e-12))


def main():
    render = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "tools", "velour-render")
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "docs", "velour-response.png")
    fig, ax = plt.subplots(figsize=(8, 4.2), dpi=110)
    with tempfile.TemporaryDirectory() as folder:
        for cutoff, resonance in SETTINGS:
            f, db = response(render, folder, cutoff, resonance)
            style = "-" if resonance < 0.1 else "--"
            ax.semilogx(f, db, style, linewidth=1.4,
                        label=f"{cutoff} Hz, resonance {resonance * 100:.1f}")
    ax.set_xlim(20, 20000)
    ax.set_ylim(-100, 24)
    ax.set_xlabel("Frequency (Hz)")
    ax.set_ylabel("Gain (dB)")
    ax.set_title("Velour: measured magnitude response (48 kHz)")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=8, ncol=2, loc="lower left")
    fig.tight_layout()
    os.makedirs(os.path.dirname(out), exist_ok=True)
    fig.savefig(out)
    print("wrote", out)


if __name__ == "__main__":
    main()
