#!/usr/bin/env python3
"""Drives a running kvaro-robot in headless Chromium, as an entrant and as
the committee would.

First the further logs go in by plain HTTP and each JSON receipt must name
the log's callsign, QSO lines and SHA-256. Then, in the browser: the upload
form sends the Cabrillo log, and its receipt page must show the log's
callsign, QSO lines, the claimed score of its header recomputed to the same
number, the file's SHA-256 and a receipt code; the logs received must list
every log; the committee logs in, sees every log, runs the check until it
is done over every log, and publishes it; the published results must name
the log's callsign. No page may log a console error: the robot's content
policy forbids all scripts, so a page that brings one shows up here.

  browser_test.py --url URL --cbr LOG --password PW --artifacts DIR
                  --profile DIR [FURTHER_LOG ...]
"""
import argparse
import base64
import hashlib
import json
import math
import os
import re
import signal
import sys
import time
import urllib.error
import urllib.request
import uuid

from selenium import webdriver
from selenium.common.exceptions import (NoSuchElementException, StaleElementReferenceException,
                                        TimeoutException, WebDriverException)
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

WAIT = 20           # seconds for a page's element to show
CHECK_WAIT = 60     # seconds for the committee's check to finish
MEMBER = "chair"

failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)
    return ok


def same(got, want, what):
    return expect(got == want, f"{what}: got {got!r}, want {want!r}")


class Log:
    """A Cabrillo file and what its receipt must say of it."""

    def __init__(self, path):
        self.path = os.path.abspath(path)
        with open(self.path, "rb") as f:
            self.bytes = f.read()
        text = self.bytes.decode("latin-1")
        call = re.search(r"^CALLSIGN:[ \t]*(\S+)", text, re.M)
        score = re.search(r"^CLAIMED-SCORE:[ \t]*(\d+)", text, re.M)
        self.call = call.group(1).upper() if call else None
        self.claimed = score.group(1) if score else None
        self.qsos = len(re.findall(r"^QSO:", text, re.M))
        self.sha256 = hashlib.sha256(self.bytes).hexdigest()


def upload_by_http(url, log):
    boundary = uuid.uuid4().hex
    body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"log\"; "
            f"filename=\"{os.path.basename(log.path)}\"\r\nContent-Type: text/plain\r\n\r\n"
            ).encode() + log.bytes + f"\r\n--{boundary}--\r\n".encode()
    request = urllib.request.Request(
        url + "upload", data=body, method="POST",
        headers={"Content-Type": f"multipart/form-data; boundary={boundary}",
                 "Accept": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=30) as answer:
            status, text = answer.status, answer.read().decode()
    except urllib.error.HTTPError as e:
        status, text = e.code, e.read().decode(errors="replace")
    name = os.path.basename(log.path)
    if not same(status, 200, f"HTTP status of the upload of {name} ({text.strip()})"):
        return
    receipt = json.loads(text)
    same(receipt.get("callsign"), log.call, f"JSON receipt of {name}: callsign")
    same(receipt.get("qso_lines"), log.qsos, f"JSON receipt of {name}: qso_lines")
    same(receipt.get("sha256"), log.sha256, f"JSON receipt of {name}: sha256")
    same(receipt.get("outcome"), "new", f"JSON receipt of {name}: outcome")


class Browser:
    def __init__(self, url, artifacts, profile):
        self.url, self.artifacts = url, artifacts
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1280,1000",
                     "--disable-dev-shm-usage", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                     f"--user-data-dir={profile}"):
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.set_page_load_timeout(30)
        self.driver.set_script_timeout(10)
        self.console = []  # (page, entry)

    def quit(self):
        self.driver.quit()

    def drain_console(self):
        page = self.driver.current_url
        for entry in self.driver.get_log("browser"):
            self.console.append((page, entry))

    def open(self, path, element_id):
        self.drain_console()
        self.driver.get(self.url + path)
        return self.wait_for(element_id)

    def wait_for(self, element_id):
        try:
            found = WebDriverWait(self.driver, WAIT).until(
                lambda d: d.find_elements(By.ID, element_id))
        except TimeoutException:
            raise AssertionError(
                f"no #{element_id} on {self.driver.current_url} "
                f"(title {self.driver.title!r}): {self.body_text()[:300]!r}") from None
        return found[0]

    def submit(self, button_id, element_id):
        """Clicks a button and waits for the next page, known by an element."""
        old = self.driver.find_element(By.TAG_NAME, "html")
        self.driver.find_element(By.ID, button_id).click()
        WebDriverWait(self.driver, WAIT).until(lambda d: not _attached(old))
        self.drain_console()
        return self.wait_for(element_id)

    def text(self, element_id):
        # Read again if the page was replaced meanwhile (the committee's page
        # reloads itself while a check runs).
        read = WebDriverWait(self.driver, WAIT, ignored_exceptions=(
            NoSuchElementException, StaleElementReferenceException)).until(
            lambda d: [d.find_element(By.ID, element_id).text])
        return read[0].strip()

    def body_text(self):
        return self.driver.find_element(By.TAG_NAME, "body").text

    def first_column(self, table_id):
        return [c.text.strip() for c in self.driver.find_elements(
            By.CSS_SELECTOR, f"#{table_id} tbody tr td:first-child")]

    def column(self, table_id, n):
        return [c.text.strip() for c in self.driver.find_elements(
            By.CSS_SELECTOR, f"#{table_id} tbody tr td:nth-child({n})")]

    def picture(self, name):
        """The page at the window's width and its whole height, without running
        any script in it."""
        metrics = self.driver.execute_cdp_cmd("Page.getLayoutMetrics", {})
        size = metrics.get("cssContentSize") or metrics["contentSize"]
        view = metrics.get("cssLayoutViewport") or metrics["layoutViewport"]
        clip = {"x": 0, "y": 0, "width": view["clientWidth"],
                "height": min(8000, max(view["clientHeight"], math.ceil(size["height"]))),
                "scale": 1}
        shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True, "clip": clip})
        path = os.path.join(self.artifacts, name)
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        print(f"picture kept: {path}")


def _attached(element):
    try:
        element.tag_name
        return True
    except WebDriverException:
        return False


def as_entrant(b, log, further):
    b.open("", "log")
    expect("upload your log" in b.driver.title,
           f"the upload page's title is {b.driver.title!r}")
    b.picture("robot-upload.png")
    b.driver.find_element(By.ID, "log").send_keys(log.path)
    b.submit("send", "callsign")
    same(b.text("callsign"), log.call, "receipt: #callsign")
    same(b.text("qso-lines"), str(log.qsos), "receipt: #qso-lines")
    same(b.text("claimed-header"), log.claimed, "receipt: #claimed-header")
    same(b.text("claimed-recomputed"), b.text("claimed-header"),
         "receipt: #claimed-recomputed against #claimed-header")
    same(b.text("sha256"), log.sha256, "receipt: #sha256")
    code = b.text("code")
    expect(re.fullmatch(r"[0-9a-f]{32}", code), f"receipt: #code is {code!r}, not 32 hex digits")
    outcome = b.text("outcome")
    expect(outcome.startswith("Your log is stored and listed as received"),
           f"receipt: #outcome is {outcome!r}")
    b.picture("robot-receipt.png")
    log.code = code

    b.open("received", "received")
    calls = b.first_column("received")
    for other in [log] + further:
        expect(other.call in calls, f"/received lists {calls}, without {other.call}")
    if log.call in calls:
        same(b.column("received", 3)[calls.index(log.call)], str(log.qsos),
             f"/received: QSO lines of {log.call}")


def run_check(b):
    """Runs the check from the committee's page and waits for it: its state."""
    b.submit("run-check", "check-state")
    deadline = time.monotonic() + CHECK_WAIT
    state = b.text("check-state")
    while not state.startswith("Done"):
        if state.startswith("The check failed") or time.monotonic() > deadline:
            raise AssertionError(f"the check did not finish: #check-state is {state!r}")
        time.sleep(0.5)
        b.open("admin", "check-state")
        state = b.text("check-state")
    return state


def as_committee(b, password, logs):
    b.open("admin", "login")
    b.driver.find_element(By.ID, "name").send_keys(MEMBER)
    b.driver.find_element(By.ID, "password").send_keys(password)
    b.submit("login", "logs")
    same(b.text("message"), "Logged in.", "the committee's page after logging in: #message")
    listed = b.column("logs", 2)
    same(sorted(listed), sorted(e.call for e in logs), "the committee's #logs callsigns")

    state = run_check(b)
    checked = re.search(r"(\d+) logs", state)
    same(checked and int(checked.group(1)), len(logs), f"logs checked, by {state!r}")
    b.picture("robot-committee.png")

    # The review of the log sent first (one of the contest's, whose partners
    # sent logs): its lines as checked, each beside the partner's line that
    # decided it, and the form that rules on a QSO.
    b.driver.find_elements(By.CSS_SELECTOR, "a[id^=verdicts-]")[-1].click()
    b.wait_for("review")
    partners = [c.text for c in b.driver.find_elements(By.CSS_SELECTOR, "#review tbody td:nth-child(4)")]
    expect(any(" line " in p for p in partners),
           f"the review page shows no partner's line: {partners[:3]}")
    expect(b.driver.find_element(By.ID, "rule-button").is_displayed(),
           "the review page has no ruling form")
    b.picture("robot-review.png")
    b.open("admin", "check-state")

    same(b.text("published"), "not yet", "#published before publishing")
    b.submit("publish", "message")
    same(b.text("message"), "The results are published at /results.",
         "the committee's page after publishing: #message")
    expect(b.text("published") != "not yet", "#published still says not yet after publishing")

    b.drain_console()
    b.driver.get(b.url + "results")
    expect("checked results" in b.driver.title, f"/results has the title {b.driver.title!r}")
    for log in logs:
        expect(log.call in b.body_text(), f"/results does not name {log.call}")


def as_entrant_after_publication(b, log):
    b.open("report", "code")
    b.driver.find_element(By.ID, "code").send_keys(log.code)
    b.submit("open", "report")
    same(b.driver.find_element(By.TAG_NAME, "h1").text, f"Log check report: {log.call}",
         "the entrant's report: its heading")
    report = b.text("report")
    for part in (log.call, "QSOs", "points"):
        expect(part in report, f"the entrant's report does not say {part!r}")
    b.picture("robot-report.png")


def verdict(b):
    """Adds each console error of the pages the browser opened to the failures
    and prints them all: whether there were any."""
    for page, entry in b.console:
        message = entry.get("message", "")
        if entry.get("level") == "SEVERE" or "Content Security Policy" in message:
            failures.append(f"console {entry.get('level')} on {page}: {message}")
    for failure in failures:
        print(f"FAIL: {failure}")
    return bool(failures)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    parser.add_argument("--cbr", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--profile", required=True)
    parser.add_argument("further", nargs="*")
    args = parser.parse_args()
    # A SIGTERM (from timeout) still closes the browser.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    log = Log(args.cbr)
    further = [Log(p) for p in args.further]
    for other in further:
        upload_by_http(args.url, other)

    b = Browser(args.url, args.artifacts, args.profile)
    step = "the entrant's part"
    try:
        as_entrant(b, log, further)
        step = "the committee's part"
        as_committee(b, args.password, [log] + further)
        step = "the entrant's report"
        as_entrant_after_publication(b, log)
    except (AssertionError, WebDriverException) as e:
        failures.append(f"{step} stopped: {e}")
    finally:
        try:
            b.drain_console()
        finally:
            b.quit()

    if verdict(b):
        return 1
    print(f"the robot passed in the browser: {log.call} uploaded, received, checked "
          f"with {len(further)} further logs, published, and its report opened with its code")
    return 0


if __name__ == "__main__":
    sys.exit(main())
