"""The grid's HTTP side: the seed capability, the event queue's long poll and the asset
capability, driven the way the client drives them."""

import http.client as httpclient
import unittest
import urllib.error
import uuid

from testgrid import sd

from .support import WAIT, RunningGrid, http


def post_sd(url, value, form="xml"):
    body = sd.to_xml(value) if form == "xml" else sd.to_notation(value).encode()
    return http("POST", url, body, {"Content-Type": "application/vxsd+xml", "Accept": "application/vxsd+xml"})


class SeedCapabilityTest(unittest.TestCase):
    def setUp(self):
        self.grid = RunningGrid()

    def tearDown(self):
        self.grid.stop()

    def test_names_map_to_urls_on_the_same_server(self):
        status, headers, body = post_sd(self.grid.ports["seed_capability"], ["EventQueueGet", "ViewerAsset", "NoSuchCap"])
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "application/vxsd+xml")
        caps = sd.from_xml(body)
        self.assertEqual(sorted(caps), ["EventQueueGet", "ViewerAsset"])
        prefix = "http://127.0.0.1:%d/cap/" % self.grid.ports["caps_port"]
        self.assertTrue(all(url.startswith(prefix) for url in caps.values()))
        self.grid.call("/capabilities", {"add": {"Extra": "http://127.0.0.1:1/x"}})
        status, _, body = post_sd(self.grid.ports["seed_capability"], ["Extra"], form="notation")
        self.assertEqual(sd.from_xml(body), {"Extra": "http://127.0.0.1:1/x"})
        log = self.grid.call("/http-log", method="GET")["log"]
        self.assertEqual(log[0]["names"], ["EventQueueGet", "ViewerAsset", "NoSuchCap"])
        self.assertEqual(log[0]["headers"], {"content-type": "application/vxsd+xml", "accept": "application/vxsd+xml"})

    def test_a_request_that_is_not_a_list_of_names_is_refused(self):
        status, _, _ = post_sd(self.grid.ports["seed_capability"], {"EventQueueGet": True})
        self.assertEqual(status, 400)
        self.assertEqual([v["kind"] for v in self.grid.violations()], ["bad-seed-request"])
        status, _, _ = http("POST", self.grid.ports["seed_capability"].replace("/seed/", "/seed/00"), sd.to_xml([]))
        self.assertEqual(status, 404)


class PostedMessageTest(unittest.TestCase):
    def setUp(self):
        self.grid = RunningGrid()
        self.url = sd.from_xml(post_sd(self.grid.ports["seed_capability"], ["UntrustedSimulatorMessage"])[2])[
            "UntrustedSimulatorMessage"]

    def tearDown(self):
        self.grid.stop()

    def test_posted_message_is_recorded_and_checked_against_its_template(self):
        good = {"Data": [{"Serial": b"\x00\x00\x00\x07", "Payload": "hi"}]}
        self.assertEqual(post_sd(self.url, {"message": "TestHigh", "body": good})[0], 200)
        record = self.grid.received(message="TestHigh", count=1, wait=WAIT)[0]
        self.assertEqual((record["via"], record["body"]), ("http", {"Data": [{"Serial": {"hex": "00000007"}, "Payload": "hi"}]}))
        self.assertEqual(self.grid.violations(), [])
        cases = [
            ({"Data": [{"Serial": 7, "Payload": "hi"}]}, "wrong-field-size"),
            ({"Data": [{"Payload": "hi"}]}, "missing-variable"),
            ({"Other": []}, "unknown-block"),
        ]
        for i, (body, kind) in enumerate(cases):
            with self.subTest(kind=kind):
                post_sd(self.url, {"message": "TestHigh", "body": body})
                self.assertEqual(self.grid.violations()[i]["kind"], kind)


class EventQueueTest(unittest.TestCase):
    def setUp(self):
        self.grid = RunningGrid(eq_idle_timeout=0.2)
        self.url = sd.from_xml(post_sd(self.grid.ports["seed_capability"], ["EventQueueGet"])[2])["EventQueueGet"]
        self.ack = None

    def tearDown(self):
        self.grid.stop()

    def poll(self):
        """One poll the way the client's loop makes it: (status, events); a dropped
        connection answers (None, [])."""
        try:
            status, _, body = post_sd(self.url, {"ack": self.ack, "done": False})
        except (urllib.error.URLError, httpclient.HTTPException, ConnectionError):
            return None, []
        if status != 200:
            return status, []
        reply = sd.from_xml(body)
        self.ack = reply["id"]
        return status, reply["events"]

    def queue(self, first, count):
        events = [{"message": "TestHigh", "body": {"Data": {"Serial": n, "Payload": "e%d" % n}}}
                  for n in range(first, first + count)]
        self.grid.call("/events", {"events": events})

    def test_events_arrive_once_in_order_across_idle_time_outs_and_a_dropped_connection(self):
        got = []
        outcomes = []
        self.queue(0, 30)
        status, events = self.poll()
        got += events
        outcomes.append(status)
        status, events = self.poll()  # nothing queued: the poll is held, then times out
        outcomes.append(status)
        self.queue(30, 30)
        self.grid.call("/eventqueue", {"drop_next": 1})
        status, events = self.poll()
        outcomes.append(status)
        self.assertEqual(events, [])
        status, events = self.poll()  # same ack again: the lost batch comes back
        got += events
        outcomes.append(status)
        self.queue(60, 40)
        while len(got) < 100:
            status, events = self.poll()
            got += events
        self.poll()  # acknowledges the last batch
        self.assertEqual(outcomes, [200, 502, None, 200])
        serials = [int.from_bytes(e["body"]["Data"][0]["Serial"], "big") for e in got]
        self.assertEqual(serials, list(range(100)))
        self.assertEqual({e["message"] for e in got}, {"TestHigh"})
        self.assertEqual(got[5]["body"]["Data"][0]["Payload"], "e5")
        state = self.grid.call("/eventqueue", {"wait_confirmed": 100, "wait": WAIT})
        self.assertEqual((state["confirmed"], state["pending"], state["unconfirmed"]), (100, 0, 0))

    def test_held_poll_answers_as_soon_as_an_event_is_queued(self):
        self.grid.call("/eventqueue", {"idle_timeout": WAIT * 2})
        import threading
        result = {}
        poller = threading.Thread(target=lambda: result.update(reply=self.poll()))
        poller.start()
        self.grid.call("/eventqueue", {"wait_polling": True, "wait": WAIT})
        self.grid.call("/events", {"events": [{"message": "EstablishAgentCommunication",
                                               "notation": "{'seed-capability':'http://127.0.0.1:1/x'}"}]})
        poller.join(WAIT)
        status, events = result["reply"]
        self.assertEqual((status, events), (200, [{"message": "EstablishAgentCommunication",
                                                   "body": {"seed-capability": "http://127.0.0.1:1/x"}}]))

    def test_idle_reply_and_failures_can_be_chosen(self):
        self.grid.call("/eventqueue", {"idle_reply": "empty", "fail_next": 1, "fail_status": 503})
        self.assertEqual(self.poll(), (503, []))
        self.assertEqual(self.poll(), (200, []))
        status, _, _ = post_sd(self.url, ["not", "a", "map"])
        self.assertEqual(status, 400)
        self.assertEqual([v["kind"] for v in self.grid.violations()], ["bad-event-poll"])


class AssetCapabilityTest(unittest.TestCase):
    DATA = bytes(range(256)) * 4

    def setUp(self):
        self.grid = RunningGrid()
        self.id = uuid.uuid4()
        self.grid.call("/assets", {"id": str(self.id), "type": "texture", "hex": self.DATA.hex()})
        caps = sd.from_xml(post_sd(self.grid.ports["seed_capability"], ["ViewerAsset"])[2])
        self.url = caps["ViewerAsset"] + "/?texture_id=%s" % self.id

    def tearDown(self):
        self.grid.stop()

    def test_byte_ranges(self):
        size = len(self.DATA)
        cases = [
            (None, 200, self.DATA, None),
            ("bytes=0-99", 206, self.DATA[:100], "bytes 0-99/%d" % size),
            ("bytes=1000-", 206, self.DATA[1000:], "bytes 1000-1023/%d" % size),
            ("bytes=1000-5000", 206, self.DATA[1000:], "bytes 1000-1023/%d" % size),
            ("bytes=-10", 206, self.DATA[-10:], "bytes 1014-1023/%d" % size),
            ("bytes=1024-", 416, b"", "bytes */%d" % size),
        ]
        for range_header, status, body, content_range in cases:
            with self.subTest(range=range_header):
                got_status, headers, got = http("GET", self.url, headers={"Range": range_header} if range_header else {})
                self.assertEqual((got_status, got), (status, body))
                self.assertEqual(headers.get("Content-Range"), content_range)
        self.assertEqual(http("GET", self.url, headers={"Range": "bytes=0-99"})[1]["Content-Type"], "image/x-j2c")

    def test_fetch_in_pieces_gives_the_whole_asset(self):
        got = b""
        while True:
            status, _, piece = http("GET", self.url, headers={"Range": "bytes=%d-%d" % (len(got), len(got) + 299)})
            if status == 416:
                break
            got += piece
            if len(piece) < 300:
                break
        self.assertEqual(got, self.DATA)

    def test_unknown_asset_and_wrong_type_are_not_found(self):
        base = self.url.split("?")[0]
        for query in ("texture_id=%s" % uuid.uuid4(), "mesh_id=%s" % self.id):
            with self.subTest(query=query):
                self.assertEqual(http("GET", base + "?" + query)[0], 404)
        self.assertEqual(http("GET", base + "?texture_id=nonsense")[0], 400)
        self.assertEqual(http("GET", self.url, headers={"Range": "bytes=9-2"})[0], 400)
        self.assertEqual([v["kind"] for v in self.grid.violations()], ["bad-range"])


if __name__ == "__main__":
    unittest.main()
