#!/usr/bin/env python3
"""Serves a folder over HTTP on a free 127.0.0.1 port for the web service's tests.

usage: httpfolder.py FOLDER LOG [ranges]

Prints the port on the first line of its output, then serves until killed.
Without "ranges" it answers as python's http.server does (a ranged GET gets
the whole file with 200); with it, a GET with "Range: bytes=N-" gets 206 and
the bytes from N on (416 past the end). Every request appends
"METHOD PATH RANGE" to LOG ("-" for no Range header). /redirect-ftp answers
a redirect to an ftp:// address, /nolength serves /a.afp without a length,
/auth asks for a basic-auth login and logs "AUTH user:password" once given.
/gate/NAME serves NAME once FOLDER/release exists (at most 60 s later), so
that a job reading it stays at work until the test lets it go on.
A GET of a whole address (as a proxy is asked) asks for a proxy login and
logs "PROXY user:password" once given.

As a status callback listener: a POST to /status/NNN is answered with NNN, to
/redirect with a redirect (307) to /status/200. Its line is
"POST PATH <Content-Type>|<User-Agent>|<Host>" and its body is kept in
FOLDER/post-N.body (N counts the posts from 1).
"""
import base64
import http.server
import os
import sys
import threading
import time

folder, log, ranges = sys.argv[1], sys.argv[2], len(sys.argv) > 3 and sys.argv[3] == "ranges"


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=folder, **kwargs)

    def log_message(self, *args):
        pass

    def note(self):
        with open(log, "a") as out:
            out.write("%s %s %s\n" % (self.command, self.path, self.headers.get("Range", "-")))

    def gate(self):
        if not self.path.startswith("/gate/"):
            return
        for _ in range(1200):
            if os.path.exists(os.path.join(folder, "release")):
                break
            time.sleep(0.05)
        self.path = self.path[5:]

    def do_HEAD(self):
        self.note()
        self.gate()
        if self.path == "/nolength":
            self.send_response(200)
            self.end_headers()
            return
        super().do_HEAD()

    def do_GET(self):
        self.note()
        self.gate()
        if self.path == "/redirect-ftp":
            self.send_response(302)
            self.send_header("Location", "ftp://127.0.0.1:9/a.afp")
            self.end_headers()
            return
        if self.path == "/auth":
            return self.login()
        if self.path.startswith("http://"):
            return self.login("Proxy-", 407, "PROXY", b"Through a proxy")
        name = "/a.afp" if self.path == "/nolength" else self.path
        wanted = self.headers.get("Range", "")
        if not (ranges or self.path == "/nolength") or not wanted.startswith("bytes="):
            if self.path != "/nolength":
                return super().do_GET()
            wanted = "bytes=0-"
        path = os.path.join(folder, name.lstrip("/"))
        if not os.path.isfile(path):
            return self.send_error(404)
        data = open(path, "rb").read()
        first = int(wanted[6:].split("-")[0])
        if first >= len(data):
            self.send_response(416)
            self.send_header("Content-Range", "bytes */%d" % len(data))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = data[first:]
        self.send_response(206 if self.path != "/nolength" or first > 0 else 200)
        if self.path != "/nolength" or first > 0:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, len(data) - 1, len(data)))
        if self.path != "/nolength":
            self.send_header("Content-Length", str(len(body)))
        else:
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)

    def login(self, prefix="", code=401, note="AUTH", text=b"Behind a login"):
        given = self.headers.get(prefix + "Authorization", "")
        if not given.startswith("Basic "):
            self.send_response(code)
            self.send_header(prefix + ("Authenticate" if prefix else "WWW-Authenticate"), 'Basic realm="test"')
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(log, "a") as out:
            out.write("%s %s\n" % (note, base64.b64decode(given[6:]).decode("utf-8", "replace")))
        body = b"<html><body><p>" + text + b"</p></body></html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    posts = 0
    lock = threading.Lock()

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/redirect":
            self.send_response(307)
            self.send_header("Location", "/status/200")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        # Posts arrive on threads of their own: one number and one log line each.
        with Handler.lock:
            Handler.posts += 1
            with open(os.path.join(folder, "post-%d.body" % Handler.posts), "wb") as out:
                out.write(body)
            with open(log, "a") as out:
                out.write("POST %s %s|%s|%s\n" % (self.path, self.headers.get("Content-Type", "-"),
                                                  self.headers.get("User-Agent", "-"), self.headers.get("Host", "-")))
        code = int(self.path[8:]) if self.path.startswith("/status/") else 404
        self.send_response(code)
        self.send_header("Content-Length", "0")
        self.end_headers()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
os.write(1, b"%d\n" % server.server_address[1])
os.close(1)
server.serve_forever()
