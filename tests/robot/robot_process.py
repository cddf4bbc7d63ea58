"""What the robot's process tests share: their failure, and a main that runs
a test on the robot under a watchdog, which kills every robot the test
started when the test takes longer than its bound."""
import os
import shutil
import subprocess
import sys
import tempfile
import threading


class Failed(Exception):
    pass


def check(condition, why):
    if not condition:
        raise Failed(why)


def main_under_watchdog(name, run, seconds, running, describe=str, more_failures=()):
    """Runs run(exe, work) on the robot named on the command line, in a new
    folder under WORKDIR_PARENT, within `seconds`; `running` lists the
    processes of the robots it starts. Prints why it failed; 0 or 1."""
    if len(sys.argv) != 3:
        print(f"usage: {name}.py KVARO_ROBOT WORKDIR_PARENT", file=sys.stderr)
        return 2
    exe = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix=f"kvaro-robot-{name.removesuffix('_test')}-", dir=sys.argv[2])
    timed_out = threading.Event()

    def watchdog():
        # Ends every robot of this test; the waits then fail at once.
        timed_out.set()
        for proc in running:
            if proc.poll() is None:
                proc.kill()

    timer = threading.Timer(seconds, watchdog)
    timer.daemon = True
    timer.start()
    try:
        run(exe, work)
        return 0
    except (Failed, OSError, subprocess.SubprocessError, threading.BrokenBarrierError,
            *more_failures) as e:
        reason = f"no result within {seconds} s" if timed_out.is_set() else describe(e)
        print(f"{name}: FAILED: {reason}")
        return 1
    finally:
        timer.cancel()
        for proc in running:
            if proc.poll() is None:
                proc.kill()
                proc.wait(15)
        shutil.rmtree(work, ignore_errors=True)
