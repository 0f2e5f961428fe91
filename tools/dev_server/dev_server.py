#!/usr/bin/env python3
"""Development download server.

Serves a folder of documents and their manifests over HTTPS on 127.0.0.1 the way the makers'
download server does: GET /documents/<file> answers the file with status 200, anything else
404; GET /latest.json answers the release feed: the version of this checkout (the project's
version in CMakeLists.txt, build 1), so the application's release check finds itself up to
date, or with --newer-release the next patch version, so it shows its update notice. A
latest.json in the folder above the documents is answered in place of either.
Its certificate is signed by an authority of its own, which only a build configured with
the "demo" CMake preset trusts.

    dev_server.py init  --state-dir DIR
        Makes, once, the authority (DIR/ca.pem) and the server's certificate for 127.0.0.1,
        and the two stand-in documents with their manifests in DIR/documents (again whenever
        their maker changed: a new version for the application to download).
    dev_server.py serve --state-dir DIR --port PORT [--documents FOLDER] [--web-port PORT]
                        [--hostile-pages] [--newer-release]
        Serves FOLDER (default DIR/documents) and the release feed until interrupted. With --web-port it also
        serves six stand-in web pages of our own over plain HTTP on 127.0.0.1 at
        /web/<name>.html, in place of the makers' six web resources (the embedded web engine
        trusts only the system's authorities, so the stand-ins need no certificate); with
        --hostile-pages also the test suite's hostile pages at /web/hostile/, for trying them
        by their address (no stand-in links to them).
        A port that cannot be taken ends it with a line that names the port and the reason.
"""

import argparse
import errno
import hashlib
import http.server
import json
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "make_manifest"))
import make_manifest  # noqa: E402

STANDIN_DOCUMENTS = ("brindlebook", "user-manual")
CONTENT_TYPES = {".pdf": "application/pdf", ".json": "application/json"}
# Where the release feed sends the user for a download: the product's site.
RELEASE_DOWNLOAD_PAGE = "https://veloran.example/"


def project_version() -> str:
    """The version the application is built with: project(... VERSION x.y.z) in CMakeLists.txt."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as cmake:
        match = re.search(r"project\(\s*\w+\s+VERSION\s+(\d+)\.(\d+)\.(\d+)", cmake.read())
    if not match:
        raise SystemExit("dev_server.py: no project version in CMakeLists.txt")
    return ".".join(match.groups())


def release_feed(newer: bool) -> bytes:
    """The release feed's answer: this checkout's version, or the next patch version."""
    major, minor, patch = (int(part) for part in project_version().split("."))
    version = f"{major}.{minor}.{patch + 1}" if newer else f"{major}.{minor}.{patch}"
    feed = {"version": version, "build": 1, "downloadPage": RELEASE_DOWNLOAD_PAGE}
    return (json.dumps(feed, indent=2) + "\n").encode("utf-8")


def openssl(*arguments: str, cwd: str) -> None:
    subprocess.run(["openssl", *arguments], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def make_certificates(state: str) -> None:
    if os.path.exists(os.path.join(state, "ca.pem")) and os.path.exists(os.path.join(state, "server.pem")):
        return
    curve = "ec_paramgen_curve:prime256v1"
    old_mask = os.umask(0o077)  # keys readable by their owner only
    try:
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", curve, "-nodes",
                "-keyout", "ca.key", "-out", "ca.pem", "-days", "3650",
                "-subj", "/CN=Veloran development download server authority",
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=state)
        openssl("req", "-newkey", "ec", "-pkeyopt", curve, "-nodes",
                "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1", cwd=state)
        with open(os.path.join(state, "server.ext"), "w", encoding="ascii") as extensions:
            extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                             "basicConstraints=critical,CA:FALSE\n"
                             "keyUsage=critical,digitalSignature\n"
                             "extendedKeyUsage=serverAuth\n")
        openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-out", "server.pem", "-days", "825", "-extfile", "server.ext",
                cwd=state)
    finally:
        os.umask(old_mask)


def standin_version() -> str:
    """The stand-ins' version: changes with their maker, so a new maker's documents are
    published as an update that the application downloads in place of its copy."""
    digest = hashlib.sha256()
    for source in (os.path.join(HERE, "make_standin_documents.cpp"),
                   os.path.join(ROOT, "tools", "pdf_fixtures", "pdf_fixture_builder.h")):
        with open(source, "rb") as text:
            digest.update(text.read())
    return "standin-" + digest.hexdigest()[:12]


def make_standin_documents(documents: str) -> None:
    version = standin_version()
    stamp = os.path.join(documents, ".version")  # a dot file: never served
    if (all(os.path.exists(os.path.join(documents, f"{name}.manifest.json")) for name in STANDIN_DOCUMENTS)
            and os.path.exists(stamp) and open(stamp, encoding="ascii").read().strip() == version):
        return
    os.makedirs(documents, exist_ok=True)
    with tempfile.TemporaryDirectory() as build:
        program = os.path.join(build, "make_standin_documents")
        subprocess.run([os.environ.get("CXX", "c++"), "-std=c++20", "-O1",
                        "-I", os.path.join(ROOT, "tools", "pdf_fixtures"),
                        os.path.join(HERE, "make_standin_documents.cpp"), "-o", program], check=True)
        subprocess.run([program, documents], check=True)
    for name in STANDIN_DOCUMENTS:
        text = make_manifest.manifest_text(os.path.join(documents, f"{name}.pdf"), version)
        make_manifest.write_atomically(os.path.join(documents, f"{name}.manifest.json"), text)
    make_manifest.write_atomically(stamp, version + "\n")


def init(state: str) -> None:
    os.makedirs(state, exist_ok=True)
    make_certificates(state)
    make_standin_documents(os.path.join(state, "documents"))


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "VeloranDevServer/1"
    documents = ""
    feed = ""
    newer_release = False

    def do_GET(self) -> None:  # noqa: N802 (the standard library's name)
        path = self.path.split("?", 1)[0]
        file_path = None
        if path.startswith("/documents/"):
            name = path[len("/documents/"):]
            # A plain file name inside the folder, nothing else.
            if name and name == os.path.basename(name) and not name.startswith("."):
                file_path = os.path.join(self.documents, name)
        elif path == "/latest.json":
            if not os.path.isfile(self.feed):
                self.answer_release_feed()
                return
            file_path = self.feed
        if not file_path or not os.path.isfile(file_path):
            self.send_error(404)
            return
        with open(file_path, "rb") as body:
            size = os.fstat(body.fileno()).st_size
            self.send_response(200)
            self.send_header("Content-Type", CONTENT_TYPES.get(os.path.splitext(file_path)[1], "application/octet-stream"))
            self.send_header("Content-Length", str(size))
            self.end_headers()
            shutil.copyfileobj(body, self.wfile, 256 * 1024)

    def answer_release_feed(self) -> None:
        body = release_feed(self.newer_release)
        self.send_response(200)
        self.send_header("Content-Type", CONTENT_TYPES[".json"])
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


# The six stand-in web pages: name, title, and a line about what the makers' page would be.
WEB_PAGES = (
    ("lumenhall", "The Lumenhall", "the makers' community"),
    ("lumenhall-classroom", "Lumenhall's Classroom", "the community's lessons"),
    ("orvanta", "The Orvanta", "the makers' dashboard"),
    ("quorvel", "Quorvel", "a course on the Orvanta"),
    ("tavelline", "Tavelline", "another course on the Orvanta"),
    ("assistant", "AI Assistant", "the makers' assistant"),
)

WEB_PAGE = """<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>{title} (stand-in)</title>
<style>
 body {{ font-family: sans-serif; max-width: 46em; margin: 2em auto; padding: 0 1em; line-height: 1.5; }}
 nav a {{ margin-right: 1em; }}
</style></head>
<body>
<nav>{links}</nav>
<h1>{title}</h1>
<p>This page stands in for {about}. The development server serves it so that the demo build
shows a working web page: it loads, it can be searched, paged and zoomed, and its links lead
to the other stand-ins.</p>
<p><button id="play">Play silence</button> <span id="state">not playing</span></p>
<audio id="sound" loop></audio>
{sections}
<script>
  // One second of silence as 8-bit PCM WAV, so that the page needs no media file.
  function silentWav() {{
    var rate = 8000, bytes = new Uint8Array(44 + rate), view = new DataView(bytes.buffer);
    function text(at, s) {{ for (var i = 0; i < s.length; i++) bytes[at + i] = s.charCodeAt(i); }}
    text(0, 'RIFF'); view.setUint32(4, 36 + rate, true); text(8, 'WAVEfmt ');
    view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, 1, true);
    view.setUint32(24, rate, true); view.setUint32(28, rate, true); view.setUint16(32, 1, true);
    view.setUint16(34, 8, true); text(36, 'data'); view.setUint32(40, rate, true);
    bytes.fill(128, 44);
    return URL.createObjectURL(new Blob([bytes], {{ type: 'audio/wav' }}));
  }}
  var sound = document.getElementById('sound'), state = document.getElementById('state');
  sound.src = silentWav();
  sound.onplay = function () {{ state.textContent = 'playing'; }};
  sound.onpause = function () {{ state.textContent = 'paused'; }};
  document.getElementById('play').onclick = function () {{ sound.play(); }};
</script>
</body>
</html>
"""


def web_page(name: str) -> bytes:
    for page_name, title, about in WEB_PAGES:
        if page_name == name:
            links = " ".join(f'<a href="/web/{other}.html">{other_title}</a>'
                             for other, other_title, _ in WEB_PAGES)

            sections = "\n".join(
                f"<h2>Section {number}</h2>\n<p>" + " ".join(
                    f"Paragraph {number}.{line} of {title}: words to search for, such as "
                    f"resonance, tuning and workshop." for line in range(1, 9)) + "</p>"
                for number in range(1, 13))
            return WEB_PAGE.format(title=title, about=about, links=links,
                                   sections=sections).encode("utf-8")
    raise KeyError(name)


# Pages that do what hostile web sites do (the tests' own), at /web/hostile/<file>, with the
# two addresses of their links that load no document.
HOSTILE_PAGES = os.path.join(ROOT, "tests", "fixtures", "web", "hostile")


class WebPageHandler(http.server.BaseHTTPRequestHandler):
    server_version = "VeloranDevServer/1"
    hostile_pages = False

    def send_body(self, body: bytes, content_type: str, extra_headers=()) -> None:
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        for name, value in extra_headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def serve_hostile_page(self, name: str) -> None:
        if name == "no-content":
            self.send_response(204)
            self.end_headers()
            return
        if name == "download":
            self.send_body(b"x" * 4096, "application/octet-stream",
                           [("Content-Disposition", 'attachment; filename="hostile.bin"')])
            return
        file_path = os.path.join(HOSTILE_PAGES, name)
        # A plain file name inside the folder, nothing else.
        if name != os.path.basename(name) or not name.endswith(".html") or not os.path.isfile(file_path):
            self.send_error(404)
            return
        with open(file_path, "rb") as page:
            self.send_body(page.read(), "text/html; charset=utf-8")

    def do_GET(self) -> None:  # noqa: N802 (the standard library's name)
        path = self.path.split("?", 1)[0]
        if path.startswith("/web/hostile/") and self.hostile_pages:
            self.serve_hostile_page(path[len("/web/hostile/"):])
            return
        name = path[len("/web/"):-len(".html")] if path.startswith("/web/") and path.endswith(".html") else ""
        try:
            body = web_page(name)
        except KeyError:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class PortTaken(Exception):
    """A port the server cannot listen on, with what it serves there and the system's reason."""

    def __init__(self, port: int, purpose: str, error: OSError) -> None:
        reason = "another program listens on it" if error.errno == errno.EADDRINUSE else error.strerror
        super().__init__(f"cannot serve {purpose} on 127.0.0.1:{port}: {reason}")


def listen(port: int, handler, purpose: str) -> http.server.ThreadingHTTPServer:
    try:
        return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as error:
        raise PortTaken(port, purpose, error) from None


def check_ports(ports) -> None:
    """Raises PortTaken for the first of (port, purpose) that cannot be listened on now."""
    for port, purpose in ports:
        listen(port, http.server.BaseHTTPRequestHandler, purpose).server_close()


def serve_web_pages(port: int) -> http.server.ThreadingHTTPServer:
    server = listen(port, WebPageHandler, "the stand-in web pages")
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def serve(state: str, port: int, documents: str, web_port: int = 0, newer_release: bool = False,
          hostile_pages: bool = False) -> None:
    Handler.documents = os.path.abspath(documents)
    Handler.feed = os.path.join(os.path.dirname(Handler.documents), "latest.json")
    Handler.newer_release = newer_release
    WebPageHandler.hostile_pages = hostile_pages
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(state, "server.pem"), os.path.join(state, "server.key"))
    server = listen(port, Handler, "the documents and the release feed")
    # The handshake then runs in the request's own thread, so a silent client holds up no one.
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    web_server = serve_web_pages(web_port) if web_port else None
    if web_server:
        print(f"Web pages at http://127.0.0.1:{web_port}/web/", flush=True)
    feed = json.loads(release_feed(newer_release))
    print(f"Release feed at https://127.0.0.1:{port}/latest.json: {feed['version']} "
          f"({feed['build']})" + (" (newer than this checkout)" if newer_release else ""), flush=True)
    print(f"Serving {Handler.documents} at https://127.0.0.1:{port}/documents/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
        if web_server:
            web_server.shutdown()
            web_server.server_close()


def port_number(text: str) -> int:
    """A TCP port as an argument: a number from 1 to 65535 (0 only where it means none)."""
    try:
        number = int(text)
    except ValueError:
        number = -1
    if not 0 <= number <= 65535:
        raise argparse.ArgumentTypeError(f"{text!r} is no port (a number from 1 to 65535)")
    return number


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    init_command = commands.add_parser("init", help="make the authority, certificate and stand-in documents")
    init_command.add_argument("--state-dir", required=True)
    serve_command = commands.add_parser("serve", help="serve the documents")
    serve_command.add_argument("--state-dir", required=True)
    serve_command.add_argument("--port", type=port_number, required=True)
    serve_command.add_argument("--documents", help="folder to serve (default STATE_DIR/documents)")
    serve_command.add_argument("--web-port", type=port_number, default=0,
                               help="also serve the six stand-in web pages over HTTP on this port")
    serve_command.add_argument("--hostile-pages", action="store_true",
                               help="also serve the test suite's hostile pages at /web/hostile/")
    serve_command.add_argument("--newer-release", action="store_true",
                               help="announce the next patch version in the release feed, so the "
                                    "application shows its update notice")
    check_command = commands.add_parser("check-ports", help="tell whether the ports can be served on")
    check_command.add_argument("--port", type=port_number, required=True)
    check_command.add_argument("--web-port", type=port_number, default=0)
    args = parser.parse_args()
    try:
        if args.command == "init":
            init(args.state_dir)
        elif args.command == "check-ports":
            check_ports([(args.port, "the documents and the release feed")]
                        + ([(args.web_port, "the stand-in web pages")] if args.web_port else []))
        else:
            serve(args.state_dir, args.port, args.documents or os.path.join(args.state_dir, "documents"),
                  args.web_port, args.newer_release, args.hostile_pages)
    except PortTaken as taken:
        print(f"dev_server.py: {taken}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
