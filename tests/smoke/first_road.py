"""A new user's first road through the optimised app, as `scripts/run --local` starts it.

Runs on a desktop with an accessibility bus and a keyring (scripts/smoke-test sets them up). Starts
`scripts/run --local`, waits for the sign-in screen, signs in as the first listed user (Ada) through the local backend's
authorize page, hands the callback link over with a second start of the app, waits for the Home tab
to show a model of the local catalogue, then stops the run as Ctrl-C would and checks that nothing of
the local services is left behind.
"""

import html.parser
import os
import re
import signal
import subprocess
import sys
import time
import urllib.error
import urllib.parse
import urllib.request

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
APP = os.path.join(ROOT, "build", "release", "bin", "quillox")
OPENED = os.environ["QUILLOX_SMOKE_OPENED"]
LOG = os.environ["QUILLOX_SMOKE_LOG"]
CATALOGUE_NAMES = ("GPT-5 Mini", "Claude Sonnet 4", "Gemini 2.5 Flash", "Mistral Small", "Llama 3.3")


def fail(message):
    print("first road: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, check, timeout, run):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = check()
        if found:
            return found
        if run.poll() is not None:
            fail("scripts/run ended (status %d) while waiting for %s" % (run.returncode, what))
        time.sleep(0.25)
    fail("timed out waiting for " + what)


def app_root():
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_name() == "quillox":
            return application
    return None


def shown_elements(root):
    """Every element of `root`'s tree that is on screen, as (role, name, element)."""
    found = []
    stack = [root]
    while stack:
        element = stack.pop()
        if element is None:
            continue  # a child gone between counting the children and asking for it
        try:
            states = element.get_state_set()
            if element is not root and not states.contains(Atspi.StateType.SHOWING):
                continue
            found.append((element.get_role_name(), element.get_name() or "", element))
            stack.extend(element.get_child_at_index(i) for i in range(element.get_child_count()))
        except gi.repository.GLib.Error:
            continue  # gone while we looked
    return found


def find(predicate):
    root = app_root()
    if root is None:
        return None
    for role, name, element in shown_elements(root):
        if predicate(role, name):
            return element
    return None


def click(element):
    """A real click through the X server, at the middle of `element`."""
    extents = element.get_extents(Atspi.CoordType.SCREEN)
    subprocess.run(["xdotool", "mousemove", str(extents.x + extents.width // 2),
                    str(extents.y + extents.height // 2), "click", "1"], check=True)


class Forms(html.parser.HTMLParser):
    """The forms of the authorize page: their actions and hidden fields."""

    def __init__(self):
        super().__init__()
        self.forms = []

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if tag == "form":
            self.forms.append({"action": attributes.get("action"), "fields": {}})
        elif tag == "input" and self.forms:
            self.forms[-1]["fields"][attributes.get("name")] = attributes.get("value")


class KeepRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args):
        return None


def callback_link(authorize_url):
    page = urllib.request.urlopen(authorize_url, timeout=10).read().decode()
    forms = Forms()
    forms.feed(page)
    # The page lists the accounts by e-mail address, Ada's first.
    chosen = next((form for form in forms.forms if "user_id" in form["fields"]), None)
    if chosen is None:
        fail("the authorize page offers no account")
    continue_url = urllib.parse.urljoin(authorize_url, chosen["action"])
    body = urllib.parse.urlencode(chosen["fields"]).encode()
    opener = urllib.request.build_opener(KeepRedirect)
    try:
        opener.open(urllib.request.Request(continue_url, data=body), timeout=10)
    except urllib.error.HTTPError as redirect:
        if redirect.code in (302, 303):
            return redirect.headers["Location"]
        fail("the authorize page answered %d" % redirect.code)
    fail("the authorize page did not redirect")


def services_folder():
    """The PostgreSQL socket folder that the local services print, once they are up."""
    with open(LOG, encoding="utf-8", errors="replace") as log:
        match = re.search(r"# PostgreSQL: psql -h (\S+)", log.read())
    return match.group(1) if match else None


def processes_of_this_run(marker):
    """The processes still running whose environment holds `marker`, which every process this run starts
    inherits: other checkouts' runs on the same machine carry none, and a process that leaves the run's
    session or process group keeps it."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as environ:
                if marker in environ.read().split(b"\0"):
                    found.append(entry)
        except OSError:
            continue  # gone meanwhile, or another user's
    return found


def main():
    marker = "QUILLOX_SMOKE_RUN=%d-%s" % (os.getpid(), os.urandom(8).hex())
    name, value = marker.split("=", 1)
    # With the interrupt at its default, as in a terminal: a background job of a non-interactive shell
    # starts with it ignored, and an ignored interrupt stays ignored across exec, where the run's
    # `trap ... INT` cannot catch it.
    run = subprocess.Popen([os.path.join(ROOT, "scripts", "run"), "--local"], cwd=ROOT,
                           env=dict(os.environ, **{name: value}),
                           stdout=open(LOG, "w"), stderr=subprocess.STDOUT, start_new_session=True,
                           preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    try:
        wait_for("the sign-in screen",
                 lambda: find(lambda role, name: name == "Continue with Google"), 300, run)
        folder = services_folder()
        if not folder:
            fail("the local services printed no PostgreSQL folder")

        terms = wait_for("the terms checkbox", lambda: find(lambda role, name: role == "check box"), 10, run)
        click(terms)
        wait_for("the terms ticked", lambda: terms.get_state_set().contains(Atspi.StateType.CHECKED), 20, run)
        click(find(lambda role, name: name == "Continue with Google"))
        opened = wait_for("the browser to open the authorize page",
                          lambda: os.path.exists(OPENED) and open(OPENED).read().split(), 20, run)
        link = callback_link(opened[-1])
        if not link.startswith("com.halvora://login-callback"):
            fail("unexpected callback link " + link)
        second = subprocess.run([APP, link], timeout=30, capture_output=True)
        if second.returncode != 0:
            fail("the second start failed: " + second.stderr.decode(errors="replace"))

        model = wait_for("the Home tab with a model of the catalogue",
                         lambda: find(lambda role, name: any(m in name for m in CATALOGUE_NAMES)), 60, run)
        print("first road: Home shows " + model.get_name())
    finally:
        # What Ctrl-C does in the terminal: an interrupt for every process of the run.
        if run.poll() is None:
            os.killpg(run.pid, signal.SIGINT)
        try:
            run.wait(timeout=60)
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
            fail("the run did not stop on Ctrl-C")

    leftovers = processes_of_this_run(marker.encode())
    if leftovers:
        fail("processes left behind: " + " ".join(leftovers))
    if os.path.exists(folder):
        fail("the local services left " + folder + " behind")
    print("first road: signed in, Home shown, everything stopped")


if __name__ == "__main__":
    main()
