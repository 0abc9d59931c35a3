"""Transfer-manager transfers with the grid: assets it serves, an asset it takes from a client."""

import struct
import unittest
import uuid

from .support import WAIT, GridCase


class TransferTest(GridCase):
    open_circuit = True

    def request(self, transfer_id, source_type, params):
        self.client.send("TransferRequest", {"TransferInfo": [{"TransferID": transfer_id, "ChannelType": 2,
                                                               "SourceType": source_type, "Priority": 100.0,
                                                               "Params": params}]}, reliable=True)

    def packets(self, transfer_id):
        return [b["TransferData"][0] for b in self.client.messages("TransferPacket")
                if b["TransferData"][0]["TransferID"] == transfer_id]

    def info(self, transfer_id):
        self.assertTrue(self.client.pump_until(lambda: any(
            b["TransferInfo"][0]["TransferID"] == transfer_id for b in self.client.messages("TransferInfo"))))
        return [b["TransferInfo"][0] for b in self.client.messages("TransferInfo")
                if b["TransferInfo"][0]["TransferID"] == transfer_id][0]

    def test_asset_estate_and_inventory_item_sources_are_served(self):
        asset = uuid.uuid4()
        content = bytes(range(250)) * 8 + b"\x01"  # 2001 bytes: three packets
        self.grid.call("/assets", {"id": str(asset), "type": "sound", "type_code": 1, "estate_type": 0,
                                   "hex": content.hex()})
        asset_params = asset.bytes + struct.pack("<i", 1)
        cases = [
            (2, asset_params),
            (4, bytes(32) + struct.pack("<i", 0)),
            (3, bytes(80) + asset_params),
        ]
        for source_type, params in cases:
            with self.subTest(source_type=source_type):
                transfer_id = uuid.uuid4()
                self.request(transfer_id, source_type, params)
                info = self.info(transfer_id)
                self.assertEqual((info["Status"], info["Size"], info["Params"]), (0, len(content), params))
                self.assertTrue(self.client.pump_until(lambda: len(self.packets(transfer_id)) == 3))
                packets = self.packets(transfer_id)
                self.assertEqual([(p["Packet"], p["Status"], len(p["Data"])) for p in packets],
                                 [(0, 0, 1000), (1, 0, 1000), (2, 1, 1)])
                self.assertEqual(b"".join(p["Data"] for p in packets), content)
        self.assertEqual(self.grid.violations(), [])

    def test_unknown_asset_and_bad_parameters(self):
        transfer_id = uuid.uuid4()
        self.request(transfer_id, 2, uuid.uuid4().bytes + struct.pack("<i", 1))
        self.assertEqual(self.info(transfer_id)["Status"], -2)
        self.request(uuid.uuid4(), 2, bytes(19))
        kinds = [v["kind"] for v in self.grid.call("/violations", {"count": 1, "wait": WAIT})["violations"]]
        self.assertEqual(kinds, ["transfer-params"])

    def send_packet(self, transfer_id, packet, status, data):
        self.client.send("TransferPacket", {"TransferData": [{"TransferID": transfer_id, "ChannelType": 2,
                                                              "Packet": packet, "Status": status, "Data": data}]},
                         reliable=True)

    def test_grid_takes_an_asset_from_the_client_in_packet_order(self):
        asset = uuid.uuid4()
        transfer_id = self.grid.call("/transfer-request", {"asset_id": str(asset), "asset_type": 1})["id"]
        self.assertTrue(self.client.pump_until(lambda: self.client.messages("TransferRequest")))
        request = self.client.messages("TransferRequest")[0]["TransferInfo"][0]
        self.assertEqual((str(request["TransferID"]), request["SourceType"], request["Params"]),
                         (transfer_id, 2, asset.bytes + struct.pack("<i", 1)))
        tid = uuid.UUID(transfer_id)
        self.send_packet(tid, 1, 1, b"b" * 10)  # before its info and out of order: held
        self.send_packet(tid, 0, 0, b"a" * 1000)
        self.client.send("TransferInfo", {"TransferInfo": [{"TransferID": tid, "ChannelType": 2, "TargetType": 0,
                                                            "Status": 0, "Size": 1010, "Params": request["Params"]}]})
        state = self.grid.call("/transfers", {"id": transfer_id, "wait": WAIT})["transfers"][0]
        self.assertEqual((state["status"], bytes.fromhex(state["hex"])), ("complete", b"a" * 1000 + b"b" * 10))
        self.assertEqual(self.grid.violations(), [])

        self.send_packet(tid, 1, 1, b"b")
        self.assertEqual(self.grid.call("/violations", {"count": 1, "wait": WAIT})["violations"][0]["kind"],
                         "transfer-unknown-id")

    def test_abort_is_answered(self):
        asset = uuid.uuid4()
        transfer_id = uuid.UUID(self.grid.call("/transfer-request", {"asset_id": str(asset)})["id"])
        self.client.send("TransferAbort", {"TransferInfo": [{"TransferID": transfer_id, "ChannelType": 2}]})
        self.assertTrue(self.client.pump_until(lambda: self.client.messages("TransferAbort")))
        state = self.grid.call("/transfers", {"id": str(transfer_id), "wait": WAIT})["transfers"][0]
        self.assertEqual(state["status"], "aborted")


if __name__ == "__main__":
    unittest.main()
