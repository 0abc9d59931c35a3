"""Packet faults that a test asks for: drop, duplicate, reorder, delay, truncate or corrupt the
next packets, random faults at given rates, or silence."""

import random

from .codec import FLAG_RELIABLE, FLAG_RESENT

COUNTED = ("drop", "duplicate", "reorder", "delay", "truncate", "corrupt")


class FaultInjector:
    """One direction's faults. process() hands each packet to emit(data, injected) zero, one
    or two times, now or later; injected marks a copy that the fault made."""

    def __init__(self, loop, name):
        self.loop = loop
        self.name = name
        self.clear()

    def clear(self):
        self.counts = dict.fromkeys(COUNTED, 0)
        self.delay_ms = 200
        self.truncate_to = None
        self.corrupt_offset = -1
        self.reorder_window_ms = 200
        self.duplicate_as_resend = True
        self.silent = False
        self.rates = {"drop": 0.0, "duplicate": 0.0, "reorder": 0.0}
        self.spare_resends = True
        self.rng = random.Random(1)
        self.held = None
        self.held_timer = None
        self.applied = dict.fromkeys(COUNTED + ("silent",), 0)

    def configure(self, options):
        """Adds to the counts and sets the options of a control request."""
        if options.get("clear"):
            held = self.held
            applied = self.applied
            self.clear()
            self.held = held
            self.applied = applied
        for key in COUNTED:
            if key in options:
                value = int(options[key])
                if value < 0:
                    raise ValueError("%s must not be negative" % key)
                self.counts[key] += value
        for key, attr in (("delay_ms", "delay_ms"), ("truncate_to", "truncate_to"),
                          ("corrupt_offset", "corrupt_offset"), ("reorder_window_ms", "reorder_window_ms"),
                          ("duplicate_as_resend", "duplicate_as_resend"), ("silent", "silent"),
                          ("spare_resends", "spare_resends")):
            if key in options:
                setattr(self, attr, options[key])
        if "random" in options:
            rnd = options["random"] or {}
            for key in self.rates:
                value = float(rnd.get(key, 0.0))
                if not 0.0 <= value <= 1.0:
                    raise ValueError("random %s rate must lie in 0..1" % key)
                self.rates[key] = value
            self.rng = random.Random(rnd.get("seed", 1))
            if "spare_resends" in rnd:
                self.spare_resends = bool(rnd["spare_resends"])

    def state(self):
        return {"pending": dict(self.counts), "applied": dict(self.applied), "silent": self.silent,
                "random": dict(self.rates), "holding": self.held is not None}

    def _pick(self, data):
        for key in COUNTED:
            if self.counts[key] > 0:
                self.counts[key] -= 1
                return key
        if any(self.rates.values()):
            if self.spare_resends and data and data[0] & FLAG_RESENT:
                return None
            r = self.rng.random()
            edge = 0.0
            for key in ("drop", "duplicate", "reorder"):
                edge += self.rates[key]
                if r < edge:
                    return key
        return None

    def process(self, data, emit):
        if self.silent:
            self.applied["silent"] += 1
            return "silent"
        fault = self._pick(data)
        if fault:
            self.applied[fault] += 1
        if fault == "drop":
            self._release(emit)
            return fault
        if fault == "truncate":
            cut = self.truncate_to if self.truncate_to is not None else len(data) // 2
            data = data[:max(0, int(cut))]
        elif fault == "corrupt":
            buf = bytearray(data)
            if buf:
                buf[int(self.corrupt_offset) % len(buf)] ^= 0xFF
            data = bytes(buf)
        elif fault == "delay":
            self.loop.call_later(self.delay_ms / 1000.0, emit, data, False)
            return fault
        elif fault == "reorder":
            if self.held is None:
                self.held = (data, emit)
                self.held_timer = self.loop.call_later(self.reorder_window_ms / 1000.0, self._release, None)
                return fault
        emit(data, False)
        if fault == "duplicate":
            copy = bytearray(data)
            if self.duplicate_as_resend and copy and copy[0] & FLAG_RELIABLE:
                copy[0] |= FLAG_RESENT
            emit(bytes(copy), True)
        self._release(emit)
        return fault

    def _release(self, _emit):
        """Sends the packet held back for reordering, after the one that overtook it."""
        if self.held is None:
            return
        data, emit = self.held
        self.held = None
        if self.held_timer:
            self.held_timer.cancel()
            self.held_timer = None
        emit(data, False)
