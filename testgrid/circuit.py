"""The simulator's state for one client circuit: sequence numbers both ways, reliable packets
waiting for their acknowledgement, acknowledgements owed, pings and liveness."""

import uuid

from .codec import SEQUENCE_MASK

# Received sequence numbers remembered for duplicate detection.
SEEN_LIMIT = 200000


class OutPacket:
    __slots__ = ("sequence", "data", "name", "retries_left", "expiry", "sends")

    def __init__(self, sequence, data, name, retries, expiry):
        self.sequence = sequence
        self.data = data
        self.name = name
        self.retries_left = retries
        self.expiry = expiry
        self.sends = 1


class Circuit:
    def __init__(self, host, now, code=0, agent_id=None, session_id=None):
        self.host = host
        self.code = code
        self.agent_id = agent_id or uuid.UUID(int=0)
        self.session_id = session_id or uuid.UUID(int=0)
        self.endpoint_id = uuid.uuid4()
        self.remote_endpoint_id = None
        self.trusted = False
        self.created = now
        self.last_in = now
        self.out_sequence = 0
        self.unacked = {}
        # sequence -> [copies delivered to the socket, acknowledgements counted]
        self.reliable_history = {}
        self.pending_acks = []
        self.first_ack_time = None
        self.seen = {}  # delivered sequence -> reliable flag, for dropping duplicates
        # what the strict checks saw arrive, before any fault of ours
        self.arrival = {"last": None, "seen": set(), "reliable": {}}
        self.last_new_sequence = None
        self.ping_id = 0
        self.ping_sent = None
        self.pings_unanswered = 0
        self.next_ping = now
        self.last_ping_reply = now
        self.ping_rtt = None
        self.stats = {"packets_in": 0, "packets_out": 0, "reliable_in": 0, "reliable_out": 0,
                      "resends_out": 0, "resends_in": 0, "duplicates_in": 0, "acks_in": 0,
                      "acks_out": 0, "abandoned_out": 0, "sequence_gaps": 0, "pings_in": 0, "pings_out": 0, "ping_replies_in": 0}

    @property
    def name(self):
        return "%s:%d" % self.host

    def next_sequence(self):
        self.out_sequence = (self.out_sequence + 1) & SEQUENCE_MASK
        return self.out_sequence

    def oldest_unacked(self):
        if not self.unacked:
            return self.out_sequence
        above = [s for s in self.unacked if s > self.out_sequence]
        return min(above) if above else min(self.unacked)

    def remember(self, sequence, reliable):
        self.seen[sequence] = reliable
        if len(self.seen) > SEEN_LIMIT:
            for key in list(self.seen)[: SEEN_LIMIT // 10]:
                del self.seen[key]

    def collect_ack(self, sequence, now):
        if not self.pending_acks:
            self.first_ack_time = now
        self.pending_acks.append(sequence)

    def take_acks(self, room):
        taken = self.pending_acks[:room]
        del self.pending_acks[:room]
        return taken

    def state(self, now):
        return {"circuit": self.name, "code": self.code, "agent_id": str(self.agent_id),
                "session_id": str(self.session_id), "trusted": self.trusted,
                "age": now - self.created, "silent_for": now - self.last_in,
                "out_sequence": self.out_sequence, "unacked": sorted(self.unacked),
                "pending_acks": len(self.pending_acks), "pings_unanswered": self.pings_unanswered,
                "last_ping_id": self.ping_id, "ping_rtt": self.ping_rtt, "stats": dict(self.stats)}
