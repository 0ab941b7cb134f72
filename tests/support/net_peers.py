#!/usr/bin/env python3
"""Peers for the network tests, listening on 127.0.0.1 at a port the system picks.

  net_peers.py files FOLDER          an HTTP/1.1 server of the folder's files, with a few
                                     routes of its own (below)
  net_peers.py script SCRIPT OUTDIR  plays a script of exact bytes, connection after
                                     connection, and keeps what each connection sent
  net_peers.py transfer FOLDER       a save-transfer server (below) keeping its files in
                                     FOLDER

Both print "PORT <n>" on one line once they listen. The file server runs until its
standard input closes; the scripted peer ends after the script's last connection, or
when its input closes.

Routes of the file server besides the files:
  GET  /status/<code>      that status, body "status <code>"
  GET  /redirect/<n>       302 to /redirect/<n-1> (a relative location); /redirect/0 is
                           200 "arrived"
  GET  /redirect-to?<url>  302 to the URL (percent-decoded)
  GET  /loop               302 to /loop
  GET  /slow/<ms>          the headers at once, the 4-byte body "slow" after <ms>
  GET  /chunked/<n>        n pattern bytes, chunked in pieces of up to 1000 bytes
  GET  /onechunk/<n>       n pattern bytes as one chunk
  GET  /close              a body without length, ended by closing the connection
  GET  /empty              200 with an empty body
  GET  /headers            the request's header lines as the body
  POST /echo               "<content-type>\\n" followed by the request body
  POST /redirect/<n>       302 to /page.txt

The save-transfer server answers at any path:
  GET  ?mode=info&appname=A&id=I&pass=P&filename=F  "OK,<time>" (0 for no copy)
  GET  ?mode=down&...                                the copy's bytes (404 without one)
  POST multipart: mode=up, appname, id, pass, filename, filetime, file
                                                     "OK", keeping the file with its time
Its copies are FOLDER/store/<A>/<I>/<F>, each name percent-encoded with every byte but
letters, digits and "-._~" escaped, and a copy's time is its modification time.
FOLDER/replies.json, read at every request, can answer a mode in its place:
  {"<mode>": {"status": 200, "body": "..."}} or {"<mode>": {"silent": true}}, which
  reads the request and never answers. Bodies are code points 0-255 sent as bytes.
  An answer may also have "times": n (the body n times over, written a mebibyte at a
  time), "chunked": true (sent in chunks of 64 KiB instead of with a length) and
  "byte_every": ms (the whole reply, head included, sent one byte at a time, ms apart;
  the server stops when the client has gone).
Each request is kept as FOLDER/requests/<n>.head (request line and header lines, each
ended by CR LF) and FOLDER/requests/<n>.body, n counting from 0.

A script is JSON: {"connections": [[step, ...], ...]} with the steps
  {"read": "request"}  reads one request (headers, then a Content-Length body)
  {"read": n}          reads n bytes
  {"send": "..."}      sends the text's code points 0-255 as bytes
  {"sleep": ms}
  {"drain": true}      reads until the client closes
  {"close": true}      closes the connection (also done after the last step)
The bytes read in connection i go to OUTDIR/request-<i>.bin.
"""

import http.server
import json
import os
import socket
import socketserver
import sys
import threading
import time
import urllib.parse


def pattern(count):
    block = bytes(range(256))
    return (block * (count // 256 + 1))[:count]


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path, _, query = self.path.partition("?")
        parts = path.strip("/").split("/")
        route = parts[0]
        argument = parts[1] if len(parts) > 1 else ""
        if route == "status":
            self.reply(int(argument), b"status " + argument.encode())
        elif route == "redirect":
            hops = int(argument)
            if hops == 0:
                self.reply(200, b"arrived")
            else:
                self.reply(302, b"", [("Location", "/redirect/%d" % (hops - 1))])
        elif route == "redirect-to":
            self.reply(302, b"", [("Location", urllib.parse.unquote(query))])
        elif route == "loop":
            self.reply(302, b"", [("Location", "/loop")])
        elif route == "slow":
            self.send_response(200)
            self.send_header("Content-Length", "4")
            self.end_headers()
            self.wfile.flush()
            time.sleep(int(argument) / 1000.0)
            self.wfile.write(b"slow")
        elif route == "chunked":
            body = pattern(int(argument))
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for start in range(0, len(body), 1000):
                piece = body[start:start + 1000]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        elif route == "onechunk":
            # The whole body as one chunk, written a mebibyte at a time.
            count = int(argument)
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.wfile.write(b"%x\r\n" % count)
            piece = pattern(1 << 20)
            for start in range(0, count, len(piece)):
                self.wfile.write(piece[:min(len(piece), count - start)])
            self.wfile.write(b"\r\n0\r\n\r\n")
        elif route == "close":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"until the end")
            self.close_connection = True
        elif route == "empty":
            self.reply(200)
        elif route == "headers":
            self.reply(200, str(self.headers).encode("latin-1"))
        else:
            super().do_GET()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if self.path == "/echo":
            kind = self.headers.get("Content-Type", "").encode("latin-1")
            self.reply(200, kind + b"\n" + body)
        elif self.path.startswith("/redirect/"):
            self.reply(302, b"", [("Location", "/page.txt")])
        else:
            self.reply(404, b"no such route")


class FileServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve_files(folder):
    os.chdir(folder)
    server = FileServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()  # until the test closes our input
    server.shutdown()


class TransferHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    folder = "."
    counter_lock = threading.Lock()
    counter = [0]

    def log_message(self, *args):
        pass

    def reply(self, status, body):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def keep_request(self, body):
        with self.counter_lock:
            index = self.counter[0]
            self.counter[0] += 1
        folder = os.path.join(self.folder, "requests")
        os.makedirs(folder, exist_ok=True)
        head = self.requestline + "\r\n"
        head += "".join("%s: %s\r\n" % (name, value) for name, value in self.headers.items())
        with open(os.path.join(folder, "%d.body" % index), "wb") as out:
            out.write(body)
        with open(os.path.join(folder, "%d.head" % index), "wb") as out:
            out.write(head.encode("latin-1"))

    def answered_in_place(self, mode):
        """True when replies.json answered this mode."""
        try:
            with open(os.path.join(self.folder, "replies.json")) as f:
                answer = json.load(f).get(mode)
        except FileNotFoundError:
            return False
        if answer is None:
            return False
        if answer.get("silent"):
            self.close_connection = True
            time.sleep(3600)
            return True
        self.close_connection = True
        try:
            self.answer_with(answer)
        except OSError:
            pass  # the client has gone
        return True

    def answer_with(self, answer):
        status = answer.get("status", 200)
        body = answer.get("body", "").encode("latin-1")
        times = answer.get("times", 1)
        if "byte_every" in answer:
            reply = b"HTTP/1.1 %d Answer\r\nContent-Length: %d\r\n\r\n" % (status, len(body) * times)
            pause = answer["byte_every"] / 1000.0
            for index in range(len(reply) + len(body) * times):
                at = index - len(reply)
                self.wfile.write(reply[index:index + 1] if at < 0 else body[at % len(body):at % len(body) + 1])
                self.wfile.flush()
                time.sleep(pause)
            return
        # The body's repetitions a mebibyte at a time: large replies cost the server little.
        piece = body * max(1, (1 << 20) // max(1, len(body)))
        total = len(body) * times
        self.send_response(status)
        if answer.get("chunked"):
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(total))
        self.end_headers()
        sent = 0
        while sent < total:
            part = piece[:min(len(piece), total - sent)]
            if answer.get("chunked"):
                for start in range(0, len(part), 65536):
                    chunk = part[start:start + 65536]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            else:
                self.wfile.write(part)
            sent += len(part)
        if answer.get("chunked"):
            self.wfile.write(b"0\r\n\r\n")

    def copy_path(self, appname, user, filename):
        names = [urllib.parse.quote(name.encode("latin-1"), safe="") for name in (appname, user, filename)]
        return os.path.join(self.folder, "store", *names)

    def do_GET(self):
        self.keep_request(b"")
        query = urllib.parse.parse_qs(self.path.partition("?")[2], encoding="latin-1")
        field = lambda name: query.get(name, [""])[0]
        mode = field("mode")
        if self.answered_in_place(mode):
            return
        path = self.copy_path(field("appname"), field("id"), field("filename"))
        if mode == "info":
            time_of_copy = int(os.stat(path).st_mtime) if os.path.exists(path) else 0
            self.reply(200, b"OK,%d" % time_of_copy)
        elif mode == "down" and os.path.exists(path):
            with open(path, "rb") as f:
                self.reply(200, f.read())
        else:
            self.reply(404, b"NG,no such copy")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        self.keep_request(body)
        if self.answered_in_place("up"):
            return
        fields = {}
        boundary = self.headers.get_param("boundary", header="content-type") or ""
        for part in body.split(b"--" + boundary.encode("latin-1")):
            head, found, content = part.partition(b"\r\n\r\n")
            if not found:
                continue
            disposition = head.decode("latin-1")
            name = disposition.partition('name="')[2].partition('"')[0]
            fields[name] = content[:-2]  # the line break before the next boundary
        field = lambda name: fields.get(name, b"").decode("latin-1")
        path = self.copy_path(field("appname"), field("id"), field("filename"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(fields.get("file", b""))
        stamp = int(field("filetime") or "0")
        os.utime(path, (stamp, stamp))
        self.reply(200, b"OK")


def serve_transfers(folder):
    TransferHandler.folder = folder
    server = FileServer(("127.0.0.1", 0), TransferHandler)
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()  # until the test closes our input
    server.shutdown()


def read_request(connection, pending):
    """Reads one request; returns (request bytes, bytes read past it)."""
    data = pending
    while b"\r\n\r\n" not in data:
        piece = connection.recv(65536)
        if not piece:
            return data, b""
        data += piece
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(rest) < length:
        piece = connection.recv(65536)
        if not piece:
            break
        rest += piece
    return head + b"\r\n\r\n" + rest[:length], rest[length:]


def exit_when_input_closes():
    sys.stdin.read()
    os._exit(0)


def read_bytes(connection, pending, count):
    data = pending
    while len(data) < count:
        piece = connection.recv(65536)
        if not piece:
            break
        data += piece
    return data[:count], data[count:]


def play_script(script_path, out_folder):
    threading.Thread(target=exit_when_input_closes, daemon=True).start()
    with open(script_path) as f:
        script = json.load(f)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    for index, steps in enumerate(script["connections"]):
        connection, _ = listener.accept()
        received = b""
        pending = b""
        try:
            for step in steps:
                if "read" in step:
                    if step["read"] == "request":
                        request, pending = read_request(connection, pending)
                    else:
                        request, pending = read_bytes(connection, pending, step["read"])
                    received += request
                    with open(os.path.join(out_folder, "request-%d.bin" % index), "wb") as out:
                        out.write(received)
                elif "send" in step:
                    connection.sendall(step["send"].encode("latin-1"))
                elif "sleep" in step:
                    time.sleep(step["sleep"] / 1000.0)
                elif "drain" in step:
                    while connection.recv(65536):
                        pass
                elif "close" in step:
                    break
        except OSError:
            pass
        connection.close()
    listener.close()


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "files":
        serve_files(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "transfer":
        serve_transfers(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "script":
        play_script(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
