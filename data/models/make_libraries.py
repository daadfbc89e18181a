#!/usr/bin/env python3
"""Writes the bundled model libraries of the install root (data/root/pr/).

Every model is derived here from figures that makers print in their data
sheets (forward voltages at two or three currents, breakdown ratings,
capacitances, recovery times, current gains, transition frequencies,
threshold voltages, on-resistances, gain-bandwidth products, slew rates,
output voltages) by the rules of each `*_model` function below; the op-amps,
comparators, references and regulators are small macro models of this
project built from ngspice primitives. The tables are the source: change a
figure here and run

    python3 data/models/make_libraries.py

which rewrites the libraries. The build compiles them into the part
catalogue; browser/catalog/tests/bundled_models_test.cpp runs every model
once in ngspice.
"""

import math
import os
import sys

VT = 0.025852  # thermal voltage at 27 C
W_DEFAULT = 100e-6  # ngspice's default MOSFET width: overlap capacitances are per metre


def num(value):
    """A SPICE number, short."""
    if value == 0:
        return "0"
    if 0.1 <= abs(value) < 1000:
        return "%.4g" % value
    for scale, suffix in ((1e-15, "f"), (1e-12, "p"), (1e-9, "n"), (1e-6, "u"), (1e-3, "m"), (1, ""), (1e3, "k"),
                          (1e6, "Meg"), (1e9, "G")):
        if abs(value) < scale * 1000:
            text = ("%.4g" % (value / scale))
            return text + suffix
    return "%.4g" % value


def card(name, kind, params):
    """A .MODEL statement broken into lines of at most 78 characters."""
    words = ["%s=%s" % (k, num(v) if isinstance(v, (int, float)) else v) for k, v in params]
    lines = []
    line = ".MODEL %s %s (" % (name, kind)
    for i, w in enumerate(words):
        piece = w + (")" if i == len(words) - 1 else "")
        if len(line) + len(piece) + 1 > 78 and not line.endswith("("):
            lines.append(line.rstrip())
            line = "+ "
        elif not line.endswith("(") and line != "+ ":
            line += " "
        line += piece
    lines.append(line)
    return lines


# ---------------------------------------------------------------- diodes

def fit_diode(points, n_range=(1.0, 3.0)):
    """IS, N, RS from two low-current points and one high-current point
    (current in A, voltage in V)."""
    (i1, v1), (i2, v2), (i3, v3) = points
    rs = 0.0
    n, is_ = 2.0, 1e-9
    for _ in range(60):
        a1, a2 = v1 - i1 * rs, v2 - i2 * rs
        n = (a2 - a1) / (VT * math.log(i2 / i1))
        n = min(max(n, n_range[0]), n_range[1])
        is_ = i1 / math.exp(a1 / (n * VT))
        rs = max(0.0, (v3 - n * VT * math.log(i3 / is_)) / i3)
    return is_, n, rs


def diode_model(name, points, bv, cj_pf, cj_vr, trr_ns, schottky=False, ibv=10e-6):
    is_, n, rs = fit_diode(points)
    vj, m = (0.4, 0.5) if schottky else (0.7, 0.4)
    cjo = cj_pf * 1e-12 * (1 + cj_vr / vj) ** m
    params = [("IS", is_), ("N", n), ("RS", rs), ("CJO", cjo), ("VJ", vj), ("M", m)]
    if trr_ns:
        params.append(("TT", trr_ns * 1e-9 / 1.44))
    params += [("BV", bv), ("IBV", ibv)]
    if schottky:
        params += [("EG", 0.69), ("XTI", 2)]
    return card(name, "D", params)


def zener_model(name, vz, izt_ma, zzt, watts):
    """Forward branch from the family's forward curve, breakdown at Vz with
    the test current Izt; the dynamic resistance at Izt near the sheet's Zzt
    (its maximum), the knee kept sharp enough to regulate at Izt / 10."""
    forward = ((0.01, 0.72), (0.1, 0.82), (0.2, 0.88)) if watts >= 1 else ((0.01, 0.72), (0.1, 0.85), (0.2, 0.95))
    is_, n, rs = fit_diode(forward)
    rs = min(rs, 0.5 * zzt)
    izt = izt_ma * 1e-3
    nbv = min(max((zzt - rs) * izt / VT, 1.0), 4.0)
    cjo = (1e-9 if watts >= 1 else 250e-12) * (5.1 / vz) ** 0.5
    return card(name, "D", [("IS", is_), ("N", n), ("RS", rs), ("CJO", cjo), ("VJ", 0.75), ("M", 0.33),
                            ("TT", 50e-9), ("BV", vz - izt * rs), ("IBV", izt), ("NBV", nbv)])


def led_model(name, vf, n, rs, eg, cj_pf):
    """Forward voltage vf at 20 mA (100 mA for the infrared emitters, whose
    sheets give it there) with the technology's ideality n."""
    i_f = 0.1 if eg < 1.6 else 0.02
    is_ = i_f / math.exp((vf - i_f * rs) / (n * VT))
    return card(name, "D", [("IS", is_), ("N", n), ("RS", rs), ("CJO", cj_pf * 1e-12), ("VJ", 1.5), ("M", 0.4),
                            ("EG", eg), ("XTI", 3), ("BV", 5), ("IBV", 10e-6)])


# name, points (A, V), BV, Cj pF at VR, VR, trr ns, description
SIGNAL_DIODES = [
    ("1N4448", ((1e-3, 0.62), (10e-3, 0.74), (0.1, 0.93)), 100, 4, 0, 4, "100 V 200 mA fast switching diode"),
    ("1N916", ((1e-3, 0.62), (10e-3, 0.73), (0.1, 0.95)), 100, 2, 0, 4, "100 V 200 mA low-capacitance switching diode"),
    ("1N4150", ((1e-3, 0.6), (10e-3, 0.72), (0.2, 0.95)), 50, 2.5, 0, 4, "50 V 300 mA switching diode"),
    ("BAS16", ((1e-3, 0.62), (10e-3, 0.75), (0.15, 1.0)), 85, 2, 0, 6, "75 V 215 mA SOT-23 switching diode"),
    ("BAV21", ((10e-3, 0.7), (0.1, 0.87), (0.2, 0.95)), 250, 5, 0, 50, "250 V 250 mA general purpose diode"),
    ("BAV99", ((1e-3, 0.6), (10e-3, 0.72), (0.15, 0.98)), 70, 1.5, 0, 6, "70 V 215 mA switching diode (one of two)"),
    ("1N4454", ((1e-3, 0.6), (10e-3, 0.72), (0.1, 0.92)), 75, 2, 0, 4, "75 V 200 mA fast switching diode"),
]

RECTIFIERS = [
    # name, points, BV, Cj pF, at VR, trr ns, sub-type, description
    ("1N4002", ((10e-3, 0.66), (0.1, 0.77), (1, 0.93)), 100, 15, 4, 2000, "Rectifier", "100 V 1 A general purpose rectifier"),
    ("1N4003", ((10e-3, 0.66), (0.1, 0.77), (1, 0.93)), 200, 15, 4, 2000, "Rectifier", "200 V 1 A general purpose rectifier"),
    ("1N4004", ((10e-3, 0.66), (0.1, 0.77), (1, 0.93)), 400, 15, 4, 2000, "Rectifier", "400 V 1 A general purpose rectifier"),
    ("1N4005", ((10e-3, 0.66), (0.1, 0.77), (1, 0.93)), 600, 15, 4, 2000, "Rectifier", "600 V 1 A general purpose rectifier"),
    ("1N4006", ((10e-3, 0.66), (0.1, 0.77), (1, 0.93)), 800, 15, 4, 2000, "Rectifier", "800 V 1 A general purpose rectifier"),
    ("1N5400", ((10e-3, 0.6), (0.3, 0.78), (3, 0.98)), 50, 30, 4, 2500, "Rectifier", "50 V 3 A general purpose rectifier"),
    ("1N5401", ((10e-3, 0.6), (0.3, 0.78), (3, 0.98)), 100, 30, 4, 2500, "Rectifier", "100 V 3 A general purpose rectifier"),
    ("1N5402", ((10e-3, 0.6), (0.3, 0.78), (3, 0.98)), 200, 30, 4, 2500, "Rectifier", "200 V 3 A general purpose rectifier"),
    ("1N5404", ((10e-3, 0.6), (0.3, 0.78), (3, 0.98)), 400, 30, 4, 2500, "Rectifier", "400 V 3 A general purpose rectifier"),
    ("1N5406", ((10e-3, 0.6), (0.3, 0.78), (3, 0.98)), 600, 30, 4, 2500, "Rectifier", "600 V 3 A general purpose rectifier"),
    ("1N5408", ((10e-3, 0.6), (0.3, 0.78), (3, 0.98)), 1000, 30, 4, 2500, "Rectifier", "1000 V 3 A general purpose rectifier"),
    ("UF4001", ((10e-3, 0.6), (0.1, 0.75), (1, 1.0)), 50, 17, 4, 50, "Fast recovery", "50 V 1 A ultrafast rectifier, 50 ns"),
    ("UF4004", ((10e-3, 0.6), (0.1, 0.75), (1, 1.0)), 400, 17, 4, 50, "Fast recovery", "400 V 1 A ultrafast rectifier, 50 ns"),
    ("UF4007", ((10e-3, 0.7), (0.1, 0.9), (1, 1.5)), 1000, 10, 4, 75, "Fast recovery", "1000 V 1 A ultrafast rectifier, 75 ns"),
    ("FR104", ((10e-3, 0.65), (0.1, 0.85), (1, 1.2)), 400, 15, 4, 150, "Fast recovery", "400 V 1 A fast recovery rectifier, 150 ns"),
    ("FR107", ((10e-3, 0.7), (0.1, 0.9), (1, 1.25)), 1000, 15, 4, 500, "Fast recovery", "1000 V 1 A fast recovery rectifier, 500 ns"),
    ("MUR120", ((10e-3, 0.6), (0.1, 0.72), (1, 0.87)), 200, 20, 4, 25, "Fast recovery", "200 V 1 A ultrafast rectifier, 25 ns"),
    ("MUR160", ((10e-3, 0.75), (0.1, 0.95), (1, 1.2)), 600, 15, 4, 50, "Fast recovery", "600 V 1 A ultrafast rectifier, 50 ns"),
    ("MUR460", ((10e-3, 0.65), (0.5, 0.9), (4, 1.2)), 600, 40, 4, 50, "Fast recovery", "600 V 4 A ultrafast rectifier, 50 ns"),
    ("MUR820", ((10e-3, 0.6), (1, 0.78), (8, 0.95)), 200, 90, 4, 25, "Fast recovery", "200 V 8 A ultrafast rectifier, 25 ns"),
    ("MUR1560", ((10e-3, 0.7), (1, 0.95), (15, 1.45)), 600, 130, 4, 60, "Fast recovery", "600 V 15 A ultrafast rectifier, 60 ns"),
]

SCHOTTKY = [
    # name, points, BV, Cj pF at VR, VR, description
    ("BAT54", ((1e-3, 0.3), (10e-3, 0.4), (0.1, 0.8)), 30, 10, 1, "30 V 200 mA small-signal Schottky diode"),
    ("BAT85", ((1e-3, 0.32), (10e-3, 0.4), (0.1, 0.8)), 30, 10, 1, "30 V 200 mA small-signal Schottky diode"),
    ("BAT43", ((2e-3, 0.3), (15e-3, 0.42), (0.2, 0.9)), 30, 7, 1, "30 V 200 mA small-signal Schottky diode"),
    ("BAT46", ((0.1e-3, 0.25), (10e-3, 0.45), (0.25, 1.0)), 100, 10, 1, "100 V 150 mA small-signal Schottky diode"),
    ("1N5711", ((0.1e-3, 0.3), (1e-3, 0.38), (15e-3, 0.95)), 70, 2, 0, "70 V 15 mA high-barrier Schottky diode"),
    ("1N5817", ((0.1, 0.32), (1, 0.45), (3, 0.75)), 20, 110, 4, "20 V 1 A Schottky barrier rectifier"),
    ("1N5818", ((0.1, 0.35), (1, 0.5), (3, 0.8)), 30, 110, 4, "30 V 1 A Schottky barrier rectifier"),
    ("1N5820", ((0.1, 0.28), (1, 0.38), (3, 0.475)), 20, 250, 4, "20 V 3 A Schottky barrier rectifier"),
    ("1N5821", ((0.1, 0.3), (1, 0.4), (3, 0.5)), 30, 250, 4, "30 V 3 A Schottky barrier rectifier"),
    ("1N5822", ((0.1, 0.32), (1, 0.42), (3, 0.525)), 40, 250, 4, "40 V 3 A Schottky barrier rectifier"),
    ("SB140", ((0.01, 0.25), (0.1, 0.33), (1, 0.5)), 40, 110, 4, "40 V 1 A Schottky barrier rectifier"),
    ("SB160", ((0.01, 0.3), (0.1, 0.42), (1, 0.65)), 60, 80, 4, "60 V 1 A Schottky barrier rectifier"),
    ("SS14", ((0.01, 0.25), (0.1, 0.35), (1, 0.5)), 40, 110, 4, "40 V 1 A SMA Schottky rectifier"),
    ("SS34", ((0.1, 0.3), (1, 0.4), (3, 0.5)), 40, 250, 4, "40 V 3 A SMC Schottky rectifier"),
    ("MBR0520", ((0.01, 0.22), (0.1, 0.3), (0.5, 0.38)), 20, 60, 4, "20 V 500 mA Schottky rectifier"),
    ("MBR150", ((0.01, 0.3), (0.1, 0.45), (1, 0.7)), 50, 80, 4, "50 V 1 A Schottky rectifier"),
    ("MBR360", ((0.1, 0.45), (1, 0.55), (3, 0.7)), 60, 200, 4, "60 V 3 A Schottky rectifier"),
    ("MBR1045", ((0.1, 0.3), (1, 0.4), (10, 0.57)), 45, 400, 4, "45 V 10 A Schottky rectifier"),
]

# Zeners: name, Vz, Izt mA, Zzt ohm, watts
ZENERS = [
    ("1N4728A", 3.3, 76, 10, 1), ("1N4729A", 3.6, 69, 10, 1), ("1N4730A", 3.9, 64, 9, 1), ("1N4731A", 4.3, 58, 9, 1),
    ("1N4732A", 4.7, 53, 8, 1), ("1N4733A", 5.1, 49, 7, 1), ("1N4734A", 5.6, 45, 5, 1), ("1N4735A", 6.2, 41, 2, 1),
    ("1N4736A", 6.8, 37, 3.5, 1), ("1N4737A", 7.5, 34, 4, 1), ("1N4738A", 8.2, 31, 4.5, 1),
    ("1N4739A", 9.1, 28, 5, 1), ("1N4740A", 10, 25, 7, 1), ("1N4742A", 12, 21, 9, 1), ("1N4744A", 15, 17, 14, 1),
    ("1N4746A", 18, 14, 20, 1), ("1N4747A", 20, 12.5, 22, 1), ("1N4749A", 24, 10.5, 25, 1),
    ("1N4750A", 27, 9.5, 35, 1), ("1N4751A", 30, 8.5, 40, 1),
    ("1N5226B", 3.3, 20, 28, 0.5), ("1N5228B", 3.9, 20, 23, 0.5), ("1N5231B", 5.1, 20, 17, 0.5),
    ("1N5232B", 5.6, 20, 11, 0.5), ("1N5234B", 6.2, 20, 7, 0.5), ("1N5235B", 6.8, 20, 5, 0.5),
    ("1N5236B", 7.5, 20, 6, 0.5), ("1N5239B", 9.1, 20, 10, 0.5), ("1N5240B", 10, 20, 17, 0.5),
    ("1N5242B", 12, 20, 30, 0.5), ("1N5245B", 15, 8.5, 16, 0.5), ("1N5248B", 18, 7, 21, 0.5),
    ("BZX79C3V3", 3.3, 5, 95, 0.5), ("BZX79C4V7", 4.7, 5, 80, 0.5), ("BZX79C5V1", 5.1, 5, 60, 0.5),
    ("BZX79C5V6", 5.6, 5, 40, 0.5), ("BZX79C6V2", 6.2, 5, 10, 0.5), ("BZX79C6V8", 6.8, 5, 15, 0.5),
    ("BZX79C8V2", 8.2, 5, 15, 0.5), ("BZX79C10", 10, 5, 20, 0.5), ("BZX79C12", 12, 5, 25, 0.5),
    ("BZX79C15", 15, 5, 30, 0.5),
]

# LEDs: name, Vf (V at 20 mA; infrared: at 100 mA), ideality, RS, band gap eV, Cj pF, description
LEDS = [
    ("LEDRED", 2.0, 2.0, 10, 1.98, 40, "typical 5 mm red LED, AlGaInP 625 nm, 2.0 V at 20 mA"),
    ("LEDORANGE", 2.0, 2.0, 10, 2.0, 40, "typical 5 mm orange LED, AlGaInP 605 nm, 2.0 V at 20 mA"),
    ("LEDYELLOW", 2.1, 2.0, 10, 2.1, 40, "typical 5 mm yellow LED, AlGaInP 590 nm, 2.1 V at 20 mA"),
    ("LEDGREEN", 2.2, 2.0, 10, 2.2, 40, "typical 5 mm green LED, GaP 570 nm, 2.2 V at 20 mA"),
    ("LEDTGREEN", 3.2, 3.5, 15, 2.4, 60, "typical 5 mm true green LED, InGaN 525 nm, 3.2 V at 20 mA"),
    ("LEDBLUE", 3.2, 3.5, 15, 2.6, 60, "typical 5 mm blue LED, InGaN 470 nm, 3.2 V at 20 mA"),
    ("LEDWHITE", 3.1, 3.5, 15, 2.6, 60, "typical 5 mm white LED, InGaN and phosphor, 3.1 V at 20 mA"),
    ("TSAL6200", 1.35, 1.6, 0.5, 1.32, 70, "940 nm infrared emitting diode, 1.35 V at 100 mA"),
    ("SFH4550", 1.5, 1.8, 0.6, 1.45, 50, "850 nm infrared emitting diode, 1.5 V at 100 mA"),
]


# ---------------------------------------------------------------- BJTs

def bjt_model(name, pnp, icmax, hfe, ic_hfe, vbe, ic_vbe, vcesat, ic_sat, ft_mhz, cobo_pf, cibo_pf, vaf):
    """Gummel-Poon parameters from the data sheet's current gain at a
    current, base-emitter voltage, saturation voltage, transition frequency
    and capacitances; IKF at half the rated current."""
    ikf = 0.5 * icmax
    bf = hfe * (1 + math.sqrt(1 + 4 * ic_hfe / ikf)) / 2
    is_ = ic_vbe / math.exp(vbe / VT)
    rc = max(0.05, (vcesat - 0.08) / ic_sat)
    power = icmax >= 1.0
    rb, re = (2.0, 0.02) if power else (10.0, 0.2)
    cje = cibo_pf * 1e-12
    cjc = cobo_pf * 1e-12 * (1 + 10 / 0.75) ** 0.33
    tf = max(1 / (2 * math.pi * ft_mhz * 1e6) - (cje + cjc) * VT / ic_hfe, 0.3 / (2 * math.pi * ft_mhz * 1e6))
    return card(name, "PNP" if pnp else "NPN",
                [("IS", is_), ("BF", bf), ("NF", 1), ("VAF", vaf), ("IKF", ikf), ("ISE", is_ * 2), ("NE", 1.5),
                 ("BR", 2 if pnp else 4), ("NR", 1), ("RB", rb), ("RE", re), ("RC", rc), ("CJE", cje),
                 ("VJE", 0.75), ("MJE", 0.33), ("CJC", cjc), ("VJC", 0.75), ("MJC", 0.33), ("TF", tf),
                 ("TR", 40 * tf), ("XTB", 1.5), ("EG", 1.11), ("XTI", 3)])


# name, PNP?, sub-type, VCEO, Icmax A, hFE at Ic, VBE at Ic, VCEsat at Ic, fT MHz, Cobo pF, Cibo pF, VAF,
# description
SMALL_BJTS = [
    ("2N2222A", 0, "General purpose", 40, 0.6, (200, 10e-3), (0.7, 10e-3), (0.3, 0.15), 300, 8, 25, 75,
     "40 V 600 mA general purpose NPN"),
    ("PN2222A", 0, "General purpose", 40, 0.6, (200, 10e-3), (0.7, 10e-3), (0.3, 0.15), 300, 8, 25, 75,
     "40 V 600 mA general purpose NPN, TO-92"),
    ("2N4401", 0, "General purpose", 40, 0.6, (150, 0.15), (0.75, 0.15), (0.4, 0.15), 250, 6.5, 30, 90,
     "40 V 600 mA general purpose NPN"),
    ("2N4124", 0, "General purpose", 25, 0.2, (250, 2e-3), (0.65, 2e-3), (0.3, 0.05), 300, 4, 8, 100,
     "25 V 200 mA general purpose NPN"),
    ("BC546B", 0, "General purpose", 65, 0.1, (290, 2e-3), (0.66, 2e-3), (0.2, 0.1), 300, 3.5, 9, 80,
     "65 V 100 mA general purpose NPN"),
    ("BC548B", 0, "General purpose", 30, 0.1, (290, 2e-3), (0.66, 2e-3), (0.2, 0.1), 300, 3.5, 9, 80,
     "30 V 100 mA general purpose NPN"),
    ("BC549C", 0, "Low noise", 30, 0.1, (520, 2e-3), (0.66, 2e-3), (0.2, 0.1), 300, 3.5, 9, 80,
     "30 V 100 mA low-noise NPN"),
    ("BC550C", 0, "Low noise", 45, 0.1, (520, 2e-3), (0.66, 2e-3), (0.2, 0.1), 300, 3.5, 9, 80,
     "45 V 100 mA low-noise NPN"),
    ("MPSA18", 0, "Low noise", 45, 0.2, (1000, 1e-3), (0.62, 1e-3), (0.2, 0.05), 160, 3, 5, 100,
     "45 V 200 mA high-gain low-noise NPN"),
    ("2N5089", 0, "Low noise", 25, 0.05, (800, 1e-3), (0.62, 1e-3), (0.3, 0.01), 50, 1.8, 5, 100,
     "25 V 50 mA high-gain low-noise NPN"),
    ("2N5210", 0, "Low noise", 50, 0.1, (400, 1e-3), (0.63, 1e-3), (0.3, 0.01), 60, 2.5, 8, 100,
     "50 V 100 mA low-noise NPN"),
    ("2N2484", 0, "Low noise", 60, 0.05, (300, 1e-3), (0.62, 1e-3), (0.35, 1e-3), 60, 3, 6, 100,
     "60 V 50 mA low-level low-noise NPN"),
    ("KSC1845", 0, "Low noise", 120, 0.05, (400, 1e-3), (0.63, 1e-3), (0.3, 0.01), 110, 2, 6, 120,
     "120 V 50 mA low-noise audio NPN"),
    ("2SC1815", 0, "General purpose", 50, 0.15, (200, 2e-3), (0.64, 2e-3), (0.25, 0.1), 80, 2, 8, 100,
     "50 V 150 mA general purpose NPN"),
    ("2N5551", 0, "High voltage", 160, 0.6, (80, 10e-3), (0.7, 10e-3), (0.2, 0.05), 200, 6, 20, 150,
     "160 V 600 mA high-voltage NPN"),
    ("MPSA42", 0, "High voltage", 300, 0.5, (40, 10e-3), (0.72, 10e-3), (0.5, 0.02), 50, 3, 20, 200,
     "300 V 500 mA high-voltage NPN"),
    ("MPSA06", 0, "General purpose", 80, 0.5, (100, 0.1), (0.75, 0.1), (0.25, 0.1), 100, 4, 20, 100,
     "80 V 500 mA amplifier NPN"),
    ("2N2369A", 0, "Switching", 15, 0.2, (60, 10e-3), (0.72, 10e-3), (0.2, 0.01), 500, 4, 5, 60,
     "15 V 200 mA fast switching NPN"),
    ("2N5179", 0, "RF", 12, 0.05, (70, 3e-3), (0.72, 3e-3), (0.4, 0.01), 1400, 1, 2, 50,
     "12 V 50 mA VHF/UHF amplifier NPN, 1.4 GHz"),
    ("BFR92A", 0, "RF", 15, 0.025, (90, 14e-3), (0.78, 14e-3), (0.3, 0.01), 5000, 0.6, 1, 50,
     "15 V 25 mA wideband NPN, 5 GHz"),
    ("BC337", 0, "Medium power", 45, 0.8, (250, 0.1), (0.75, 0.1), (0.7, 0.5), 210, 12, 60, 100,
     "45 V 800 mA medium power NPN"),
    ("BC639", 0, "Medium power", 80, 1.0, (100, 0.15), (0.8, 0.15), (0.5, 0.5), 130, 12, 60, 100,
     "80 V 1 A medium power NPN"),
    ("2N2907A", 1, "General purpose", 60, 0.6, (150, 10e-3), (0.7, 10e-3), (0.4, 0.15), 200, 8, 30, 60,
     "60 V 600 mA general purpose PNP"),
    ("PN2907A", 1, "General purpose", 60, 0.6, (150, 10e-3), (0.7, 10e-3), (0.4, 0.15), 200, 8, 30, 60,
     "60 V 600 mA general purpose PNP, TO-92"),
    ("2N4403", 1, "General purpose", 40, 0.6, (150, 0.15), (0.75, 0.15), (0.4, 0.15), 200, 8.5, 30, 60,
     "40 V 600 mA general purpose PNP"),
    ("2N4126", 1, "General purpose", 25, 0.2, (200, 2e-3), (0.65, 2e-3), (0.4, 0.05), 250, 4.5, 10, 60,
     "25 V 200 mA general purpose PNP"),
    ("BC556B", 1, "General purpose", 65, 0.1, (290, 2e-3), (0.65, 2e-3), (0.3, 0.1), 150, 4.5, 11, 40,
     "65 V 100 mA general purpose PNP"),
    ("BC558B", 1, "General purpose", 30, 0.1, (290, 2e-3), (0.65, 2e-3), (0.3, 0.1), 150, 4.5, 11, 40,
     "30 V 100 mA general purpose PNP"),
    ("BC559C", 1, "Low noise", 30, 0.1, (500, 2e-3), (0.65, 2e-3), (0.3, 0.1), 150, 4.5, 11, 40,
     "30 V 100 mA low-noise PNP"),
    ("BC560C", 1, "Low noise", 45, 0.1, (500, 2e-3), (0.65, 2e-3), (0.3, 0.1), 150, 4.5, 11, 40,
     "45 V 100 mA low-noise PNP"),
    ("2N5087", 1, "Low noise", 50, 0.05, (400, 1e-3), (0.63, 1e-3), (0.3, 0.01), 40, 4, 10, 60,
     "50 V 50 mA low-noise PNP"),
    ("KSA992", 1, "Low noise", 120, 0.05, (400, 1e-3), (0.63, 1e-3), (0.3, 0.01), 100, 3, 8, 80,
     "120 V 50 mA low-noise audio PNP"),
    ("2SA1015", 1, "General purpose", 50, 0.15, (200, 2e-3), (0.64, 2e-3), (0.3, 0.1), 80, 4, 10, 60,
     "50 V 150 mA general purpose PNP"),
    ("2N5401", 1, "High voltage", 150, 0.6, (100, 10e-3), (0.7, 10e-3), (0.25, 0.05), 200, 6, 20, 120,
     "150 V 600 mA high-voltage PNP"),
    ("MPSA92", 1, "High voltage", 300, 0.5, (40, 10e-3), (0.72, 10e-3), (0.5, 0.02), 50, 6, 25, 150,
     "300 V 500 mA high-voltage PNP"),
    ("MPSA56", 1, "General purpose", 80, 0.5, (100, 0.1), (0.75, 0.1), (0.25, 0.1), 50, 8, 25, 80,
     "80 V 500 mA amplifier PNP"),
    ("2N3640", 1, "Switching", 12, 0.08, (50, 10e-3), (0.72, 10e-3), (0.25, 0.01), 500, 3.5, 3.5, 40,
     "12 V 80 mA fast switching PNP"),
    ("BC327", 1, "Medium power", 45, 0.8, (250, 0.1), (0.75, 0.1), (0.7, 0.5), 100, 15, 60, 60,
     "45 V 800 mA medium power PNP"),
    ("BC640", 1, "Medium power", 80, 1.0, (100, 0.15), (0.8, 0.15), (0.5, 0.5), 100, 15, 60, 60,
     "80 V 1 A medium power PNP"),
]

POWER_BJTS = [
    ("TIP29C", 0, 100, 1, (40, 0.2), (0.7, 0.2), (0.7, 1), 3, 50, 150, 100, "100 V 1 A power NPN, TO-220"),
    ("TIP31C", 0, 100, 3, (50, 1), (0.85, 1), (1.2, 3), 3, 80, 300, 100, "100 V 3 A power NPN, TO-220"),
    ("TIP41C", 0, 100, 6, (60, 0.3), (0.75, 0.3), (1.5, 6), 3, 150, 500, 100, "100 V 6 A power NPN, TO-220"),
    ("TIP3055", 0, 60, 15, (40, 4), (1.0, 4), (1.1, 4), 2.5, 300, 1500, 100, "60 V 15 A power NPN, TO-247"),
    ("2N3055", 0, 60, 15, (45, 4), (1.0, 4), (1.1, 4), 2.5, 300, 1500, 100, "60 V 15 A power NPN, TO-3"),
    ("MJE3055T", 0, 60, 10, (40, 4), (1.0, 4), (1.1, 4), 2, 250, 1200, 100, "60 V 10 A power NPN, TO-220"),
    ("BD135", 0, 45, 1.5, (100, 0.15), (0.75, 0.15), (0.5, 0.5), 100, 20, 100, 100, "45 V 1.5 A medium power NPN"),
    ("BD139", 0, 80, 1.5, (100, 0.15), (0.75, 0.15), (0.5, 0.5), 100, 20, 100, 100, "80 V 1.5 A medium power NPN"),
    ("MJ15003", 0, 140, 20, (25, 5), (1.0, 5), (1.0, 5), 2, 1000, 5000, 150, "140 V 20 A audio power NPN, TO-3"),
    ("MJL3281A", 0, 260, 15, (75, 1), (0.8, 1), (0.6, 5), 30, 600, 3000, 200, "260 V 15 A audio power NPN"),
    ("2SC5200", 0, 230, 15, (80, 1), (0.8, 1), (0.4, 5), 30, 200, 2500, 200, "230 V 15 A audio power NPN"),
    ("D44H11", 0, 80, 10, (60, 2), (0.85, 2), (1.0, 8), 50, 130, 1000, 100, "80 V 10 A fast power NPN"),
    ("2N3773", 0, 140, 16, (30, 8), (1.1, 8), (1.4, 8), 2, 600, 3000, 150, "140 V 16 A power NPN, TO-3"),
    ("MJE340", 0, 300, 0.5, (100, 50e-3), (0.7, 50e-3), (0.5, 0.1), 15, 15, 50, 200, "300 V 500 mA high-voltage NPN"),
    ("2SD882", 0, 30, 3, (200, 1), (0.8, 1), (0.5, 2), 90, 45, 300, 100, "30 V 3 A medium power NPN"),
    ("TIP30C", 1, 100, 1, (40, 0.2), (0.7, 0.2), (0.7, 1), 3, 80, 200, 80, "100 V 1 A power PNP, TO-220"),
    ("TIP32C", 1, 100, 3, (50, 1), (0.85, 1), (1.2, 3), 3, 130, 400, 80, "100 V 3 A power PNP, TO-220"),
    ("TIP42C", 1, 100, 6, (60, 0.3), (0.75, 0.3), (1.5, 6), 3, 250, 700, 80, "100 V 6 A power PNP, TO-220"),
    ("TIP2955", 1, 60, 15, (40, 4), (1.0, 4), (1.1, 4), 2.5, 500, 2000, 80, "60 V 15 A power PNP, TO-247"),
    ("MJ2955", 1, 60, 15, (45, 4), (1.0, 4), (1.1, 4), 2.5, 500, 2000, 80, "60 V 15 A power PNP, TO-3"),
    ("MJE2955T", 1, 60, 10, (40, 4), (1.0, 4), (1.1, 4), 2, 400, 1500, 80, "60 V 10 A power PNP, TO-220"),
    ("BD136", 1, 45, 1.5, (100, 0.15), (0.75, 0.15), (0.5, 0.5), 75, 30, 120, 80, "45 V 1.5 A medium power PNP"),
    ("BD140", 1, 80, 1.5, (100, 0.15), (0.75, 0.15), (0.5, 0.5), 75, 30, 120, 80, "80 V 1.5 A medium power PNP"),
    ("MJ15004", 1, 140, 20, (25, 5), (1.0, 5), (1.0, 5), 2, 1500, 6000, 120, "140 V 20 A audio power PNP, TO-3"),
    ("MJL1302A", 1, 260, 15, (75, 1), (0.8, 1), (0.6, 5), 30, 900, 3500, 150, "260 V 15 A audio power PNP"),
    ("2SA1943", 1, 230, 15, (80, 1), (0.8, 1), (0.4, 5), 30, 360, 3000, 150, "230 V 15 A audio power PNP"),
    ("D45H11", 1, 80, 10, (60, 2), (0.85, 2), (1.0, 8), 40, 230, 1200, 80, "80 V 10 A fast power PNP"),
    ("MJE350", 1, 300, 0.5, (100, 50e-3), (0.7, 50e-3), (0.5, 0.1), 15, 25, 60, 150, "300 V 500 mA high-voltage PNP"),
    ("2SB772", 1, 30, 3, (200, 1), (0.8, 1), (0.5, 2), 80, 60, 350, 80, "30 V 3 A medium power PNP"),
]


# ---------------------------------------------------------------- JFETs

def jfet_model(name, pchannel, vto, idss_ma, lam, ciss, crss, rs):
    """Square-law parameters: BETA from the typical drain saturation current
    and gate cut-off voltage; gate capacitances from Ciss and Crss."""
    beta = idss_ma * 1e-3 / vto ** 2
    return card(name, "PJF" if pchannel else "NJF",
                [("VTO", -abs(vto)), ("BETA", beta), ("LAMBDA", lam), ("RD", rs), ("RS", rs), ("IS", 1e-14),
                 ("N", 1), ("CGS", (ciss - crss) * 1e-12), ("CGD", crss * 1e-12), ("PB", 0.8), ("M", 0.35),
                 ("FC", 0.5), ("BETATCE", -0.5), ("VTOTC", -2.5e-3)])


# name, P?, sub-type, |VGS(off)| typ, IDSS typ mA, LAMBDA, Ciss pF, Crss pF, RS, description
JFETS = [
    ("2N5458", 0, "General purpose", 2.5, 4, 0.004, 7, 3, 5, "25 V N-channel general purpose JFET"),
    ("2N5459", 0, "General purpose", 3.5, 9, 0.004, 7, 3, 5, "25 V N-channel general purpose JFET"),
    ("2N3819", 0, "General purpose", 3.0, 10, 0.005, 8, 4, 5, "25 V N-channel general purpose JFET"),
    ("MPF102", 0, "General purpose", 3.0, 8, 0.005, 7, 3, 5, "25 V N-channel VHF amplifier JFET"),
    ("BF245A", 0, "General purpose", 1.2, 4, 0.006, 4, 1.1, 10, "30 V N-channel general purpose JFET, IDSS 2-6.5 mA"),
    ("BF245B", 0, "General purpose", 2.5, 10, 0.006, 4, 1.1, 10, "30 V N-channel general purpose JFET, IDSS 6-15 mA"),
    ("BF245C", 0, "General purpose", 4.5, 18, 0.006, 4, 1.1, 10, "30 V N-channel general purpose JFET, IDSS 12-25 mA"),
    ("J201", 0, "General purpose", 0.8, 0.6, 0.005, 4, 1, 20, "40 V N-channel low-current JFET"),
    ("J202", 0, "General purpose", 1.8, 2, 0.005, 4, 1, 20, "40 V N-channel low-current JFET"),
    ("2SK170BL", 0, "Low noise", 0.5, 9, 0.003, 30, 6, 2, "40 V N-channel low-noise audio JFET, IDSS 6-12 mA"),
    ("2N5484", 0, "RF amplifier", 1.5, 3, 0.01, 5, 1, 10, "25 V N-channel VHF/UHF amplifier JFET"),
    ("2N5485", 0, "RF amplifier", 2.0, 7, 0.01, 5, 1, 10, "25 V N-channel VHF/UHF amplifier JFET"),
    ("2N5486", 0, "RF amplifier", 3.5, 14, 0.01, 5, 1, 10, "25 V N-channel VHF/UHF amplifier JFET"),
    ("2N4416", 0, "RF amplifier", 2.5, 10, 0.01, 4, 0.8, 10, "30 V N-channel VHF/UHF amplifier JFET"),
    ("J309", 0, "RF amplifier", 2.5, 20, 0.014, 5, 2.5, 2, "25 V N-channel VHF/UHF amplifier JFET"),
    ("J111", 0, "Switch", 6.0, 50, 0.01, 28, 5, 1, "35 V N-channel analog switch JFET, 30 ohm"),
    ("J112", 0, "Switch", 3.0, 25, 0.01, 28, 5, 1, "35 V N-channel analog switch JFET, 50 ohm"),
    ("J113", 0, "Switch", 1.8, 10, 0.01, 28, 5, 1, "35 V N-channel analog switch JFET, 100 ohm"),
    ("2N4391", 0, "Switch", 7.0, 80, 0.01, 14, 3.5, 1, "40 V N-channel switch JFET, 30 ohm"),
    ("2N4392", 0, "Switch", 3.5, 45, 0.01, 14, 3.5, 1, "40 V N-channel switch JFET, 60 ohm"),
    ("2N4393", 0, "Switch", 1.5, 15, 0.01, 14, 3.5, 1, "40 V N-channel switch JFET, 100 ohm"),
    ("J175", 1, "Switch", 4.5, 30, 0.01, 11, 5.5, 2, "30 V P-channel switch JFET, 125 ohm"),
    ("J176", 1, "Switch", 2.5, 15, 0.01, 11, 5.5, 2, "30 V P-channel switch JFET, 250 ohm"),
    ("J177", 1, "Switch", 1.5, 8, 0.01, 11, 5.5, 2, "30 V P-channel switch JFET, 300 ohm"),
    ("J270", 1, "General purpose", 1.2, 8, 0.01, 20, 6, 5, "30 V P-channel general purpose JFET"),
    ("J271", 1, "General purpose", 3.0, 20, 0.01, 20, 6, 5, "30 V P-channel general purpose JFET"),
    ("2N5460", 1, "General purpose", 2.5, 3, 0.005, 7, 2, 10, "40 V P-channel general purpose JFET"),
    ("2N5461", 1, "General purpose", 3.0, 5, 0.005, 7, 2, 10, "40 V P-channel general purpose JFET"),
    ("2N5462", 1, "General purpose", 4.5, 9, 0.005, 7, 2, 10, "40 V P-channel general purpose JFET"),
    ("2SJ74BL", 1, "Low noise", 0.6, 9, 0.003, 110, 30, 2, "25 V P-channel low-noise audio JFET, IDSS 6-12 mA"),
]


# ---------------------------------------------------------------- MOSFETs

def mosfet_model(name, pchannel, rds, vgs_rds, vth, ciss, coss, crss):
    """Level 1 parameters from the data sheet's threshold and on-resistance:
    70 % of RDS(on) is the channel at VGS, the rest the drift region and the
    source; capacitances from Ciss, Coss and Crss (overlap capacitances per
    metre of the default width)."""
    kp = 1 / (0.7 * rds * (vgs_rds - vth))
    return card(name, "PMOS" if pchannel else "NMOS",
                [("LEVEL", 1), ("VTO", -vth if pchannel else vth), ("KP", kp), ("LAMBDA", 0.01),
                 ("RD", 0.25 * rds), ("RS", 0.05 * rds), ("CGSO", (ciss - crss) * 1e-12 / W_DEFAULT),
                 ("CGDO", crss * 1e-12 / W_DEFAULT), ("CBD", max(coss - crss, 1) * 1e-12), ("PB", 0.8),
                 ("MJ", 0.5), ("IS", 1e-12 * max(1.0, 1 / (10 * rds)))])


# name, P?, sub-type, VDS, ID A, RDS(on) ohm, at VGS, VTH typ, Ciss, Coss, Crss pF
MOSFETS = [
    ("2N7000", 0, "Small signal", 60, 0.2, 1.8, 10, 2.1, 40, 25, 5),
    ("2N7002", 0, "Small signal", 60, 0.115, 2.0, 10, 2.1, 50, 25, 5),
    ("BS170", 0, "Small signal", 60, 0.5, 1.2, 10, 2.1, 24, 17, 5),
    ("BSS138", 0, "Small signal", 50, 0.22, 1.4, 10, 1.3, 27, 13, 6),
    ("BSS123", 0, "Small signal", 100, 0.17, 2.0, 10, 1.7, 20, 9, 4),
    ("VN10KN", 0, "Small signal", 60, 0.31, 5.0, 10, 1.6, 48, 16, 2),
    ("BS250", 1, "Small signal", 45, 0.23, 9.0, 10, 3.0, 60, 40, 10),
    ("BSS84", 1, "Small signal", 50, 0.13, 7.0, 5, 1.7, 25, 12, 5),
    ("SI2301", 1, "Small signal", 20, 2.8, 0.13, 4.5, 0.7, 400, 100, 70),
    ("TP0610", 1, "Small signal", 60, 0.18, 8.0, 10, 2.4, 50, 25, 5),
    ("IRF510", 0, "Power", 100, 5.6, 0.54, 10, 3.0, 180, 81, 15),
    ("IRF520", 0, "Power", 100, 9.2, 0.27, 10, 3.0, 360, 150, 34),
    ("IRF530", 0, "Power", 100, 14, 0.16, 10, 3.0, 670, 250, 60),
    ("IRF540", 0, "Power", 100, 28, 0.077, 10, 3.0, 1700, 560, 120),
    ("IRF540N", 0, "Power", 100, 33, 0.044, 10, 3.0, 1960, 250, 40),
    ("IRF630", 0, "Power", 200, 9, 0.4, 10, 3.0, 800, 240, 76),
    ("IRF640", 0, "Power", 200, 18, 0.18, 10, 3.0, 1300, 430, 130),
    ("IRF740", 0, "Power", 400, 10, 0.55, 10, 3.0, 1400, 330, 120),
    ("IRF840", 0, "Power", 500, 8, 0.85, 10, 3.0, 1300, 310, 120),
    ("IRFZ34N", 0, "Power", 55, 29, 0.04, 10, 3.0, 700, 240, 100),
    ("IRFZ44N", 0, "Power", 55, 49, 0.0175, 10, 3.0, 1470, 360, 88),
    ("IRF3205", 0, "Power", 55, 110, 0.008, 10, 3.0, 3250, 780, 250),
    ("IRF3710", 0, "Power", 100, 57, 0.023, 10, 3.0, 3130, 410, 72),
    ("IRF1010E", 0, "Power", 60, 84, 0.012, 10, 3.0, 3200, 690, 190),
    ("IRF2807", 0, "Power", 75, 82, 0.013, 10, 3.0, 3820, 610, 130),
    ("IRFP250N", 0, "Power", 200, 30, 0.075, 10, 3.0, 2160, 315, 85),
    ("IRFP460", 0, "Power", 500, 20, 0.27, 10, 3.0, 4200, 870, 350),
    ("STP55NF06", 0, "Power", 60, 50, 0.018, 10, 3.0, 1300, 300, 90),
    ("BUZ11", 0, "Power", 50, 30, 0.04, 10, 3.0, 1500, 700, 300),
    ("IRLZ44N", 0, "Logic level", 55, 47, 0.022, 5, 1.5, 1700, 400, 150),
    ("IRL540N", 0, "Logic level", 100, 36, 0.053, 5, 1.5, 1800, 350, 170),
    ("FQP30N06L", 0, "Logic level", 60, 32, 0.045, 5, 1.7, 800, 270, 50),
    ("IRLB8721", 0, "Logic level", 30, 62, 0.012, 4.5, 1.8, 1077, 360, 90),
    ("IRF9510", 1, "Power", 100, 4, 1.2, 10, 3.0, 200, 94, 18),
    ("IRF9520", 1, "Power", 100, 6.8, 0.6, 10, 3.0, 390, 170, 37),
    ("IRF9530", 1, "Power", 100, 12, 0.3, 10, 3.0, 760, 320, 90),
    ("IRF9540", 1, "Power", 100, 19, 0.2, 10, 3.0, 1400, 590, 140),
    ("IRF9540N", 1, "Power", 100, 23, 0.117, 10, 3.0, 1300, 400, 240),
    ("IRF9640", 1, "Power", 200, 11, 0.5, 10, 3.0, 1200, 400, 100),
    ("IRF9Z34N", 1, "Power", 55, 19, 0.1, 10, 3.0, 620, 280, 140),
    ("IRF5305", 1, "Power", 55, 31, 0.06, 10, 3.0, 1200, 520, 250),
    ("IRF4905", 1, "Power", 55, 74, 0.02, 10, 3.0, 3400, 1400, 640),
    ("FQP27P06", 1, "Power", 60, 27, 0.07, 10, 3.0, 1100, 500, 130),
]


# ---------------------------------------------------------------- op-amps

OPAMP_BODY = """\
* pins: non-inverting input, inverting input, positive supply, negative supply, output
.SUBCKT {name} INP INN VCC VEE OUT
* mid-supply reference of the gain stage
RM1 VCC MID 1Meg
RM2 MID VEE 1Meg
* supply current, input offset, input resistance and bias currents
IQ VCC VEE {iq}
VOS INP IN1 {vos}
RIN IN1 INN {rin}
IB1 IN1 VEE {ib}
IB2 INN VEE {ib}
* transconductance stage: the input difference, limited by diodes to the
* range that gives the slew current, drives one pole: A0 = GM * R1,
* GBW = GM / (2 pi C1), slew rate = GM * limit / C1
E0 NX MID IN1 INN 1
RX NX NQ 1k
DL1 NQ NP DLIMIT
DL2 NM NQ DLIMIT
VLP NP MID {vlimit}
VLM MID NM {vlimit}
G1 MID N1 NQ MID {gm}
R1 N1 MID {r1}
C1 N1 MID 1n
* output swing limits below and above the supplies
VHI VCC NH {hr_hi}
VLO NL VEE {hr_lo}
D1 N1 NH DCLAMP
D2 NL N1 DCLAMP
* output buffer
E1 N2 MID N1 MID 1
ROUT N2 OUT {rout}
.MODEL DCLAMP D (IS=1e-15 N=0.1)
.MODEL DLIMIT D (IS=1e-9 N=0.1)
.ENDS {name}"""

# name, sub-type, A0 dB, GBW MHz, slew V/us, Rin, Ib A, Vos V, Iq A (per amplifier), headroom high/low V,
# Rout, description
OPAMPS = [
    ("LM741", "General purpose", 106, 1, 0.5, 2e6, 80e-9, 1e-3, 1.7e-3, 1.0, 1.0, 75,
     "general purpose op-amp, 1 MHz, 0.5 V/us"),
    ("LM358", "General purpose", 100, 1, 0.3, 1e6, 45e-9, 2e-3, 0.35e-3, 1.5, 0.02, 50,
     "dual single-supply op-amp, 1 MHz, output to ground"),
    ("LM324", "General purpose", 100, 1, 0.5, 1e6, 45e-9, 2e-3, 0.2e-3, 1.5, 0.02, 50,
     "quad single-supply op-amp, 1 MHz, output to ground"),
    ("LM2904", "General purpose", 100, 0.7, 0.3, 1e6, 45e-9, 2e-3, 0.35e-3, 1.5, 0.02, 50,
     "dual single-supply op-amp, automotive range"),
    ("LM833", "Low noise", 110, 15, 7, 175e3, 300e-9, 0.3e-3, 2.5e-3, 1.0, 1.0, 40,
     "dual low-noise audio op-amp, 15 MHz, 7 V/us"),
    ("NE5532", "Low noise", 100, 10, 9, 300e3, 200e-9, 0.5e-3, 4e-3, 1.0, 1.0, 30,
     "dual low-noise op-amp, 10 MHz, 9 V/us"),
    ("NE5534", "Low noise", 100, 10, 13, 100e3, 500e-9, 0.5e-3, 4e-3, 1.0, 1.0, 30,
     "low-noise op-amp, 10 MHz, 13 V/us"),
    ("OP27", "Low noise", 125, 8, 2.8, 4e6, 15e-9, 30e-6, 3e-3, 1.7, 1.7, 70,
     "low-noise precision op-amp, 8 MHz, 2.8 V/us"),
    ("LM4562", "Low noise", 140, 55, 20, 30e3, 10e-9, 0.1e-3, 5e-3, 1.0, 1.0, 20,
     "dual audio op-amp, 55 MHz, 20 V/us"),
    ("AD797", "Low noise", 146, 110, 20, 7.5e3, 250e-9, 25e-6, 8.2e-3, 1.5, 1.5, 10,
     "ultralow-noise op-amp, 110 MHz, 20 V/us"),
    ("OP07", "Precision", 112, 0.6, 0.3, 33e6, 1.8e-9, 60e-6, 2.5e-3, 1.5, 1.5, 60,
     "precision op-amp, 60 uV offset, 0.6 MHz"),
    ("OPA277", "Precision", 140, 1, 0.8, 100e6, 0.5e-9, 10e-6, 0.79e-3, 1.0, 1.0, 60,
     "precision op-amp, 10 uV offset, 1 MHz"),
    ("TL071", "JFET input", 106, 3, 13, 1e12, 65e-12, 3e-3, 1.4e-3, 1.5, 1.5, 100,
     "low-noise JFET-input op-amp, 3 MHz, 13 V/us"),
    ("TL072", "JFET input", 106, 3, 13, 1e12, 65e-12, 3e-3, 1.4e-3, 1.5, 1.5, 100,
     "dual low-noise JFET-input op-amp, 3 MHz, 13 V/us"),
    ("TL074", "JFET input", 106, 3, 13, 1e12, 65e-12, 3e-3, 1.4e-3, 1.5, 1.5, 100,
     "quad low-noise JFET-input op-amp, 3 MHz, 13 V/us"),
    ("TL081", "JFET input", 106, 3, 13, 1e12, 30e-12, 3e-3, 1.4e-3, 1.5, 1.5, 100,
     "JFET-input op-amp, 3 MHz, 13 V/us"),
    ("TL082", "JFET input", 106, 3, 13, 1e12, 30e-12, 3e-3, 1.4e-3, 1.5, 1.5, 100,
     "dual JFET-input op-amp, 3 MHz, 13 V/us"),
    ("LF356", "JFET input", 106, 5, 12, 1e12, 30e-12, 3e-3, 5e-3, 1.5, 1.5, 50,
     "JFET-input op-amp, 5 MHz, 12 V/us"),
    ("LF411", "JFET input", 106, 4, 15, 1e12, 50e-12, 0.8e-3, 1.8e-3, 1.5, 1.5, 50,
     "low-offset JFET-input op-amp, 4 MHz, 15 V/us"),
    ("AD711", "JFET input", 112, 4, 20, 3e12, 15e-12, 0.3e-3, 2.5e-3, 1.5, 1.5, 50,
     "precision JFET-input op-amp, 4 MHz, 20 V/us"),
    ("OPA134", "JFET input", 120, 8, 20, 1e13, 5e-12, 0.5e-3, 4e-3, 1.0, 1.0, 40,
     "audio FET-input op-amp, 8 MHz, 20 V/us"),
    ("CA3140", "CMOS", 100, 4.5, 9, 1.5e12, 10e-12, 5e-3, 4e-3, 2.0, 0.1, 60,
     "MOSFET-input op-amp, 4.5 MHz, output to the negative rail"),
    ("MCP6001", "CMOS rail-to-rail", 112, 1, 0.6, 1e13, 1e-12, 1e-3, 0.1e-3, 0.025, 0.025, 200,
     "1.8-6 V rail-to-rail CMOS op-amp, 1 MHz"),
    ("MCP6002", "CMOS rail-to-rail", 112, 1, 0.6, 1e13, 1e-12, 1e-3, 0.1e-3, 0.025, 0.025, 200,
     "dual 1.8-6 V rail-to-rail CMOS op-amp, 1 MHz"),
    ("TLV2372", "CMOS rail-to-rail", 110, 3, 2.4, 1e12, 1e-12, 2e-3, 0.55e-3, 0.05, 0.05, 100,
     "dual 2.7-16 V rail-to-rail CMOS op-amp, 3 MHz"),
    ("TLC2272", "CMOS rail-to-rail", 110, 2.2, 3.6, 1e12, 1e-12, 0.3e-3, 1.1e-3, 0.1, 0.05, 100,
     "dual rail-to-rail output CMOS op-amp, 2.2 MHz"),
    ("LMV358", "CMOS rail-to-rail", 100, 1, 1, 1e12, 15e-9, 1.7e-3, 0.1e-3, 0.01, 0.01, 100,
     "dual 2.7-5 V rail-to-rail output op-amp, 1 MHz"),
    ("LM318", "High speed", 100, 15, 70, 3e6, 150e-9, 4e-3, 5e-3, 1.5, 1.5, 50,
     "high-speed op-amp, 15 MHz, 70 V/us"),
]


def opamp_text(row):
    name, _sub, a0_db, gbw_mhz, slew, rin, ib, vos, iq, hr_hi, hr_lo, rout, _desc = row
    c1 = 1e-9
    gm = 2 * math.pi * gbw_mhz * 1e6 * c1
    a0 = 10 ** (a0_db / 20)
    # The limit is the limiting diode's drop (about 36 mV at the current it
    # carries while slewing) above the source in series with it.
    limit = slew * 1e6 * c1 / gm
    return OPAMP_BODY.format(name=name, iq=num(iq), vos=num(vos), rin=num(rin), ib=num(ib),
                             vlimit=num(max(limit - 0.036, 0.25 * limit)), gm=num(gm), r1=num(a0 / gm),
                             hr_hi=num(hr_hi), hr_lo=num(hr_lo), rout=num(rout))


# ---------------------------------------------------------------- comparators

COMPARATOR_OPEN = """\
* pins: non-inverting input, inverting input, positive supply, negative supply (ground), output
* open-collector output: it sinks current when the inverting input is the higher
.SUBCKT {name} INP INN VCC VEE OUT
IQ VCC VEE {iq}
RIN INP INN {rin}
IB1 INP VEE {ib}
IB2 INN VEE {ib}
* the decision, 0 (output off) to 1 (output sinking), delayed by the response time
B1 ND 0 V = 0.5 * (1 + tanh({gain} * V(INN, INP)))
RD ND NX 1k
CD NX 0 {cdelay}
* output transistor: when on, a saturated switch of VSAT / ISINK, the
* saturation voltage at the rated sink current
B2 OUT VEE I = V(NX) * V(OUT, VEE) / {ron}
ROFF OUT VEE 100Meg
.ENDS {name}"""

COMPARATOR_PUSHPULL = """\
* pins: non-inverting input, inverting input, positive supply, negative supply (ground), output
* push-pull output swinging from rail to rail
.SUBCKT {name} INP INN VCC VEE OUT
IQ VCC VEE {iq}
RIN INP INN {rin}
IB1 INP VEE {ib}
IB2 INN VEE {ib}
* the decision, 0 (output low) to 1 (output high), delayed by the response time
B1 ND 0 V = 0.5 * (1 + tanh({gain} * V(INP, INN)))
RD ND NX 1k
CD NX 0 {cdelay}
B2 N2 0 V = V(VEE) + V(NX) * V(VCC, VEE)
ROUT N2 OUT {rout}
.ENDS {name}"""

# name, output, response time s, Iq A, Ib A, sink current A (at 0.1 V) or Rout, description
COMPARATORS = [
    ("LM393", "Open collector", 1.3e-6, 0.2e-3, 25e-9, 16e-3, "dual comparator, open collector, 1.3 us"),
    ("LM339", "Open collector", 1.3e-6, 0.2e-3, 25e-9, 16e-3, "quad comparator, open collector, 1.3 us"),
    ("LM2903", "Open collector", 1.5e-6, 0.2e-3, 25e-9, 16e-3, "dual comparator, open collector, automotive"),
    ("LM311", "Open collector", 200e-9, 5e-3, 100e-9, 50e-3, "comparator with strobe, open collector, 200 ns"),
    ("LM319", "Open collector", 80e-9, 8e-3, 250e-9, 25e-3, "dual high-speed comparator, open collector"),
    ("TL331", "Open collector", 0.3e-6, 0.4e-3, 25e-9, 16e-3, "single comparator, open collector"),
    ("LMV393", "Open collector", 0.6e-6, 0.1e-3, 10e-9, 10e-3, "dual 2.7-5 V comparator, open drain"),
    ("TLV3501", "Push-pull", 4.5e-9, 3.2e-3, 2e-12, 30, "4.5 ns rail-to-rail comparator, push-pull"),
    ("MCP6561", "Push-pull", 47e-9, 0.1e-3, 1e-12, 60, "1.8-5.5 V rail-to-rail comparator, push-pull"),
    ("LMV7219", "Push-pull", 7e-9, 1.1e-3, 1e-12, 40, "7 ns 2.7-5 V comparator, push-pull"),
]


def comparator_text(row):
    name, kind, tresp, iq, ib, drive, _desc = row
    values = dict(name=name, iq=num(iq), rin=num(1e12 if ib < 1e-9 else 1e6), ib=num(ib), gain="2000",
                  cdelay=num(tresp / (1e3 * math.log(2))))
    if kind == "Open collector":
        return COMPARATOR_OPEN.format(ron=num(0.1 / drive), **values)
    return COMPARATOR_PUSHPULL.format(rout=num(drive), **values)


# ---------------------------------------------------------------- references and regulators

SHUNT_BODY = """\
* pins: {pins}
.SUBCKT {name} {nodes}
* forward conduction of the reversed reference
DF A K DFWD
* the shunt: it conducts when {sense} rises above the reference,
* through its dynamic impedance
RZ K KI {rz}
B1 KI A I = {gm} * 0.5 * ({x} + sqrt({x} * {x} + 1e-8)) + {imin} * tanh(V(KI, A) / 0.2)
.MODEL DFWD D (IS=1e-14 N=1)
.ENDS {name}"""

SERIES_BODY = """\
* pins: input, ground, output
.SUBCKT {name} IN GND OUT
IQ IN GND {iq}
* target: the reference above ground, no higher than the input less the dropout
BT NT 0 V = 0.5 * (V(GND) + {vref} + V(IN) - {drop} - sqrt((V(GND) + {vref} - V(IN) + {drop}) ^ 2 + 1e-6))
* pass element from the input, current-limited, never reversed
BP IN OUT I = {ilim} * tanh({gm} * 0.5 * (V(NT, OUT) + sqrt(V(NT, OUT) ^ 2 + 1e-8)) / {ilim})
RL OUT GND 1Meg
.ENDS {name}"""

NEGATIVE_BODY = """\
* pins: input (negative), ground, output (negative)
.SUBCKT {name} IN GND OUT
IQ GND IN {iq}
* target: the reference below ground, no lower than the input plus the dropout
BT NT 0 V = 0.5 * (V(GND) - {vref} + V(IN) + {drop} + sqrt((V(GND) - {vref} - V(IN) - {drop}) ^ 2 + 1e-6))
* pass element into the input, current-limited, never reversed
BP OUT IN I = {ilim} * tanh({gm} * 0.5 * (V(OUT, NT) + sqrt(V(OUT, NT) ^ 2 + 1e-8)) / {ilim})
RL OUT GND 1Meg
.ENDS {name}"""

ADJUSTABLE_BODY = """\
* pins: input, adjust, output; the output stands {vref} V {sign} the adjust pin
.SUBCKT {name} IN ADJ OUT
IADJ {adj_from} {adj_to} {iadj}
IQ {q_from} {q_to} {iq}
BT NT 0 V = {target}
BP {p_from} {p_to} I = {ilim} * tanh({gm} * 0.5 * ({err} + sqrt({err} ^ 2 + 1e-8)) / {ilim})
.ENDS {name}"""

# Shunt references: name, V, sub-type, Rz ohm, Imin A, description
SHUNTS = [
    ("LM4040_2V0", 2.048, 0.3, 45e-6, "2.048 V precision shunt reference"),
    ("LM4040_2V5", 2.5, 0.3, 45e-6, "2.5 V precision shunt reference"),
    ("LM4040_3V0", 3.0, 0.4, 47e-6, "3.0 V precision shunt reference"),
    ("LM4040_4V1", 4.096, 0.5, 50e-6, "4.096 V precision shunt reference"),
    ("LM4040_5V0", 5.0, 0.5, 54e-6, "5.0 V precision shunt reference"),
    ("LM4040_10V", 10.0, 0.7, 75e-6, "10.0 V precision shunt reference"),
    ("LM4041_1V2", 1.225, 0.5, 45e-6, "1.225 V precision micropower shunt reference"),
    ("LM385_1V2", 1.235, 0.6, 8e-6, "1.235 V micropower shunt reference"),
    ("LM385_2V5", 2.5, 0.6, 12e-6, "2.5 V micropower shunt reference"),
    ("LM336_2V5", 2.49, 0.2, 400e-6, "2.49 V shunt reference diode"),
    ("LM336_5V0", 5.0, 0.6, 600e-6, "5.0 V shunt reference diode"),
    ("LT1009", 2.5, 0.2, 400e-6, "2.5 V precision shunt reference"),
]

# Adjustable shunts: name, Vref, Rz, Imin, description
ADJ_SHUNTS = [
    ("TL431", 2.495, 0.2, 0.4e-3, "2.495 V adjustable precision shunt regulator"),
    ("TLV431", 1.24, 0.25, 55e-6, "1.24 V low-voltage adjustable shunt regulator"),
    ("ATL431", 2.5, 0.3, 35e-6, "2.5 V low-current adjustable shunt regulator"),
]

# Series references: name, V, dropout V, Iq A, current limit A, description
SERIES_REFS = [
    ("REF02", 5.0, 1.4, 1e-3, 30e-3, "5.0 V precision series reference"),
    ("REF01", 10.0, 1.4, 1e-3, 30e-3, "10.0 V precision series reference"),
    ("REF03", 2.5, 1.4, 1e-3, 30e-3, "2.5 V precision series reference"),
    ("AD580", 2.5, 2.0, 1e-3, 10e-3, "2.5 V three-terminal series reference"),
    ("REF5025", 2.5, 0.2, 0.8e-3, 10e-3, "2.5 V low-noise low-drift series reference"),
    ("REF5050", 5.0, 0.2, 0.8e-3, 10e-3, "5.0 V low-noise low-drift series reference"),
    ("REF3030", 3.0, 0.05, 50e-6, 25e-3, "3.0 V low-power series reference"),
    ("REF3033", 3.3, 0.05, 50e-6, 25e-3, "3.3 V low-power series reference"),
    ("MCP1525", 2.5, 0.2, 0.1e-3, 2e-3, "2.5 V series reference"),
    ("MCP1541", 4.096, 0.2, 0.1e-3, 2e-3, "4.096 V series reference"),
]

# Fixed regulators: name, V (negative below ground), dropout V, Iq A, current limit A, sub-type, description
REGULATORS = [
    ("LM7805", 5, 2.0, 5e-3, 2.2, "Positive fixed", "5 V 1.5 A positive regulator"),
    ("LM7806", 6, 2.0, 5e-3, 2.2, "Positive fixed", "6 V 1.5 A positive regulator"),
    ("LM7808", 8, 2.0, 5e-3, 2.2, "Positive fixed", "8 V 1.5 A positive regulator"),
    ("LM7809", 9, 2.0, 5e-3, 2.2, "Positive fixed", "9 V 1.5 A positive regulator"),
    ("LM7812", 12, 2.0, 5e-3, 2.2, "Positive fixed", "12 V 1.5 A positive regulator"),
    ("LM7815", 15, 2.0, 5e-3, 2.2, "Positive fixed", "15 V 1.5 A positive regulator"),
    ("LM7818", 18, 2.0, 5e-3, 2.2, "Positive fixed", "18 V 1.5 A positive regulator"),
    ("LM7824", 24, 2.0, 5e-3, 2.2, "Positive fixed", "24 V 1.5 A positive regulator"),
    ("LM78L05", 5, 1.7, 3e-3, 0.14, "Positive fixed", "5 V 100 mA positive regulator"),
    ("LM78L12", 12, 1.7, 3e-3, 0.14, "Positive fixed", "12 V 100 mA positive regulator"),
    ("LM7905", -5, 1.1, 1.5e-3, 2.1, "Negative fixed", "-5 V 1.5 A negative regulator"),
    ("LM7912", -12, 1.1, 1.5e-3, 2.1, "Negative fixed", "-12 V 1.5 A negative regulator"),
    ("LM7915", -15, 1.1, 1.5e-3, 2.1, "Negative fixed", "-15 V 1.5 A negative regulator"),
    ("LM79L05", -5, 1.7, 3e-3, 0.14, "Negative fixed", "-5 V 100 mA negative regulator"),
    ("LM1117_3V3", 3.3, 1.1, 5e-3, 1.2, "Low dropout", "3.3 V 800 mA low-dropout regulator"),
    ("LM1117_5V0", 5, 1.1, 5e-3, 1.2, "Low dropout", "5 V 800 mA low-dropout regulator"),
    ("AMS1117_3V3", 3.3, 1.1, 5e-3, 1.2, "Low dropout", "3.3 V 1 A low-dropout regulator"),
    ("LM2940_5V0", 5, 0.5, 10e-3, 1.6, "Low dropout", "5 V 1 A low-dropout regulator"),
    ("LP2950_5V0", 5, 0.38, 75e-6, 0.16, "Low dropout", "5 V 100 mA micropower low-dropout regulator"),
    ("LP2950_3V3", 3.3, 0.38, 75e-6, 0.16, "Low dropout", "3.3 V 100 mA micropower low-dropout regulator"),
    ("MCP1700_3V3", 3.3, 0.18, 1.6e-6, 0.25, "Low dropout", "3.3 V 250 mA low-quiescent LDO"),
    ("LM1086_3V3", 3.3, 1.3, 5e-3, 2.7, "Low dropout", "3.3 V 1.5 A low-dropout regulator"),
]

# Adjustable regulators: name, Vref (negative: below the adjust pin), dropout, Iadj A, Iq A, limit A, description
ADJ_REGULATORS = [
    ("LM317", 1.25, 2.0, 50e-6, 3.5e-3, 2.2, "1.25-37 V 1.5 A adjustable positive regulator"),
    ("LM338", 1.25, 2.0, 45e-6, 3.5e-3, 7, "1.25-32 V 5 A adjustable positive regulator"),
    ("LM350", 1.25, 2.0, 50e-6, 3.5e-3, 4.5, "1.25-33 V 3 A adjustable positive regulator"),
    ("LM1117_ADJ", 1.25, 1.1, 60e-6, 5e-3, 1.2, "1.25-13.8 V 800 mA adjustable low-dropout regulator"),
    ("LM337", -1.25, 2.0, 65e-6, 2.5e-3, 2.2, "-1.25 to -37 V 1.5 A adjustable negative regulator"),
]


def shunt_text(name, vref, rz, imin, adjustable):
    gm = 20.0
    if adjustable:
        return SHUNT_BODY.format(pins="cathode, anode, reference", name=name, nodes="K A REF",
                                 sense="the reference pin", rz=num(rz), gm=num(gm),
                                 x="(V(REF, A) - %s)" % num(vref), imin=num(imin))
    return SHUNT_BODY.format(pins="cathode, anode", name=name, nodes="K A", sense="the cathode", rz=num(rz),
                             gm=num(gm), x="(V(KI, A) - %s)" % num(vref), imin=num(imin))


def series_text(name, v, drop, iq, ilim):
    body = NEGATIVE_BODY if v < 0 else SERIES_BODY
    return body.format(name=name, vref=num(abs(v)), drop=num(drop), iq=num(iq), ilim=num(ilim), gm="100")


def adjustable_text(name, vref, drop, iadj, iq, ilim):
    common = dict(name=name, vref=num(abs(vref)), iadj=num(iadj), iq=num(iq), ilim=num(ilim), gm="100")
    if vref > 0:
        target = "0.5 * (V(ADJ) + %s + V(IN) - %s - sqrt((V(ADJ) + %s - V(IN) + %s) ^ 2 + 1e-6))" % (
            num(vref), num(drop), num(vref), num(drop))
        return ADJUSTABLE_BODY.format(sign="above", adj_from="OUT", adj_to="ADJ", q_from="IN", q_to="OUT",
                                      target=target, p_from="IN", p_to="OUT", err="V(NT, OUT)", **common)
    target = "0.5 * (V(ADJ) - %s + V(IN) + %s + sqrt((V(ADJ) - %s - V(IN) - %s) ^ 2 + 1e-6))" % (
        num(-vref), num(drop), num(-vref), num(drop))
    return ADJUSTABLE_BODY.format(sign="below", adj_from="ADJ", adj_to="OUT", q_from="OUT", q_to="IN",
                                  target=target, p_from="OUT", p_to="IN", err="V(OUT, NT)", **common)


# ---------------------------------------------------------------- hand-written entries

# Models written earlier by hand (kept as they are).
FIXED_BJTS = """\
*****
*SRC=2N3904;2N3904;BJTs NPN;General purpose;40 V 200 mA general purpose NPN
.MODEL 2N3904 NPN (IS=6.734f XTI=3 EG=1.11 VAF=74.03 BF=416.4 NE=1.259
+ ISE=6.734f IKF=66.78m XTB=1.5 BR=0.7371 NC=2 ISC=0 IKR=0 RC=1
+ CJC=3.638p MJC=0.3085 VJC=0.75 FC=0.5 CJE=4.493p MJE=0.2593 VJE=0.75
+ TR=239.5n TF=301.2p ITF=0.4 VTF=4 XTF=2 RB=10)
*****
*SRC=2N3906;2N3906;BJTs PNP;General purpose;40 V 200 mA general purpose PNP
.MODEL 2N3906 PNP (IS=1.41f XTI=3 EG=1.11 VAF=18.7 BF=180.7 NE=1.5 ISE=0
+ IKF=80m XTB=1.5 BR=4.977 NC=2 ISC=0 IKR=0 RC=2.5 CJC=9.728p MJC=0.5776
+ VJC=0.75 FC=0.5 CJE=8.063p MJE=0.3677 VJE=0.75 TR=33.42n TF=179.3p
+ ITF=0.4 VTF=4 XTF=6 RB=10)
*****
*SRC=BC547B;BC547B;BJTs NPN;Low noise;45 V 100 mA low-noise NPN
.MODEL BC547B NPN (IS=2.39E-14 NF=1.008 ISE=3.545E-15 NE=1.541 BF=294.3
+ IKF=0.1357 VAF=63.2 NR=1.004 ISC=6.272E-14 NC=1.243 BR=7.946 IKR=0.1144
+ VAR=25.9 RB=1 IRB=1E-06 RBM=1 RE=0.4683 RC=0.85 XTB=0 EG=1.11 XTI=3
+ CJE=1.358E-11 VJE=0.65 MJE=0.3279 TF=4.391E-10 XTF=120 VTF=2.643
+ ITF=0.7495 PTF=0 CJC=3.728E-12 VJC=0.3997 MJC=0.2955 XCJC=0.6193
+ TR=1E-32 CJS=0 VJS=0.75 MJS=0.333 FC=0.9579)
*****
*SRC=BC557B;BC557B;BJTs PNP;Low noise;45 V 100 mA low-noise PNP
.MODEL BC557B PNP (IS=3.834E-14 NF=1.008 ISE=1.219E-14 NE=1.528 BF=344.4
+ IKF=0.08039 VAF=21.11 NR=1.005 ISC=2.852E-13 NC=1.28 BR=14.84 IKR=0.047
+ VAR=32.02 RB=1 IRB=1E-06 RBM=1 RE=0.6202 RC=0.5713 XTB=0 EG=1.11 XTI=3
+ CJE=1.23E-11 VJE=0.6106 MJE=0.378 TF=5.628E-10 XTF=3.414 VTF=5.23
+ ITF=0.1483 PTF=0 CJC=1.084E-11 VJC=0.1 MJC=0.3519 XCJC=0.6288 TR=1E-32
+ CJS=0 VJS=0.75 MJS=0.333 FC=0.7025)"""

FIXED_JFETS = """\
*****
*SRC=2N5457;2N5457;JFETs N;General purpose;25 V N-channel general purpose JFET
.MODEL 2N5457 NJF (BETA=1.125m BETATCE=-0.5 RD=1 RS=1 LAMBDA=2.3m
+ VTO=-1.372 VTOTC=-2.5m IS=181.3f ISR=1.747p N=1 NR=2 XTI=3 ALPHA=2.543u
+ VK=243.6 CGD=6p M=0.3114 PB=0.5 FC=0.5 CGS=4.627p KF=6.5e-17 AF=0.5)
*****
*SRC=J310;J310;JFETs N;RF amplifier;25 V N-channel VHF/UHF amplifier JFET
.MODEL J310 NJF (BETA=2.2m BETATCE=-0.5 RD=1 RS=1 LAMBDA=14m VTO=-2.8
+ VTOTC=-2.5m IS=2.5f ISR=25f N=1 NR=2 XTI=3 ALPHA=10u VK=100 CGD=5.4p
+ M=0.33 PB=0.5 FC=0.5 CGS=5.5p)"""

FIXED_OPAMP1 = """\
* pins: non-inverting input, inverting input, positive supply, negative supply, output
.SUBCKT OPAMP1 INP INN VCC VEE OUT
RIN INP INN 2Meg
* transconductance stage driving a single pole: A0 = 100k, f1 = 10 Hz
G1 0 N1 INP INN 1m
R1 N1 0 100Meg
C1 N1 0 159.2p
* output buffer limited to the supplies
E1 N2 0 N1 0 1
ROUT N2 OUT 75
D1 N2 VCC DLIM
D2 VEE N2 DLIM
.MODEL DLIM D (IS=1e-14 N=0.1)
.ENDS OPAMP1"""


# ---------------------------------------------------------------- the files

HEADER = """\
* {title}
* Korvalen model library: entries are separated by lines of five asterisks, and
* each entry's part line gives part number, simulator name, type, sub-type and
* description.{extra}
* Written by data/models/make_libraries.py from the makers' data-sheet figures.
"""


def entry(src, lines, sym=None, after=None):
    text = ["*****", "*SRC=" + ";".join(src)]
    if sym:
        text.append("*SYM=" + sym)
    text += lines
    if after:
        text.append(after)
    return text


def symbol_for_pins(count):
    return "%02dpin" % count


def write_library(folder, name, title, entries, extra=""):
    lines = HEADER.format(title=title, extra=extra).splitlines()
    for e in entries:
        lines += e
    lines.append("*****")
    with open(os.path.join(folder, name), "w", newline="") as out:
        out.write("\r\n".join(lines) + "\r\n")


def part(name, kind, sub, desc, lines, sym=None, after=None):
    """An entry whose part number and simulator name are both the model's name."""
    return entry((name, name, kind, sub, desc), lines, sym=sym, after=after)


def macro_part(name, kind, sub, desc, text, pins):
    """The entry of a macro model: its subcircuit text and the symbol of its pin count."""
    return part(name, kind, sub, desc, text.splitlines(), sym=symbol_for_pins(pins))


def bjt_part(name, pnp, sub, figures, desc):
    """A transistor of the BJT tables; figures are the columns after the rated VCEO."""
    icmax, (hfe, ic_hfe), (vbe, ic_vbe), (vcesat, ic_sat), ft, cobo, cibo, vaf = figures
    return part(name, "BJTs PNP" if pnp else "BJTs NPN", sub, desc,
                bjt_model(name, pnp, icmax, hfe, ic_hfe, vbe, ic_vbe, vcesat, ic_sat, ft, cobo, cibo, vaf))


def mosfet_description(p, sub, vds, idmax, rds, vgs):
    channel = "P-channel" if p else "N-channel"
    if rds < 1:
        return "%g V %g A %s %s MOSFET, %g mohm at %g V" % (vds, idmax, channel, sub.lower(), rds * 1e3, vgs)
    return "%g V %g mA %s %s MOSFET, %g ohm at %g V" % (vds, idmax * 1e3, channel, sub.lower(), rds, vgs)


def write_diodes(folder):
    signal = [
        part("1N4148", "Diodes", "Small signal", "100 V 200 mA fast switching diode",
             [".MODEL 1N4148 D (IS=2.52n RS=0.568 N=1.752 CJO=4p M=0.4 VJ=0.75", "+ TT=20n BV=100 IBV=100u)"]),
        part("1N914", "Diodes", "Small signal", "100 V 200 mA fast switching diode",
             [".MODEL 1N914 D (IS=2.52n RS=0.568 N=1.752 CJO=4p M=0.4 TT=20n BV=100 IBV=100u)"]),
    ] + [part(n, "Diodes", "Small signal", d, diode_model(n, p, bv, cj, vr, trr))
         for n, p, bv, cj, vr, trr, d in SIGNAL_DIODES]
    write_library(folder, "diodes.lib", "Small-signal diodes", signal)

    rectifiers = [
        part("1N4001", "Diodes", "Rectifier", "50 V 1 A general purpose rectifier",
             [".MODEL 1N4001 D (IS=14.11n RS=33.89m N=1.984 CJO=25.89p M=0.44 VJ=0.325", "+ TT=5.7u BV=75 IBV=10u)"]),
        part("1N4007", "Diodes", "Rectifier", "1000 V 1 A general purpose rectifier",
             [".MODEL 1N4007 D (IS=7.02767n RS=0.0341512 N=1.80803 EG=1.05743 XTI=5",
              "+ BV=1000 IBV=5e-08 CJO=1e-11 VJ=0.7 M=0.5 FC=0.5 TT=1e-07)"]),
    ] + [part(n, "Diodes", sub, d, diode_model(n, p, bv, cj, vr, trr)) for n, p, bv, cj, vr, trr, sub, d in RECTIFIERS]
    write_library(folder, "rectifiers.lib", "Rectifier and fast-recovery diodes", rectifiers)

    schottky = [
        part("1N5819", "Diodes", "Schottky", "40 V 1 A Schottky barrier rectifier",
             [".MODEL 1N5819 D (IS=31.7u RS=0.051 N=1.373 CJO=110p M=0.35 VJ=0.347", "+ EG=0.69 XTI=2 BV=40 IBV=1m)"]),
    ] + [part(n, "Diodes", "Schottky", d, diode_model(n, p, bv, cj, vr, 0, schottky=True, ibv=1e-3))
         for n, p, bv, cj, vr, d in SCHOTTKY]
    write_library(folder, "schottky.lib", "Schottky diodes and rectifiers", schottky)

    zeners = []
    for n, vz, izt, zzt, watts in ZENERS:
        desc = "%g V %s Zener, Izt %g mA" % (vz, "1 W" if watts >= 1 else "500 mW", izt)
        # The comment after the model names it a Zener, so that the index
        # draws it with the Zener symbol.
        zeners.append(part(n, "Diodes", "Zener", desc, zener_model(n, vz, izt, zzt, watts),
                           after="* Zener diode: %g V at %g mA" % (vz, izt)))
    write_library(folder, "zeners.lib", "Zener diodes", zeners,
                  extra="\n* A Zener's description gives its voltage at the test current Izt.")

    leds = [part(n, "Diodes", "LED", d, led_model(n, vf, nn, rs, eg, cj)) for n, vf, nn, rs, eg, cj, d in LEDS]
    write_library(folder, "leds.lib", "Light-emitting diodes", leds)


def write_transistors(folder):
    small = [FIXED_BJTS.splitlines()]
    small += [bjt_part(n, pnp, sub, figures, d) for n, pnp, sub, _vceo, *figures, d in SMALL_BJTS]
    write_library(folder, "bipolar.lib", "Small-signal NPN and PNP transistors", small)

    power = [bjt_part(n, pnp, "Power", figures, d) for n, pnp, _vceo, *figures, d in POWER_BJTS]
    write_library(folder, "bipolar_power.lib", "Power NPN and PNP transistors", power)

    jfets = [FIXED_JFETS.splitlines()] + [
        part(n, "JFETs P" if p else "JFETs N", sub, d, jfet_model(n, p, vto, idss, lam, ciss, crss, rs))
        for n, p, sub, vto, idss, lam, ciss, crss, rs, d in JFETS]
    write_library(folder, "jfet.lib", "Junction field-effect transistors", jfets)

    small_mos, power_mos = [], []
    for n, p, sub, vds, idmax, rds, vgs, vth, ciss, coss, crss in MOSFETS:
        e = part(n, "MOSFETs P" if p else "MOSFETs N", sub, mosfet_description(p, sub, vds, idmax, rds, vgs),
                 mosfet_model(n, p, rds, vgs, vth, ciss, coss, crss))
        (small_mos if sub == "Small signal" else power_mos).append(e)
    level1 = "\n* Level 1 models for the default channel width and length."
    write_library(folder, "mosfet.lib", "Small-signal MOSFETs", small_mos, extra=level1)
    write_library(folder, "mosfet_power.lib", "Power MOSFETs", power_mos, extra=level1)


def write_macro_models(folder):
    opamps = [macro_part("OPAMP1", "Op-Amps", "Generic",
                         "generic single-pole op-amp, 100 dB, 1 MHz, rail-limited output", FIXED_OPAMP1, 5)]
    opamps += [macro_part(row[0], "Op-Amps", row[1], row[-1], opamp_text(row), 5) for row in OPAMPS]
    write_library(folder, "opamp.lib", "Operational amplifier macro models", opamps)

    comparators = [macro_part(row[0], "Comparators", row[1], row[-1], comparator_text(row), 5) for row in COMPARATORS]
    write_library(folder, "comparators.lib", "Comparator macro models", comparators)

    references = [macro_part(n, "References", "Shunt", d, shunt_text(n, v, rz, imin, False), 2)
                  for n, v, rz, imin, d in SHUNTS]
    references += [macro_part(n, "References", "Shunt adjustable", d, shunt_text(n, v, rz, imin, True), 3)
                   for n, v, rz, imin, d in ADJ_SHUNTS]
    references += [macro_part(n, "References", "Series", d, series_text(n, v, drop, iq, ilim), 3)
                   for n, v, drop, iq, ilim, d in SERIES_REFS]
    write_library(folder, "references.lib", "Voltage reference macro models", references,
                  extra="\n* A reference's description begins with its voltage.")

    regulators = [macro_part(n, "Regulators", sub, d, series_text(n, v, drop, iq, ilim), 3)
                  for n, v, drop, iq, ilim, sub, d in REGULATORS]
    regulators += [macro_part(n, "Regulators", "Adjustable", d, adjustable_text(n, v, drop, iadj, iq, ilim), 3)
                   for n, v, drop, iadj, iq, ilim, d in ADJ_REGULATORS]
    write_library(folder, "regulators.lib", "Voltage regulator macro models", regulators,
                  extra="\n* A regulator's description begins with its output voltage (adjustable: its reference).")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "root", "pr")
    write_diodes(folder)
    write_transistors(folder)
    write_macro_models(folder)


if __name__ == "__main__":
    main()
