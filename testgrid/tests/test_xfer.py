"""Xfer transfers with the grid: files and cached assets it serves, files it asks a client for."""

import struct
import unittest
import uuid

from .support import WAIT, GridCase

LAST = 0x80000000


class XferTest(GridCase):
    open_circuit = True

    def request(self, xfer_id, filename="", vfile=uuid.UUID(int=0), vtype=-1, big=False):
        self.client.send("RequestXfer", {"XferID": [{"ID": xfer_id, "Filename": filename, "FilePath": 4,
                                                     "DeleteOnCompletion": False, "UseBigPackets": big,
                                                     "VFileID": vfile, "VFileType": vtype}]}, reliable=True)

    def download(self, xfer_id, confirm=True):
        """Takes packets until the last one, confirming each; returns (size, data, packet numbers)."""
        numbers, data, size = [], b"", None
        while not numbers or not numbers[-1] & LAST:
            seen = len(self.client.messages("SendXferPacket"))
            self.assertTrue(self.client.pump_until(lambda: len(self.client.messages("SendXferPacket")) > seen))
            body = self.client.messages("SendXferPacket")[-1]
            self.assertEqual(body["XferID"][0]["ID"], xfer_id)
            number = body["XferID"][0]["Packet"]
            piece = body["DataPacket"][0]["Data"]
            if not numbers:
                size, piece = struct.unpack_from("<i", piece)[0], piece[4:]
            numbers.append(number)
            data += piece
            if confirm:
                self.client.send("ConfirmXferPacket", {"XferID": [{"ID": xfer_id, "Packet": number & 0x0FFFFFFF}]})
        return size, data, numbers

    def xfer(self, xfer_id):
        state = self.grid.call("/xfers", {"id": xfer_id, "wait": WAIT})
        return [x for x in state["xfers"] if x["id"] == xfer_id][0]

    def test_file_and_cached_asset_are_served_in_confirmed_packets(self):
        content = bytes(range(256)) * 10
        self.grid.call("/files", {"name": "inventory_1.tmp", "hex": content.hex()})
        self.request(11, "inventory_1.tmp")
        self.assertEqual(self.download(11), (2560, content, [0, 1, 2 | LAST]))
        self.assertEqual(self.xfer(11)["status"], "done")

        self.request(12, "inventory_1.tmp", big=True)
        self.assertEqual(self.download(12), (2560, content, [0 | LAST]))

        asset = uuid.uuid4()
        self.grid.call("/assets", {"id": str(asset), "type": "notecard", "type_code": 7, "hex": "00" * 1000})
        self.request(13, vfile=asset, vtype=7)
        self.assertEqual(self.download(13), (1000, bytes(1000), [0 | LAST]))
        self.assertEqual(self.grid.violations(), [])

    def test_missing_and_empty_files_are_refused_with_abort(self):
        self.grid.call("/files", {"name": "empty.tmp", "hex": ""})
        cases = [(21, {"filename": "missing.tmp"}, -43), (22, {"filename": "empty.tmp"}, -44),
                 (23, {"vfile": uuid.uuid4(), "vtype": 0}, -43)]
        for xfer_id, args, result in cases:
            with self.subTest(args=args):
                self.request(xfer_id, **args)
                self.assertTrue(self.client.pump_until(
                    lambda: any(b["XferID"][0]["ID"] == xfer_id for b in self.client.messages("AbortXfer"))))
                abort = [b for b in self.client.messages("AbortXfer") if b["XferID"][0]["ID"] == xfer_id][0]
                self.assertEqual(abort["XferID"][0]["Result"], result)

    def test_unconfirmed_packet_is_resent_then_the_xfer_aborted(self):
        self.grid.call("/config", {"xfer_resend_timeout": 0.05, "xfer_retries": 2})
        self.grid.call("/files", {"name": "f.tmp", "hex": "01" * 10})
        self.request(31, "f.tmp")
        self.assertTrue(self.client.pump_until(lambda: self.client.messages("AbortXfer")))
        packets = [b["XferID"][0]["Packet"] for b in self.client.messages("SendXferPacket")]
        self.assertEqual(packets, [LAST] * 3)
        self.assertEqual(self.client.messages("AbortXfer")[0]["XferID"][0]["Result"], -23016)
        self.assertEqual(self.xfer(31)["status"], "aborted")

    def send_data(self, xfer_id, number, data):
        self.client.send("SendXferPacket", {"XferID": [{"ID": xfer_id, "Packet": number}], "DataPacket": [{"Data": data}]})

    def test_grid_takes_a_file_from_the_client(self):
        xfer_id = self.grid.call("/xfer-request", {"filename": "upload.tmp", "file_path": 4})["id"]
        self.assertTrue(self.client.pump_until(lambda: self.client.messages("RequestXfer")))
        request = self.client.messages("RequestXfer")[0]["XferID"][0]
        self.assertEqual((request["ID"], request["Filename"], request["VFileType"]), (xfer_id, b"upload.tmp\x00", -1))
        content = bytes(range(200)) * 6
        self.send_data(xfer_id, 0, struct.pack("<i", len(content)) + content[:1000])
        self.send_data(xfer_id, 0, struct.pack("<i", len(content)) + content[:1000])  # a resend: confirmed again
        self.send_data(xfer_id, 1 | LAST, content[1000:])
        state = self.xfer(xfer_id)
        self.assertEqual((state["status"], bytes.fromhex(state["hex"])), ("complete", content))
        self.assertTrue(self.client.pump_until(lambda: len(self.client.messages("ConfirmXferPacket")) >= 3))
        self.assertEqual([b["XferID"][0]["Packet"] for b in self.client.messages("ConfirmXferPacket")], [0, 0, 1])
        self.assertEqual(self.grid.violations(), [])

    def test_faults_of_a_sending_client_are_reported(self):
        xfer_id = self.grid.call("/xfer-request", {"filename": "upload.tmp"})["id"]
        cases = [
            (lambda: self.send_data(xfer_id + 1, 0, b"\x00" * 8), "xfer-unknown-id"),
            (lambda: self.send_data(xfer_id, 2, b"\x00" * 8), "xfer-sequence"),
            (lambda: self.send_data(xfer_id, 0, struct.pack("<i", 2000) + bytes(500)), "xfer-data-size"),
            (lambda: self.send_data(xfer_id, 1 | LAST, bytes(10)), "xfer-size"),
            (lambda: self.send_data(xfer_id, 5, bytes(7685)), "xfer-data-size"),
        ]
        for i, (act, kind) in enumerate(cases):
            act()
            violations = self.grid.call("/violations", {"count": i + 1, "wait": WAIT})["violations"]
            self.assertEqual(violations[-1]["kind"], kind)


if __name__ == "__main__":
    unittest.main()
