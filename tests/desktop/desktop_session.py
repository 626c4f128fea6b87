"""What the desktop test scripts share: failing with the reason, waiting for an event with
a deadline, and ending the processes a session started, last first."""
import contextlib
import os
import subprocess
import sys
import time

DEADLINE = 90  # seconds for any one thing to happen


def fail(message):
    print("%s: %s" % (os.path.splitext(os.path.basename(sys.argv[0]))[0], message),
          file=sys.stderr)
    sys.exit(1)


def wait_for(what, check, deadline=DEADLINE):
    """The first true answer of `check`, asked every 100 ms; a failure after `deadline`."""
    end = time.monotonic() + deadline
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > end:
            fail("timed out waiting for " + what)
        time.sleep(0.1)


def stop_all(children):
    for child in reversed(children):
        if child.poll() is None:
            child.terminate()
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()


@contextlib.contextmanager
def processes(log):
    """The list to put a session's processes in: all are ended when the block ends, and
    when it fails, what they said (in `log`) is shown, to tell why."""
    children = []
    try:
        yield children
    except SystemExit as stop:
        if stop.code:
            log.seek(0)
            print(log.read(), file=sys.stderr)
        raise
    finally:
        stop_all(children)
