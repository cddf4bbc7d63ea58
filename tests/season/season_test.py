#!/usr/bin/env python3
"""The season's hand-overs in headless Chromium (see season_test.sh): an
upload through the page and a log by mail, the committee's check, review,
ruling and publication, and each entrant's report opened with the receipt
code. Exits 1 with every failure named."""
import argparse
import email
import email.message
import email.policy
import os
import re
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "robot"))
from browser_test import (Browser, MEMBER, expect, failures, run_check, same,  # noqa: E402
                          verdict)
from selenium.common.exceptions import WebDriverException  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

MAIL_WAIT = 30   # seconds for the robot to take a mail and answer it
REASON = "DL1BBB's paper log shows the QSO"


def mail_log(work):
    """DL1BBB mails the log as a mail program does: a text and the file."""
    message = email.message.EmailMessage()
    message["From"] = "Operator DL1BBB <dl1bbb@example.de>"
    message["To"] = "logs@contest.example.org"
    message["Subject"] = "TRIATHLON-DX-CONTEST log DL1BBB"
    message["Message-ID"] = "<season-dl1bbb@example.de>"
    message.set_content("Hello, my log is attached.\n73, Operator DL1BBB\n")
    with open(os.path.join(work, "dl1bbb", "DL1BBB.cbr"), "rb") as f:
        message.add_attachment(f.read(), maintype="text", subtype="plain", filename="DL1BBB.cbr")
    name = f"{int(time.time())}.season.example"
    with open(os.path.join(work, "maildir", "tmp", name), "wb") as f:
        f.write(message.as_bytes(policy=email.policy.SMTP))
    os.rename(os.path.join(work, "maildir", "tmp", name), os.path.join(work, "maildir", "new", name))
    answer = os.path.join(work, "sent", "0.eml")
    deadline = time.monotonic() + MAIL_WAIT
    while not os.path.exists(answer):
        if time.monotonic() > deadline:
            raise AssertionError(f"the robot did not answer the mail within {MAIL_WAIT} s")
        time.sleep(0.2)
    with open(answer, "rb") as f:
        reply = email.message_from_binary_file(f, policy=email.policy.default)
    same(reply["To"], "dl1bbb@example.de", "the answer's To")
    text = reply.get_body(("plain",)).get_content()
    code = re.search(r"Receipt code:\s+([0-9a-f]{32})", text)
    expect(code, f"the answer holds no receipt code: {text[:400]!r}")
    expect(f"https://logs.contest.example.org/report?code={code.group(1)}" in text,
           "the answer has no link to the report")
    return code.group(1)


def upload(b, work):
    b.open("", "log")
    b.driver.find_element(By.ID, "log").send_keys(os.path.join(work, "sv1aaa", "SV1AAA.cbr"))
    b.submit("send", "callsign")
    same(b.text("callsign"), "SV1AAA", "receipt: #callsign")
    return b.text("code"), b.text("log-id")


def committee(b, password, log_id):
    b.open("admin", "login")
    b.driver.find_element(By.ID, "name").send_keys(MEMBER)
    b.driver.find_element(By.ID, "password").send_keys(password)
    b.submit("login", "logs")
    same(sorted(b.column("logs", 2)), ["DL1BBB", "SV1AAA"], "the committee's logs")
    b.open("admin", "run-check")
    run_check(b)

    # The bust, beside the line of DL1BBB's log that decided it.
    b.open(f"admin/review?id={log_id}&status=busted-call", "review")
    rows = b.driver.find_elements(By.CSS_SELECTOR, "#review tbody tr")
    same(len(rows), 1, "busted calls on SV1AAA's review page")
    cells = [c.text for c in rows[0].find_elements(By.TAG_NAME, "td")]
    expect("DL1BBD" in cells[1] and cells[2] == "busted-call", f"the bust's row: {cells}")
    expect(cells[3].startswith("DL1BBB line "), f"the bust's partner's line: {cells[3]!r}")
    expect("DL1BBB" in cells[4], f"the bust's detail names no DL1BBB: {cells[4]!r}")

    # The QSO DL1BBB did not log, ruled good.
    b.open(f"admin/review?id={log_id}&status=nil", "review")
    nil = b.first_column("review")
    same(len(nil), 1, "NILs on SV1AAA's review page")
    b.driver.find_element(By.ID, "line").send_keys(nil[0])
    Select(b.driver.find_element(By.ID, "ruling")).select_by_visible_text("good")
    b.driver.find_element(By.ID, "reason").send_keys(REASON)
    b.submit("rule-button", "message")
    b.open(f"admin/review?id={log_id}", "review")
    expect(REASON in b.body_text(), "the ruling is not on the review page")
    b.picture("season-review.png")

    b.open("admin", "run-check")
    run_check(b)
    b.open("admin/changes", "summary")
    b.open("admin", "publish")
    b.submit("publish", "message")
    same(b.text("message"), "The results are published at /results.", "after publishing")


def report(b, code, call, wanted):
    b.open("report", "code")
    b.driver.find_element(By.ID, "code").send_keys(code)
    b.submit("open", "report")
    same(b.driver.find_element(By.TAG_NAME, "h1").text, f"Log check report: {call}",
         f"{call}'s report heading")
    text = b.text("report")
    for part in wanted:
        expect(part in text, f"{call}'s report does not say {part!r}:\n{text}")
    return text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    b = Browser(args.url, args.artifacts, os.path.join(args.work, "profile"))
    step = "the upload"
    try:
        code_a, id_a = upload(b, args.work)
        step = "the log by mail"
        code_b = mail_log(args.work)
        step = "the committee's part"
        committee(b, args.password, id_a)
        step = "the entrants' reports"
        report(b, code_a, "SV1AAA", ["busted-call", "DL1BBD", "DL1BBB", REASON])
        b.picture("season-report.png")
        report(b, code_b, "DL1BBB", ["DL1BBB", "SV1AAA"])
    except (AssertionError, WebDriverException) as e:
        failures.append(f"{step} stopped: {e}")
    finally:
        try:
            b.drain_console()
        finally:
            b.quit()
    if verdict(b):
        return 1
    print("the season passed: SV1AAA uploaded, DL1BBB mailed, checked, reviewed, ruled, "
          "published, both reports opened with their codes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
