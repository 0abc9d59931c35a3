#!/usr/bin/python3
"""HTTP peer for the HTTP layer's tests.

Listens on 127.0.0.1 on an ephemeral port (optionally with TLS), prints the port as its first line, and
records every request it receives as one JSON line in the log file (method, path, raw header lines in order,
body length, client port) before answering. Replies are chosen by path:

  /reply?code=C&body=B&ctype=T&hdr=Name:Value...   status C, body B, extra header lines as given
  /bytes?size=N                                    200 with N bytes (i % 251)
  /range?size=N                                    honours "Range: bytes=a-b" / "a-" with 206 and Content-Range
  /fakerange?cr=V&size=N                           206 with Content-Range V and N bytes
  /redirect?n=K                                    302 chain of K hops ending in 200 "done"
  /flaky?key=K&fail=F&code=C&ra=R                  the first F requests of key K answer C (Retry-After R)
  /cut?size=N                                      announces N bytes, sends 10 and closes the connection
  /hang                                            never answers until the client goes away
  /echo                                            200 with the request body and its Content-Type
  /echourl?path=P                                  200 with "X-VX-URL: P"
"""
import argparse
import json
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()
COUNTERS = {}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "peer"
    sys_version = ""

    def log_message(self, fmt, *args):
        pass

    def _record(self, body):
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": [line.rstrip("\r\n") for line in str(self.headers).split("\n") if line.strip()],
            "raw_headers": [f"{k}: {v}" for k, v in self.headers.items()],
            "body_length": len(body),
            "body": body.decode("latin-1"),
            "client_port": self.client_address[1],
        }
        with LOCK:
            with open(self.server.log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps(entry) + "\n")

    def _send(self, code, body=b"", headers=(), ctype="text/plain"):
        self.send_response(code)
        if ctype:
            self.send_header("Content-Type", ctype)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _handle(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length else b""
        self._record(body)
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)

        def arg(name, default=""):
            return query.get(name, [default])[0]

        path = url.path
        if path == "/reply":
            headers = []
            for item in query.get("hdr", []):
                name, _, value = item.partition(":")
                headers.append((name, value))
            ctype = arg("ctype", "text/plain")
            self._send(int(arg("code", "200")), arg("body").encode("latin-1"), headers, ctype)
        elif path == "/bytes":
            size = int(arg("size", "0"))
            self._send(200, bytes(i % 251 for i in range(size)), ctype="application/octet-stream")
        elif path == "/range":
            size = int(arg("size", "0"))
            data = bytes(i % 251 for i in range(size))
            wanted = self.headers.get("Range")
            if wanted and wanted.startswith("bytes="):
                first, _, last = wanted[6:].partition("-")
                first = int(first)
                last = int(last) if last else size - 1
                last = min(last, size - 1)
                self._send(206, data[first:last + 1], [("Content-Range", f"bytes {first}-{last}/{size}")],
                           "application/octet-stream")
            else:
                self._send(200, data, ctype="application/octet-stream")
        elif path == "/fakerange":
            size = int(arg("size", "0"))
            self._send(206, b"x" * size, [("Content-Range", arg("cr"))], "application/octet-stream")
        elif path == "/redirect":
            hops = int(arg("n", "0"))
            if hops > 0:
                self._send(302, b"", [("Location", f"/redirect?n={hops - 1}")])
            else:
                self._send(200, b"done")
        elif path == "/flaky":
            key = arg("key")
            with LOCK:
                seen = COUNTERS.get(key, 0)
                COUNTERS[key] = seen + 1
            if seen < int(arg("fail", "0")):
                headers = [("Retry-After", arg("ra"))] if arg("ra") else []
                self._send(int(arg("code", "503")), b"busy", headers)
            else:
                self._send(200, f"ok after {seen}".encode())
        elif path == "/cut":
            size = int(arg("size", "1000"))
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
        elif path == "/hang":
            # Waits for the client to go away; ends anyway after a minute.
            self.connection.settimeout(0.2)
            end = time.time() + 60
            while time.time() < end:
                try:
                    if self.connection.recv(1, 0) == b"":
                        break
                except (TimeoutError, OSError):
                    continue
            self.close_connection = True
        elif path == "/echo":
            self._send(200, body, ctype=self.headers.get("Content-Type", "application/octet-stream"))
        elif path == "/echourl":
            self._send(200, b"echo", [("X-VX-URL", arg("path"))])
        else:
            self._send(404, b"no such path")

    do_GET = _handle
    do_POST = _handle
    do_PUT = _handle
    do_PATCH = _handle
    do_DELETE = _handle
    do_COPY = _handle
    do_MOVE = _handle
    do_HEAD = _handle


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    server.log_path = args.log
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    # Ends when the test closes our standard input.
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
