#!/usr/bin/env python3
"""The browser build in headless Chromium, against the native build.

usage: test-web.py NATIVE_BUILD WEB_BUILD [--dist FOLDER] [--bench FRAMES] [SECONDS ...]

For each moment (seconds of audio; by default one in each scene of `tolvarin --list-scenes`, the middle
of its longest row, timed by `xmrender --clock`) the page captures one frame as
`tolvarin --frames` does, and the native program captures the same frame: the two must agree within
a mean absolute difference of 2 levels per channel with 99 % of pixels within 16 levels. Then the page
shows its start screen, which must ask the program's question; and it plays the piece live from 45 s:
the music clock must advance with the real one, Alt+Enter must make the window and its context anew
(the browser refuses full screen without a click, and the program says so in its box, which the page
acknowledges), the canvas must then show the picture, and Escape must end the program with exit code
0. These pages come from a server that sends the headers the mixer thread needs. With --dist, the
live run is repeated on FOLDER (what `make web-dist` writes) served by `python3 -m http.server`, which
sends no such headers: the page must isolate itself with its service worker, reloading once, and
report to this test's server at another address. Last, a page on a plain HTTP address and one in a
browser without WebGL must say why they cannot play. No page may log a console error. SwiftShader
draws on the CPU, so the browser is slow here; the figures say how slow.

With --bench the test measures instead (`make bench-web`): the page's start, from opening it to the
first frame of a scene, and for each moment what the page's own thread spends on each of FRAMES frames
of the live run from there, from the moment the program goes on after a present to its next present. That is
the WebAssembly's work (the scene, and our OpenGL layer's transforming and batching) and the WebGL
calls' own cost, not the wait for the GPU: on a computer with one, it decides the frame rate.
"""
import argparse
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import web_server  # noqa: E402

# Where the piece ends: the program's end test, in song time.
PIECE_END_MS = 267000
PAGE_SECONDS = 240
CHROMIUM = ["chromium", "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--no-sandbox", "--no-first-run", "--window-size=1100,900", "--autoplay-policy=no-user-gesture-required"]


class Reports:
    def __init__(self):
        self.condition = threading.Condition()
        self.latest = None

    def take(self, timeout):
        with self.condition:
            self.condition.wait_for(lambda: self.latest is not None, timeout)
            report, self.latest = self.latest, None
            return report


reports = Reports()


class ReportingHandler(web_server.Handler):
    def do_POST(self):
        if self.path != "/report":
            self.send_error(404)
            return
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.send_response(204)
        # The page on the plain static server reports here from another origin.
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()
        with reports.condition:
            reports.latest = json.loads(body)
            reports.condition.notify_all()


def open_page(port, query, profile, report_to="", host="127.0.0.1", flags=(), timeout=PAGE_SECONDS):
    """The page with that query, until it reports (to REPORT_TO when given, else to the server that
    gave it); the report and the seconds it took."""
    url = f"http://{host}:{port}/index.html?{query}&report"
    if report_to:
        url += "=" + urllib.parse.quote(report_to, safe="")
    start = time.monotonic()
    browser = subprocess.Popen(CHROMIUM + list(flags) + [f"--user-data-dir={profile}", url],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        report = reports.take(timeout)
    finally:
        browser.kill()
        browser.wait()
    return report, time.monotonic() - start


# Browsers in which the page cannot play, and what it must say on the picture: a name that resolves to
# this machine is a plain HTTP address (127.0.0.1 and localhost count as secure), and a browser
# without WebGL.
UNPLAYABLE = [
    ("plain HTTP", "tolvarin.test", ["--host-resolver-rules=MAP tolvarin.test 127.0.0.1"], "plain HTTP"),
    ("no WebGL2", "127.0.0.1", ["--disable-3d-apis"], "no WebGL2"),
]


def check_unplayable(port, profile):
    failures = []
    for label, host, flags, says in UNPLAYABLE:
        report, seconds = open_page(port, "windowed", profile, host=host, flags=flags, timeout=60)
        said = report.get("unplayable", "") if report else ""
        print(f"{label}: in {seconds:.1f} s the page says \"{said}\"")
        if says not in said:
            failures.append(f"{label}: the page does not say it cannot play ({said or 'no report'})")
        for error in report["errors"] if report else []:
            failures.append(f"{label}: console error: {error}")
    return failures


def check_live(label, port, profile, isolation, report_to=""):
    """The piece played live from 45 s until Escape ends it; the failures found."""
    failures = []
    report, seconds = open_page(port, "windowed&start=45", profile, report_to)
    if report is None:
        return [f"{label}: the page did not end on Escape within {PAGE_SECONDS} s"]
    if report.get("unplayable"):
        return [f"{label}: the page says it cannot play: {report['unplayable']}"]
    how = report.get("isolation")
    print(f"{label}: isolated by {how}{', after one reload' if report.get('reloaded') else ''}")
    if how != isolation:
        failures.append(f"{label}: the page was isolated by {how}, not by {isolation}")
    if isolation == "service worker" and not report.get("reloaded"):
        failures.append(f"{label}: the page did not reload through its service worker")
    if report.get("code") != 0:
        failures.append(f"{label}: exit code {report.get('code')} after Escape")
    lit = report.get("canvasLit", 0)
    print(f"{label}: {lit:.1%} of the canvas lit")
    if lit < 0.5:
        failures.append(f"{label}: the canvas shows {lit:.1%} lit pixels; the frames do not reach it")
    clock = report["clock"]
    for error in report["errors"]:
        failures.append(f"{label}: console error: {error}")
    real = (clock[-1][0] - clock[0][0]) if len(clock) > 1 else 0.0
    music = (clock[-1][1] - clock[0][1]) if len(clock) > 1 else 0.0
    # Frames and draws are counted over the first eight samples, before the Alt+Enter.
    frames = report.get("frames", 0)
    counted = clock[:8]
    counted_ms = counted[-1][0] - counted[0][0] if len(counted) > 1 else 0.0
    fps = frames * 1000 / counted_ms if counted_ms > 0 else 0
    draws = (counted[-1][2] - counted[0][2]) / frames if frames and len(counted) > 1 else 0
    # The layer counts its draws from its start, so a count that falls means a new context.
    renewed = any(b[2] < a[2] for a, b in zip(clock, clock[1:]))
    print(f"{label}: Alt+Enter {'made the window and context anew' if renewed else 'changed nothing'}; "
          f"boxes {report['asked']}")
    if not renewed:
        failures.append(f"{label}: Alt+Enter did not make the window and context anew")
    print(f"{label}: music clock {clock[0][1] if clock else 0:.0f} -> {clock[-1][1] if clock else 0:.0f} ms "
          f"over {real:.0f} ms of page time ({seconds:.1f} s from start), {fps:.1f} frames a second, "
          f"{draws:.0f} draws a frame")
    if real <= 0 or music < 0.5 * real or any(b[1] < a[1] for a, b in zip(clock, clock[1:])):
        failures.append(f"{label}: the music clock does not advance with the real one")
    return failures


def scene_moments(native):
    """One moment in each scene the program lists, in the order the piece shows them: the middle of the
    scene's longest row, in seconds of audio, with the scene's name. The song's clock runs behind the audio (by 14 s at the
    end), so rows are timed by the audio `xmrender --clock` gives with each order; the last runs to the
    end of the piece."""
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    rows = subprocess.run([os.path.join(native, "tolvarin"), "--list-scenes"], env=env, check=True,
                          capture_output=True, text=True).stdout.split("\n")
    clock = subprocess.run([os.path.join(native, "xmrender"), "--clock"], check=True, capture_output=True,
                           text=True).stdout.split("\n")
    heard = {}
    last_ms = last_audio = 0
    for line in clock:
        if line.startswith("order "):
            _, order, _, _, _, ms, _, audio = line.split()
            heard.setdefault(int(order), int(audio))
            last_ms, last_audio = int(ms), int(audio)
    piece_end = last_audio + PIECE_END_MS - last_ms
    longest = {}
    for line in rows:
        if not line:
            continue
        name, first, last, _ = line.split()
        start = heard[int(first)]
        end = piece_end if last == "end" else heard.get(int(last) + 1, piece_end)
        scene = name.split(".")[0]
        if scene not in longest or end - start > longest[scene][1] - longest[scene][0]:
            longest[scene] = (start, end)
    rows = sorted((start, end, scene) for scene, (start, end) in longest.items())
    return [(f"{(start + end) / 2000:.1f}", scene) for start, end, scene in rows]


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def bench(port, profile, moments, frames):
    """The start-up milestones and each moment's cost per frame, printed; the failures found."""
    failures = []
    report, seconds = open_page(port, "windowed&bench=3", profile)
    marks = report.get("bench", {}) if report else {}
    if "firstScene" not in marks:
        return ["start: the page showed no scene frame"]
    build = marks["firstScene"] - marks["firstFrame"]
    print(f"start: downloaded, unpacked and compiled at {marks['downloaded'] / 1000:.2f} s, "
          f"program running at {marks['running'] / 1000:.2f} s, first frame (loading) at "
          f"{marks['firstFrame'] / 1000:.2f} s, first scene frame at {marks['firstScene'] / 1000:.2f} s "
          f"({(marks['firstScene'] - build) / 1000:.2f} s without the {build / 1000:.2f} s texture build)")
    print(f"{'scene':>8} {'moment':>8} {'frames':>6} {'median':>7} {'p95':>7} {'max':>7}  music (s)")
    for moment, scene in moments:
        report, seconds = open_page(port, f"windowed&start={moment}&bench={frames}", profile)
        costs = report.get("bench", {}).get("frames", []) if report else []
        if len(costs) < frames:
            failures.append(f"{moment} s: {len(costs)} of {frames} frames measured")
            continue
        ms = [cost for cost, _ in costs]
        print(f"{scene:>8} {moment:>8} {len(ms):>6} {percentile(ms, 0.5):>7.2f} {percentile(ms, 0.95):>7.2f} {max(ms):>7.2f}  "
              f"{costs[0][1] / 1000:.1f}-{costs[-1][1] / 1000:.1f}")
        for error in report["errors"]:
            failures.append(f"{moment} s: console error: {error}")
    return failures


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_static_server(folder):
    """`python3 -m http.server` on FOLDER, as any static host serves it; the process and its port."""
    port = free_port()
    server = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder,
                               str(port)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return server, port
        except OSError:
            time.sleep(0.1)
    server.kill()
    sys.exit(f"test-web: the static server on {folder} did not start")


def check_frames(port, work, native, moments):
    """Each moment's frame drawn by the page against the native program's; the failures found."""
    failures = []
    for moment, _ in moments:
        end = f"{float(moment) + 0.01:g}"
        capture = f"--from {moment} --to {end} --fps 60 --size 1024x768"
        native_dir = os.path.join(work, "native", moment)
        web_dir = os.path.join(work, "web", moment)
        os.makedirs(web_dir)
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        subprocess.run([os.path.join(native, "tolvarin"), "--frames", native_dir] + capture.split(),
                       env=env, check=True, stdout=subprocess.DEVNULL)
        query = f"frames=/frames&from={moment}&to={end}&fps=60&size=1024x768"
        report, seconds = open_page(port, query, os.path.join(work, "profile"))
        if report is None:
            failures.append(f"{moment} s: the page did not report within {PAGE_SECONDS} s")
            continue
        print(f"{moment} s: page captured in {seconds:.1f} s, exit code {report.get('code')}")
        for error in report["errors"]:
            failures.append(f"{moment} s: console error: {error}")
        if report.get("code") != 0:
            failures.append(f"{moment} s: exit code {report.get('code')}: {' / '.join(report['output'])} "
                            f"{report.get('unplayable', '')}")
        for name, data in report.get("files", {}).items():
            with open(os.path.join(web_dir, name), "wb") as out:
                out.write(base64.b64decode(data))
        compared = subprocess.run([os.path.join(here, "compare_images.py"), native_dir, web_dir, "--max-mean",
                                   "2", "--pixels-within", "16", "--min-share", "0.99"])
        if compared.returncode != 0:
            failures.append(f"{moment} s: the browser's frame differs from the native one")
    return failures


def check_pages(port, work, dist):
    """The start screen, the live run (also from DIST on a static host) and the pages that cannot play."""
    failures = []
    report, seconds = open_page(port, "", os.path.join(work, "profile"))
    asked = report["asked"] if report else []
    print(f"start screen: {asked}")
    if asked != [["Tolvarin", "1024x768 Fullscreen?"]]:
        failures.append(f"start screen: the page asked {asked}, not the program's question")

    failures += check_live("live", port, os.path.join(work, "profile"), "headers")
    if dist:
        static, static_port = start_static_server(dist)
        try:
            # A profile of its own: the service worker must be installed from nothing.
            failures += check_live("static host", static_port, os.path.join(work, "profile-static"),
                                   "service worker", f"http://127.0.0.1:{port}/report")
        finally:
            static.kill()
            static.wait()
    failures += check_unplayable(port, os.path.join(work, "profile"))
    return failures


def main():
    parser = argparse.ArgumentParser(usage=__doc__.splitlines()[2][len("usage: "):])
    parser.add_argument("native")
    parser.add_argument("web")
    parser.add_argument("--dist")
    parser.add_argument("--bench", type=int, metavar="FRAMES")
    parser.add_argument("moments", nargs="*")
    args = parser.parse_intermixed_args()
    native, web = args.native, args.web
    moments = [(moment, "") for moment in args.moments] or scene_moments(native)
    work = tempfile.mkdtemp(prefix="tolvarin-web-")
    server = web_server.make_server(web, 0, ReportingHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_port
    try:
        if args.bench:
            failures = bench(port, os.path.join(work, "profile"), moments, args.bench)
        else:
            failures = check_frames(port, work, native, moments) + check_pages(port, work, args.dist)
    finally:
        server.shutdown()
    if failures:
        print(f"the frames and pages are kept in {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAILED", failure)
    print("web test: " + ("failed" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
