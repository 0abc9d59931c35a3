"""A small HTTP/1.1 server on asyncio streams: persistent connections, Content-Length and
chunked request bodies, "Expect: 100-continue", and handlers that may answer late (long
polls) or drop the connection without an answer."""

import asyncio
import urllib.parse

MAX_HEADER_BYTES = 64 * 1024
MAX_BODY_BYTES = 64 * 1024 * 1024

REASONS = {200: "OK", 204: "No Content", 206: "Partial Content", 400: "Bad Request", 403: "Forbidden",
           404: "Not Found", 405: "Method Not Allowed", 411: "Length Required", 413: "Payload Too Large",
           416: "Range Not Satisfiable", 499: "Client Closed Request", 500: "Internal Server Error",
           502: "Bad Gateway", 503: "Service Unavailable", 504: "Gateway Timeout"}


class Request:
    __slots__ = ("method", "target", "path", "query", "headers", "body", "peer")

    def header(self, name, default=None):
        return self.headers.get(name.lower(), default)


class Response:
    __slots__ = ("status", "headers", "body")

    def __init__(self, status=200, body=b"", headers=None):
        self.status = status
        self.body = body
        self.headers = dict(headers or {})


class DropConnection(Exception):
    """Raised by a handler to close the connection without any answer."""


class HTTPServer:
    def __init__(self, handler, name="http"):
        self.handler = handler
        self.name = name
        self.server = None
        self.port = None
        self.connections = set()

    async def start(self, port=0):
        self.server = await asyncio.start_server(self._serve, host="127.0.0.1", port=port)
        self.port = self.server.sockets[0].getsockname()[1]
        return self.port

    async def close(self):
        if self.server:
            self.server.close()
            for writer in list(self.connections):
                writer.close()
            await self.server.wait_closed()

    async def _read_request(self, reader, writer):
        try:
            head = await reader.readuntil(b"\r\n\r\n")
        except asyncio.LimitOverrunError:
            raise ValueError("header too large") from None
        if len(head) > MAX_HEADER_BYTES:
            raise ValueError("header too large")
        lines = head.decode("iso-8859-1").split("\r\n")
        parts = lines[0].split(" ")
        if len(parts) != 3 or not parts[2].startswith("HTTP/1."):
            raise ValueError("bad request line %r" % lines[0])
        req = Request()
        req.method, req.target = parts[0], parts[1]
        req.headers = {}
        for line in lines[1:]:
            if not line:
                continue
            name, sep, value = line.partition(":")
            if not sep:
                raise ValueError("bad header line %r" % line)
            req.headers[name.strip().lower()] = value.strip()
        split = urllib.parse.urlsplit(req.target)
        req.path = urllib.parse.unquote(split.path)
        req.query = dict(urllib.parse.parse_qsl(split.query, keep_blank_values=True))
        req.peer = writer.get_extra_info("peername")
        if req.header("expect", "").lower() == "100-continue":
            writer.write(b"HTTP/1.1 100 Continue\r\n\r\n")
        if "chunked" in req.header("transfer-encoding", "").lower():
            body = bytearray()
            while True:
                size_line = await reader.readuntil(b"\r\n")
                size = int(size_line.split(b";")[0].strip(), 16)
                if size == 0:
                    while (await reader.readuntil(b"\r\n")) != b"\r\n":
                        pass
                    break
                if len(body) + size > MAX_BODY_BYTES:
                    raise ValueError("body too large")
                body += await reader.readexactly(size)
                await reader.readexactly(2)
            req.body = bytes(body)
        else:
            length = int(req.header("content-length", "0") or 0)
            if length < 0 or length > MAX_BODY_BYTES:
                raise ValueError("bad content length")
            req.body = await reader.readexactly(length) if length else b""
        return req

    async def _serve(self, reader, writer):
        self.connections.add(writer)
        try:
            while True:
                try:
                    req = await self._read_request(reader, writer)
                except (asyncio.IncompleteReadError, ConnectionError):
                    return
                except ValueError as err:
                    self._write(writer, Response(400, str(err).encode()), close=True)
                    return
                try:
                    resp = await self.handler(req)
                except DropConnection:
                    return
                except asyncio.CancelledError:
                    raise
                except Exception as err:  # a handler fault answers 500 and the server goes on
                    resp = Response(500, ("internal error: %r" % err).encode())
                close = req.header("connection", "").lower() == "close"
                self._write(writer, resp, close=close, head=req.method == "HEAD")
                await writer.drain()
                if close:
                    return
        except (ConnectionError, asyncio.CancelledError):
            return
        finally:
            self.connections.discard(writer)
            writer.close()

    @staticmethod
    def _write(writer, resp, close=False, head=False):
        body = resp.body if isinstance(resp.body, (bytes, bytearray)) else str(resp.body).encode()
        lines = ["HTTP/1.1 %d %s" % (resp.status, REASONS.get(resp.status, "Status"))]
        headers = dict(resp.headers)
        headers["Content-Length"] = str(len(body))
        if close:
            headers["Connection"] = "close"
        for name, value in headers.items():
            lines.append("%s: %s" % (name, value))
        writer.write(("\r\n".join(lines) + "\r\n\r\n").encode("iso-8859-1"))
        if not head:
            writer.write(body)
