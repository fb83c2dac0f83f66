"""`almanook_remind --caldav-setup` and `--caldav` against a real CalDAV server, Debian's Radicale, with the calendar
read back by python3-caldav as a phone reads it: the occurrences a phone shows are those of the calendar file
(`--ics`), the server holds exactly the file's events and follows changed records with the writes they need and
no others, events changed or deleted on the phone are put back while other programs' events are left alone, and
failures (no server, a refused or unreadable password, a calendar deleted on the server, an untrusted certificate,
plain http to another machine) exit 1 with a message naming the server and leave the server as it was.

Each Radicale runs on a free loopback port, or on 10.55.0.1 in a network namespace of the test's own, with its own
storage, a plain htpasswd file and logging that names each request's method, by which the writes are counted.

A staying reminder keeps the calendar current within seconds and says a failure once, and almanook_import --carddav
reads the cards of a Radicale address book as it reads the same cards from a file, leaving the address book as it
was.

Usage: radicale_test.py ALMANOOK_REMIND ALMANOOK_IMPORT [unittest arguments]
"""
import collections
import ctypes
import datetime
import os
import re
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import caldav
import icalendar
from dateutil import rrule

PYTHON = "/usr/bin/python3"  # Debian's, which has Radicale and caldav
PROGRAM = None  # the reminder, copied once from the first argument
IMPORT = None  # the import, likewise from the second
PASSWORD = "pa:ss w\u00f6rd"  # a colon, a blank and a letter beyond ASCII: Basic in UTF-8 must carry them
CALENDAR_NAME = "Birthdays (Almanook)"
WRITES = {"PUT", "DELETE", "MKCALENDAR", "MKCOL", "PROPPATCH", "MOVE", "COPY"}
DAY = "2027-06-01"  # the publications' "today": 2027 has no 29 February, 2028 has one
YEARS = (2027, 2028)
NS_ADDRESS = "10.55.0.1"


def record(name, month, day, year, event, every_year, two_weeks):
    """One line as the editor writes it: Windows-1252, blank-padded to 30 and 25, CR LF."""
    return (b'"' + name.encode("cp1252").ljust(30) + b'",%d,%d,%d,"' % (month, day, year)
            + event.encode("cp1252").ljust(25) + b'",%d,%s\r\n' % (every_year, b"#TRUE#" if two_weeks else b"#FALSE#"))


def free_port(host="127.0.0.1"):
    with socket.socket() as probe:
        probe.bind((host, 0))
        return probe.getsockname()[1]


def ended_with_the_test():
    """Radicale ends with the test, even with one killed at its time limit (PR_SET_PDEATHSIG)."""
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)


def unfolded(text):
    lines = []
    for line in text.replace("\r\n", "\n").split("\n"):
        if lines and line[:1] in (" ", "\t"):
            lines[-1] += line[1:]
        elif line:
            lines.append(line)
    return lines


def events_of(text, stamps=True):
    """The VEVENTs of an iCalendar text by UID, each as its sorted content lines with the components they are in:
    the same for the same event whatever order and folding a server writes it in."""
    if isinstance(text, bytes):
        text = text.decode("utf-8")
    events, stack, lines = {}, [], None
    for line in unfolded(text):
        if line.startswith("BEGIN:"):
            stack.append(line[6:])
            if stack[-1] == "VEVENT":
                lines = []
        elif line.startswith("END:"):
            if stack.pop() == "VEVENT":
                uid = next(l[11:] for l in lines if l.startswith("VEVENT|UID:"))
                events[uid] = tuple(sorted(lines))
        elif lines is not None and "VEVENT" in stack and (stamps or not line.startswith("DTSTAMP")):
            lines.append("/".join(stack[stack.index("VEVENT"):]) + "|" + line)
    return events


def resource_of(uid):
    return uid.replace("@almanook", "") + ".ics"


def occurrences_of(calendar_text, skip=()):
    """The (date, summary) of every occurrence in YEARS of the file's events, RRULEs expanded by dateutil."""
    first, last = datetime.datetime(YEARS[0], 1, 1), datetime.datetime(YEARS[-1], 12, 31)
    found = collections.Counter()
    for event in icalendar.Calendar.from_ical(calendar_text).walk("VEVENT"):
        if str(event.get("uid")) in skip:
            continue
        start = event.get("dtstart").dt
        if "RRULE" in event:
            rule = rrule.rrulestr(event["RRULE"].to_ical().decode(),
                                  dtstart=datetime.datetime.combine(start, datetime.time()))
            dates = [d.date() for d in rule.between(first, last, inc=True)]
        else:
            dates = [start] if first.date() <= start <= last.date() else []
        found.update((date, str(event.get("summary"))) for date in dates)
    return found


class Radicale:
    """One Radicale of the test's own: config, users, storage and log in `folder`."""

    def __init__(self, folder, host="127.0.0.1", tls=None, wrap=()):
        self.folder, self.host, self.tls, self.wrap = folder, host, tls, list(wrap)
        os.makedirs(folder, exist_ok=True)
        self.storage = os.path.join(folder, "storage")
        self.log_path = os.path.join(folder, "radicale.log")
        self.users = [f"user{n}" for n in range(1, 21)]
        self.next_user = 0
        with open(os.path.join(folder, "users"), "w", encoding="utf-8") as users:
            users.writelines(f"{user}:{PASSWORD}\n" for user in self.users)
        self.port = None
        self.process = None

    def user(self):
        self.next_user += 1
        return self.users[self.next_user - 1]

    @property
    def url(self):
        return f"{'https' if self.tls else 'http'}://{self.host}:{self.port}/"

    @property
    def name(self):
        return f"{self.host}:{self.port}"

    def start(self, port=None):
        for _ in range(5):
            self.port = port or free_port()
            config = os.path.join(self.folder, "config")
            with open(config, "w", encoding="utf-8") as out:
                out.write(f"[server]\nhosts = {self.host}:{self.port}\n")
                if self.tls:
                    out.write(f"ssl = True\ncertificate = {self.tls[0]}\nkey = {self.tls[1]}\n")
                out.write(f"[auth]\ntype = htpasswd\nhtpasswd_filename = {os.path.join(self.folder, 'users')}\n"
                          "htpasswd_encryption = plain\ndelay = 0\n"
                          f"[storage]\nfilesystem_folder = {self.storage}\n"
                          "[web]\ntype = none\n"
                          # info names each request's method and path, and each login
                          "[logging]\nlevel = info\nmask_passwords = True\n")
            with open(self.log_path, "ab") as log:
                self.log_start = log.tell()
                self.process = subprocess.Popen(self.wrap + [PYTHON, "-m", "radicale", "--config", config],
                                                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                                preexec_fn=ended_with_the_test)
            limit = time.monotonic() + 30
            while time.monotonic() < limit:
                text = self.log(self.log_start)
                if "Radicale server ready" in text:
                    return
                if self.process.poll() is not None:
                    break
                time.sleep(0.05)
            self.stop()
            # Another program may have taken the free port meanwhile: another one, unless the port is given.
            if port or "Failed to start server" not in text:
                raise RuntimeError(f"Radicale did not start:\n{text}")
        raise RuntimeError("Radicale found no free port")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None

    def log(self, since=0):
        with open(self.log_path, "rb") as log:
            log.seek(since)
            return log.read().decode("utf-8", "replace")

    def mark(self):
        return os.path.getsize(self.log_path)

    def requests(self, since):
        return [(m[1], m[2]) for m in re.finditer(r"\] (\w+) request for '([^']*)'", self.log(since))]

    def writes(self, since):
        return sorted(r for r in self.requests(since) if r[0] in WRITES)

    def collection(self, user):
        return os.path.join(self.storage, "collection-root", user, "almanook-birthdays")

    def snapshot(self):
        """Every stored file but Radicale's caches and lock, with its bytes and modification time."""
        files = {}
        for folder, dirs, names in os.walk(self.storage):
            dirs[:] = [d for d in dirs if d != ".Radicale.cache"]
            for name in names:
                if name != ".Radicale.lock":
                    path = os.path.join(folder, name)
                    with open(path, "rb") as data:
                        files[os.path.relpath(path, self.storage)] = (data.read(), os.stat(path).st_mtime_ns)
        return files


class App:
    """A user of the reminder: its own copy beside its records, its own home, settings and state."""

    def __init__(self, root, server, user, suppressions=None):
        self.root, self.server, self.user = root, server, user
        self.folder = os.path.join(root, "app")
        os.makedirs(self.folder)
        self.program = os.path.join(self.folder, "almanook_remind")
        shutil.copy(PROGRAM, self.program)
        self.data = os.path.join(self.folder, "reminder_data.rem")
        self.password_file = os.path.join(root, "password")
        self.set_password(PASSWORD)
        # Made by the password command: whether the password was ever asked for.
        self.asked = os.path.join(root, "password-asked")
        runtime = os.path.join(root, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("XDG_", "DBUS_", "QT_")) and not k.lower().endswith("_proxy")}
        self.env.update(HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
                        XDG_STATE_HOME=os.path.join(root, "state"), XDG_RUNTIME_DIR=runtime, LC_ALL="C.UTF-8",
                        DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(root, "no-bus"),
                        DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + os.path.join(root, "no-bus"))
        if suppressions:
            # A sanitizer build's leak check, told of what it must not count: full stacks, for the suppressions
            # to match.
            for name, option in (("ASAN_OPTIONS", "fast_unwind_on_malloc=0"),
                                 ("LSAN_OPTIONS", "print_suppressions=0:suppressions=" + suppressions)):
                self.env[name] = ":".join(filter(None, [self.env.get(name), option]))

    def set_password(self, password):
        with open(self.password_file, "w", encoding="utf-8") as out:
            out.write(password + "\n")

    def write(self, records):
        with open(self.data, "wb") as out:
            out.write(b"".join(records))

    def run(self, *arguments, wrap=(), timeout=120):
        done = subprocess.run(list(wrap) + [self.program, *arguments], env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout)
        done.stdout, done.stderr = done.stdout.decode("utf-8"), done.stderr.decode("utf-8", "replace")
        return done

    def setup(self, *extra, url=None, date=DAY, wrap=(), timeout=120):
        command = f"touch {shlex.quote(self.asked)} && cat {shlex.quote(self.password_file)}"
        return self.run("--caldav-setup", url or self.server.url, "--user", self.user, "--password-command",
                        command, "--date", date, *extra, wrap=wrap, timeout=timeout)

    def publish(self, date=DAY):
        return self.run("--caldav", "--date", date)

    def calendar_file(self, date=DAY):
        done = subprocess.run([self.program, "--ics", "-", "--date", date], env=self.env, capture_output=True,
                              check=True, timeout=120)
        return done.stdout

    @property
    def calendar_path(self):
        return f"/{self.user}/almanook-birthdays/"


class Phone:
    """The user's calendar as a phone sees it, through python3-caldav."""

    def __init__(self, app, cafile=None):
        self.client = caldav.DAVClient(app.server.url, username=app.user, password=PASSWORD,
                                       ssl_verify_cert=cafile or True)
        calendars = self.client.principal().calendars()
        named = [c for c in calendars if c.name == CALENDAR_NAME]
        if len(named) != 1:
            raise AssertionError(f"the phone finds {[c.name for c in calendars]}, not one {CALENDAR_NAME!r}")
        self.calendar = named[0]

    def objects(self):
        """The resources of the calendar: name to iCalendar text."""
        return {str(o.url).rstrip("/").rsplit("/", 1)[-1]: o.data for o in self.calendar.events()}

    def occurrences(self):
        """The (date, summary) of each occurrence the phone shows in YEARS, a time-range search for each year."""
        found = collections.Counter()
        for year in YEARS:
            start = datetime.datetime(year, 1, 1, tzinfo=datetime.timezone.utc)
            end = datetime.datetime(year + 1, 1, 1, tzinfo=datetime.timezone.utc)
            for match in self.calendar.search(start=start, end=end, event=True, expand=True):
                for event in match.icalendar_instance.walk("VEVENT"):
                    date = event.get("dtstart").dt
                    if date.year == year:
                        found[(date, str(event.get("summary")))] += 1
        return found

    def event(self, uid):
        return next(o for o in self.calendar.events() if str(o.icalendar_component.get("uid")) == uid)


class ServerCase(unittest.TestCase):
    """Tests against one Radicale of the class, each with a user of its own."""

    tls = None
    suppressions = None  # of the leak check, for the runs of the reminder

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="almanook-radicale-")
        cls.addClassCleanup(shutil.rmtree, cls.work, True)
        cls.server = Radicale(os.path.join(cls.work, "radicale"), tls=cls.tls)
        cls.addClassCleanup(cls.server.stop)
        cls.server.start()

    def app(self, records=()):
        user = self.server.user()
        app = App(os.path.join(self.work, user), self.server, user, self.suppressions)
        app.write(records)
        return app

    def ran(self, done, status, stderr=None):
        self.assertEqual(done.returncode, status, f"stderr: {done.stderr}")
        if stderr is not None:
            self.assertEqual(done.stderr, "".join(f"almanook_remind: {line}\n" for line in stderr))

    def set_up(self, app, *extra):
        self.ran(app.setup(*extra), 0, [])

    def assertServerHolds(self, app, calendar_text, stamps=False, phone=None, refused=()):
        """The calendar holds the file's events but those refused, each in the resource of its UID, and no other
        event of the program's."""
        expected = {uid: event for uid, event in events_of(calendar_text, stamps).items() if uid not in refused}
        got = {}
        for name, text in (phone or Phone(app)).objects().items():
            for uid, event in events_of(text, stamps).items():
                if uid.endswith("@almanook"):
                    self.assertEqual(name, resource_of(uid))
                    got[uid] = event
        self.assertEqual(got, expected)


ANNA = record("Anna Smith", 1, 2, 2000, "Birthday", -1, False)
BERT = record("Bert", 3, 4, 1970, "Birthday", -1, True)
CLEO = record("Cleo", 5, 6, 0, "Name day", -1, False)
DORA = record("Dora", 7, 8, 1999, "Birthday", -1, False)
TWIN = record("Twin", 9, 9, 1999, "Birthday", -1, False)
FAR = record("Far future", 12, 31, 9999, "End of time", 0, False)
FAR_CHANGED = record("Far future", 12, 31, 9999, "End of days", 0, False)

# Records of every kind, with what a phone must show of each in 2027 and 2028.
SHOWN = [
    ANNA,  # yearly
    record("Dan", 1, 12, 0, "Birthday", -1, True),  # yearly, no year
    record("Old fair", 7, 4, 2020, "Fair", 0, False),  # one time, passed: yearly, marked
    record("Fair 2027", 3, 10, 2027, "Fair", 0, True),  # one time this year: once
    record("Fair 2028", 6, 5, 2028, "Fair", 0, False),  # one time next year: once
    record("Leap Lee", 2, 29, 1960, "Birthday", -1, False),  # 28 February 2027, 29 February 2028
    record("Leap fair", 2, 29, 2028, "Fair", 0, True),  # one time on 29 February 2028
    TWIN, TWIN,  # identical lines: two events
    record("L\xe9a, Zo\xe9; Chlo\xe9 Andr\xe9\\ Ren\xe9", 8, 15, 0, "F\xeate, \xe9t\xe9; soir\xe9e \xe0 N\xeemes",
           -1, False),  # TEXT escapes
    record("\u0152dipe \u017di\u017eka \u20acuro", 11, 30, 1990, "\u201eF\xeate\u201c \u2013 \u0178von\u2122 \u2026",
           -1, True),  # Windows-1252's letters beyond Latin-1
    record("Year end", 12, 31, 0, "Party", -1, False),  # the last day of both years
    FAR,  # no next day a DATE can hold: Radicale refuses it
]


class PublishTest(ServerCase):

    def test_phone_shows_the_occurrences_of_the_calendar_file(self):
        app = self.app(SHOWN)
        calendar_text = app.calendar_file()
        far = [uid for uid, event in events_of(calendar_text).items() if "VEVENT|DTSTART;VALUE=DATE:99991231" in event]
        self.assertEqual(len(far), 1)
        refused = (f"{self.server.name} refused the event of Far future - End of time (9999-12-31) (HTTP 400); it is "
                   "sent again once the record changes.")

        done = app.setup()
        self.ran(done, 0, [refused])
        self.assertEqual(done.stdout.splitlines()[0],
                         f"The records are published to {self.server.url}{app.user}/almanook-birthdays/")

        phone = Phone(app)
        shown = phone.occurrences()
        self.assertEqual(shown, occurrences_of(calendar_text, skip=far))
        twins = [uid for uid, event in events_of(calendar_text).items() if "VEVENT|SUMMARY:Twin - Birthday" in event]
        self.assertEqual(sorted(uid[16:] for uid in twins), ["-1@almanook", "-2@almanook"])
        for occurrence, count in [((datetime.date(2027, 2, 28), "Leap Lee - Birthday"), 1),
                                  ((datetime.date(2028, 2, 29), "Leap Lee - Birthday"), 1),
                                  ((datetime.date(2028, 2, 29), "Leap fair - Fair"), 1),
                                  ((datetime.date(2028, 2, 28), "Leap fair - Fair"), 0),
                                  ((datetime.date(2027, 3, 10), "Fair 2027 - Fair"), 1),
                                  ((datetime.date(2028, 3, 10), "Fair 2027 - Fair"), 0),
                                  ((datetime.date(2028, 7, 4), "Old fair - Fair"), 1),
                                  ((datetime.date(2028, 9, 9), "Twin - Birthday"), 2),
                                  ((datetime.date(2028, 12, 31), "Year end - Party"), 1),
                                  ((datetime.date(2028, 8, 15),
                                    "L\xe9a, Zo\xe9; Chlo\xe9 Andr\xe9\\ Ren\xe9 - F\xeate, \xe9t\xe9; soir\xe9e \xe0 "
                                    "N\xeemes"), 1),
                                  ((datetime.date(2027, 11, 30), "\u0152dipe \u017di\u017eka \u20acuro - \u201eF\xeate"
                                    "\u201c \u2013 \u0178von\u2122 \u2026"), 1)]:
            with self.subTest(occurrence=occurrence):
                self.assertEqual(shown[occurrence], count)
        # The same text as the file, DTSTAMP included, and nothing of the refused event.
        self.assertServerHolds(app, calendar_text, stamps=True, phone=phone, refused=far)
        self.assertEqual(len(phone.objects()), len(SHOWN) - 1)

        # Refused again by name on each run, without being sent.
        since = self.server.mark()
        self.ran(app.publish(), 0, [refused])
        self.assertEqual(self.server.writes(since), [])
        # Sent once the record changes, and refused again; the other events stay as they are.
        app.write(SHOWN[:-1] + [FAR_CHANGED])
        changed = app.calendar_file()
        far_now = [uid for uid in events_of(changed) if uid not in events_of(calendar_text)]
        self.assertEqual(len(far_now), 1)
        since = self.server.mark()
        self.ran(app.publish(), 0, [refused.replace("End of time", "End of days")])
        self.assertIn(("PUT", app.calendar_path + resource_of(far_now[0])), self.server.writes(since))
        self.assertServerHolds(app, changed, stamps=False, refused=far_now)

    def test_changed_refused_event_is_sent_alone(self):
        app = self.app([ANNA, FAR])
        self.assertEqual(app.setup().returncode, 0)
        before = events_of(app.calendar_file())
        app.write([ANNA, FAR_CHANGED])
        far_now = [uid for uid in events_of(app.calendar_file()) if uid not in before]
        since = self.server.mark()
        self.assertEqual(app.publish().returncode, 0)
        self.assertEqual(self.server.writes(since), [("PUT", app.calendar_path + resource_of(far_now[0]))])

    def test_server_follows_changed_records_with_their_writes_alone(self):
        app = self.app([ANNA, BERT, CLEO, TWIN, TWIN])
        self.set_up(app)
        before = events_of(app.calendar_file(), stamps=False)
        stored = self.server.snapshot()

        # Bert's event changes, Cleo goes, Dora comes, one twin goes.
        app.write([ANNA, record("Bert", 3, 4, 1970, "Wedding", -1, True), DORA, TWIN])
        calendar_text = app.calendar_file()
        after = events_of(calendar_text, stamps=False)
        added, removed, kept = after.keys() - before.keys(), before.keys() - after.keys(), after.keys() & before.keys()
        self.assertEqual((len(added), len(removed), len(kept)), (2, 3, 2))
        since = self.server.mark()
        self.ran(app.publish(), 0, [])
        self.assertEqual(self.server.writes(since),
                         sorted([("PUT", app.calendar_path + resource_of(uid)) for uid in added]
                                + [("DELETE", app.calendar_path + resource_of(uid)) for uid in removed]))
        self.assertServerHolds(app, calendar_text)
        # The unchanged events' resources are not written again.
        now = self.server.snapshot()
        for uid in kept:
            name = os.path.join("collection-root", app.calendar_path.strip("/"), resource_of(uid))
            self.assertEqual(now[name], stored[name])

    def test_phone_edits_of_its_events_are_put_back_and_other_events_left_alone(self):
        app = self.app([ANNA, BERT, CLEO])
        self.set_up(app)
        calendar_text = app.calendar_file()
        uids = list(events_of(calendar_text))
        phone = Phone(app)
        foreign = {
            "party-42@phone.example.org": "Party at the lake",
            # An Almanook UID's look, of another domain: not one of the program's.
            "0123456789abcdef-1@almanook.example.org": "Look-alike",
        }
        for uid, summary in foreign.items():
            phone.calendar.save_event(
                "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\n"
                f"UID:{uid}\r\nDTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:20270505\r\n"
                f"SUMMARY:{summary}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
        edited = phone.event(uids[0])
        edited.icalendar_component["summary"] = "Anna Smith - Party"
        edited.save()
        phone.event(uids[1]).delete()
        stored = self.server.snapshot()

        since = self.server.mark()
        self.ran(app.publish(), 0, [
            "The event of Anna Smith - Birthday (2000-01-02) was changed on the server, and is put back as the "
            "records have it.",
            "The event of Bert - Birthday (1970-03-04) was deleted on the server, and is put back as the records "
            "have it."])
        self.assertEqual(self.server.writes(since),
                         sorted(("PUT", app.calendar_path + resource_of(uid)) for uid in uids[:2]))
        self.assertServerHolds(app, calendar_text)
        now = self.server.snapshot()
        others = [name for name in stored if name.endswith("@phone.example.org.ics")
                  or name.endswith("@almanook.example.org.ics")]
        self.assertEqual(len(others), 2)
        for name in others:
            self.assertEqual(now[name], stored[name], name)
        self.assertEqual(collections.Counter(str(e.icalendar_component.get("summary"))
                                             for e in phone.calendar.events() if str(e.url).endswith(".org.ics")),
                         collections.Counter(foreign.values()))
        # Put back, they are the program's own again.
        since = self.server.mark()
        self.ran(app.publish(), 0, [])
        self.assertEqual(self.server.writes(since), [])

    def test_unchanged_records_write_nothing(self):
        app = self.app([ANNA, BERT, TWIN, TWIN])
        self.set_up(app)
        before = app.calendar_file()
        stored = self.server.snapshot()
        for what in ("unchanged", "touched"):
            with self.subTest(what):
                if what == "touched":
                    stat = os.stat(app.data)
                    os.utime(app.data, ns=(stat.st_atime_ns, stat.st_mtime_ns + 3_600_000_000_000))
                    # The file's time is the events' DTSTAMP: it changed, the events did not.
                    self.assertNotEqual(app.calendar_file(), before)
                since = self.server.mark()
                self.ran(app.publish(), 0, [])
                self.assertEqual(self.server.writes(since), [])
                self.assertEqual(self.server.snapshot(), stored)

    def test_next_year_rewrites_the_events_that_depend_on_the_year(self):
        fair = record("Fair 2027", 3, 10, 2027, "Fair", 0, True)  # passed in 2028: yearly, marked
        bea = record("Bea", 6, 1, 2028, "Wedding", -1, False)  # its year has come in 2028
        app = self.app([ANNA, fair, bea])
        self.set_up(app)
        before = events_of(app.calendar_file(), stamps=False)
        calendar_text = app.calendar_file("2028-01-10")
        after = events_of(calendar_text, stamps=False)
        self.assertEqual(after.keys(), before.keys())
        changed = {uid for uid in after if after[uid] != before[uid]}
        self.assertEqual(len(changed), 2)

        since = self.server.mark()
        self.ran(app.publish("2028-01-10"), 0, [])
        self.assertEqual(self.server.writes(since),
                         sorted(("PUT", app.calendar_path + resource_of(uid)) for uid in changed))
        self.assertServerHolds(app, calendar_text)
        # What changed: the one-time event that passed is yearly and marked, the wedding starts in its own year.
        stored = {uid: event for text in Phone(app).objects().values() for uid, event in events_of(text).items()}
        by_summary = {line[len("VEVENT|SUMMARY:"):]: uid for uid in changed for line in after[uid]
                      if line.startswith("VEVENT|SUMMARY:")}
        self.assertEqual(by_summary.keys(), {"Fair 2027 - Fair", "Bea - Wedding"})
        self.assertIn("VEVENT|RRULE:FREQ=YEARLY", stored[by_summary["Fair 2027 - Fair"]])
        self.assertIn("VEVENT|DESCRIPTION:Year: 2027\\none time only: delete it in the editor once it has passed",
                      stored[by_summary["Fair 2027 - Fair"]])
        self.assertIn("VEVENT|DTSTART;VALUE=DATE:20280601", stored[by_summary["Bea - Wedding"]])


class FailureTest(ServerCase):
    """Failures exit 1 naming the server, and leave the server as it was."""

    def changed_after_setup(self):
        app = self.app([ANNA, BERT])
        self.set_up(app)
        app.write([ANNA, CLEO])  # something to write, were the run to go on
        return app

    def assertNothingWritten(self, since, stored):
        self.assertEqual(self.server.writes(since), [])
        self.assertEqual(self.server.snapshot(), stored)

    def test_server_that_does_not_run(self):
        server = Radicale(tempfile.mkdtemp(dir=self.work))
        self.addCleanup(server.stop)
        server.start()
        app = App(os.path.join(self.work, "stopped"), server, server.user())
        app.write([ANNA, BERT])
        self.set_up(app)
        app.write([ANNA, CLEO])
        stored = server.snapshot()
        server.stop()
        done = app.publish()
        self.ran(done, 1)
        self.assertRegex(done.stderr, rf"\Aalmanook_remind: {re.escape(server.name)} cannot be reached: [^\n]+\.\n\Z")

        # Back on its port: nothing was changed meanwhile, and the publication goes on from there.
        server.start(server.port)
        self.assertEqual(server.snapshot(), stored)
        self.ran(app.publish(), 0, [])
        self.assertServerHolds(app, app.calendar_file())

    def test_refused_or_unreadable_password(self):
        cases = [
            ("another password", lambda app: app.set_password(PASSWORD.replace("\xf6", "o")),
             "{server} refused the password of {user}: give the right one with --caldav-setup (or "
             "--password-command)."),
            ("a failing password command", lambda app: os.remove(app.password_file),
             "The password of {user} at {server} cannot be read: the password command failed (exit status 1): cat: "
             "{password_file}: No such file or directory."),
        ]
        for name, spoil, message in cases:
            with self.subTest(name):
                app = self.changed_after_setup()
                spoil(app)
                stored, since = self.server.snapshot(), self.server.mark()
                self.ran(app.publish(), 1, [message.format(server=self.server.name, user=app.user,
                                                           password_file=app.password_file)])
                self.assertNothingWritten(since, stored)
                self.assertNotIn("Successful login", self.server.log(since))
                # The right password again: it goes on.
                app.set_password(PASSWORD)
                self.ran(app.publish(), 0, [])
                self.assertServerHolds(app, app.calendar_file())

    def test_setup_with_a_wrong_password_sets_up_nothing(self):
        app = self.app([ANNA])
        app.set_password("wrong")
        since = self.server.mark()
        self.ran(app.setup(), 1, [f"{self.server.name} refused the password of {app.user}: give the right one with "
                                  "--caldav-setup (or --password-command)."])
        self.assertEqual(self.server.writes(since), [])
        self.assertFalse(os.path.exists(self.server.collection(app.user)))
        self.assertEqual(app.publish().returncode, 2)

    def test_sync_token_the_server_forgot_lists_the_calendar(self):
        # Radicale drops old tokens when others make new ones: the next publication lists every event.
        app = self.changed_after_setup()
        cache = os.path.join(self.server.collection(app.user), ".Radicale.cache", "sync-token")
        self.assertTrue(os.listdir(cache))
        shutil.rmtree(cache)
        app.write([ANNA, BERT, CLEO, DORA])
        self.ran(app.publish(), 0, [])
        self.assertServerHolds(app, app.calendar_file())

    def test_calendar_deleted_on_the_server_is_not_made_again(self):
        app = self.changed_after_setup()
        Phone(app).calendar.delete()
        gone = (f"The calendar {app.calendar_path} is gone from {self.server.name}: run almanook_remind --caldav-setup "
                "again to make it anew.")
        stored, since = self.server.snapshot(), self.server.mark()
        for _ in range(2):
            self.ran(app.publish(), 1, [gone])
        self.assertNothingWritten(since, stored)
        self.assertFalse(os.path.exists(self.server.collection(app.user)))
        # Set up again, it is.
        self.set_up(app)
        self.assertServerHolds(app, app.calendar_file())


class ForgetTest(ServerCase):
    """--caldav-forget --delete-calendar deletes only Almanook's own calendar, and only while it holds nothing of
    the user's; refused, it forgets nothing."""

    def forget(self, app):
        return app.run("--caldav-forget", "--delete-calendar")

    def test_only_the_own_calendar_with_only_its_own_events(self):
        app = self.app([ANNA, BERT])
        self.set_up(app)
        phone = Phone(app)
        phone.calendar.save_event(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:dentist@phone.example.org\r\n"
            "DTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:20270505\r\nSUMMARY:Dentist\r\nEND:VEVENT\r\n"
            "END:VCALENDAR\r\n")
        url = f"{self.server.url.rstrip('/')}{app.calendar_path}"
        self.ran(self.forget(app), 1, [f"{url} holds an event that Almanook did not make: it is left on the server, "
                                       "and nothing is forgotten. Move or delete them there, or forget without "
                                       "--delete-calendar."])
        self.ran(app.publish(), 0, [])  # still set up
        phone.event("dentist@phone.example.org").delete()
        self.ran(self.forget(app), 0, [])
        self.assertFalse(os.path.exists(self.server.collection(app.user)))
        self.assertEqual(app.publish().returncode, 2)  # not set up

    def test_a_calendar_the_user_chose_is_never_deleted(self):
        app = self.app([ANNA])
        client = caldav.DAVClient(self.server.url, username=app.user, password=PASSWORD)
        client.principal().make_calendar(name="Personal", cal_id="personal")
        chosen = f"/{app.user}/personal/"
        self.set_up(app, "--calendar", chosen)
        self.ran(self.forget(app), 1, [f"{self.server.url.rstrip('/')}{chosen} is a calendar you chose, not one Almanook made: it "
                                       "is left on the server, and nothing is forgotten. Forget without "
                                       "--delete-calendar."])
        self.assertTrue(os.path.isdir(os.path.join(self.server.storage, "collection-root", app.user, "personal")))
        self.ran(app.run("--caldav-forget"), 0, [])
        self.assertTrue(os.path.isdir(os.path.join(self.server.storage, "collection-root", app.user, "personal")))


def openssl_fingerprint(cert):
    done = subprocess.run(["openssl", "x509", "-in", cert, "-noout", "-fingerprint", "-sha256"], capture_output=True,
                          text=True, check=True)
    return done.stdout.strip().split("=", 1)[1]


class TlsTest(ServerCase):
    """Radicale with a self-signed certificate: trusted only when the user says so."""

    @classmethod
    def setUpClass(cls):
        folder = tempfile.mkdtemp(prefix="almanook-tls-")
        cls.addClassCleanup(shutil.rmtree, folder, True)
        cls.cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cls.cert,
                        "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, capture_output=True)
        cls.fingerprint = openssl_fingerprint(cls.cert)
        cls.tls = (cls.cert, key)
        # OpenSSL's random generators of Qt's network thread, which the process may end before that thread has
        # freed them: no leak of the program's, but the leak check would say one now and then.
        cls.suppressions = os.path.join(folder, "lsan.supp")
        with open(cls.suppressions, "w", encoding="utf-8") as out:
            out.write("leak:RAND_get0_public\nleak:RAND_get0_private\n")
        super().setUpClass()

    def test_trust(self):
        other = "%02X" % ((int(self.fingerprint[:2], 16) + 1) % 256) + self.fingerprint[2:]
        refused = (f"The certificate of {{server}} is not trusted (SHA-256 {self.fingerprint}): if it is the server's "
                   f"own, trust it with --trust-fingerprint {self.fingerprint} or --cafile FILE")
        cases = [
            ("no trust", [], refused),
            ("another certificate's fingerprint", ["--trust-fingerprint", other], refused),
            ("a CA file without a certificate", ["--cafile", os.path.abspath(__file__)],
             f"{os.path.abspath(__file__)} holds no certificate (PEM) to trust."),
            ("its certificate as CA file", ["--cafile", self.cert], None),
            ("its fingerprint", ["--trust-fingerprint", self.fingerprint], None),
            ("its fingerprint in lower case without colons",
             ["--trust-fingerprint", self.fingerprint.replace(":", "").lower()], None),
        ]
        for name, trust, message in cases:
            with self.subTest(name):
                app = self.app([ANNA, BERT])
                since = self.server.mark()
                if message:
                    self.ran(app.setup(*trust), 1, [message.format(server=self.server.name)])
                    # Refused before any request: no password asked for, none sent.
                    self.assertEqual(self.server.requests(since), [])
                    self.assertNotIn("Successful login", self.server.log(since))
                    self.assertFalse(os.path.exists(app.asked))
                    self.assertEqual(app.publish().returncode, 2)
                else:
                    self.set_up(app, *trust)
                    self.assertIn("Successful login", self.server.log(since))
                    # The trust is kept for the next publications.
                    app.write([ANNA, CLEO])
                    self.ran(app.publish(), 0, [])
                    self.assertServerHolds(app, app.calendar_file(), phone=Phone(app, cafile=self.cert))


class NotLoopbackTest(unittest.TestCase):
    """Plain http to another machine: refused before the password is asked for, unless --allow-http. The other
    machine is an address in a network namespace of the test's own, with Radicale and the reminder in it."""

    def test_http_to_another_machine(self):
        tools = [shutil.which(t) for t in ("unshare", "nsenter", "ip")]
        if None in tools:
            self.skipTest("unshare, nsenter or ip is missing")
        unshare = ["unshare", "--net", "--map-root-user", "--"]
        probe = subprocess.run(unshare + ["ip", "link", "set", "lo", "up"], capture_output=True, text=True)
        if probe.returncode != 0:
            self.skipTest(f"no network namespace can be made here: {probe.stderr.strip()}")
        work = tempfile.mkdtemp(prefix="almanook-netns-")
        self.addCleanup(shutil.rmtree, work, True)
        server = Radicale(os.path.join(work, "radicale"), host=NS_ADDRESS, wrap=unshare + [
            "sh", "-c", f'ip link set lo up && ip addr add {NS_ADDRESS}/32 dev lo && exec "$@"', "sh"])
        self.addCleanup(server.stop)
        # The namespace is new: every port is free in it.
        server.start(port=5232)
        inside = ["nsenter", "--target", str(server.process.pid), "--user", "--net", "--preserve-credentials", "--"]
        app = App(os.path.join(work, "user"), server, server.user())
        app.write([ANNA, BERT])

        done = app.setup(wrap=inside)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stderr, f"almanook_remind: http to {server.name} would send the password unencrypted: "
                                      "use https, or --allow-http if this network is yours.\n")
        self.assertEqual(server.requests(0), [])
        self.assertFalse(os.path.exists(app.asked))
        self.assertEqual(app.run("--caldav", wrap=inside).returncode, 2)

        done = app.setup("--allow-http", wrap=inside)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertIn("Successful login", server.log(0))
        stored = {name for name in os.listdir(server.collection(app.user)) if name.endswith(".ics")}
        self.assertEqual(stored, {resource_of(uid) for uid in events_of(app.calendar_file())})
        # Kept for the next publications.
        app.write([ANNA, CLEO])
        self.assertEqual(app.run("--caldav", "--date", DAY, wrap=inside).returncode, 0)
        stored = {name for name in os.listdir(server.collection(app.user)) if name.endswith(".ics")}
        self.assertEqual(stored, {resource_of(uid) for uid in events_of(app.calendar_file())})


def said_in(path):
    with open(path, encoding="utf-8") as said:
        return said.read()


class StayingTest(ServerCase):
    """A staying reminder publishes at start, within seconds of a change of the records, and says a failure once."""

    def stored(self, app):
        folder = self.server.collection(app.user)
        return {name for name in os.listdir(folder) if name.endswith(".ics")} if os.path.isdir(folder) else set()

    def wait_for(self, app, expected, what):
        limit = time.monotonic() + 30
        while self.stored(app) != expected:
            self.assertLess(time.monotonic(), limit, f"{what}: the server holds {sorted(self.stored(app))}")
            time.sleep(0.2)

    def test_new_records_reach_the_server_and_a_failure_is_said_once(self):
        app = self.app([ANNA])
        self.set_up(app)
        err = os.path.join(app.root, "staying.err")
        with open(err, "wb") as errors:
            staying = subprocess.Popen([app.program, "--stay", "--caldav", "--no-notify"], env=app.env,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors,
                                       preexec_fn=ended_with_the_test)
        self.addCleanup(staying.wait)
        self.addCleanup(staying.terminate)
        today = datetime.date.today().isoformat()

        def expected():
            return {resource_of(uid) for uid in events_of(app.calendar_file(today))}

        app.write([ANNA, BERT])
        self.wait_for(app, expected(), "a record added")

        # The server gone: said once, however many changes fail.
        self.server.stop()
        app.write([ANNA, BERT, CLEO])
        limit = time.monotonic() + 30
        while "cannot be reached" not in said_in(err):
            self.assertLess(time.monotonic(), limit, "the failure was not said")
            time.sleep(0.2)
        app.write([ANNA, BERT, CLEO, DORA])
        time.sleep(3)
        said = said_in(err)
        self.assertEqual(said.count("cannot be reached"), 1, said)

        # Back: the next change publishes, and says so.
        self.server.start(self.server.port)
        app.write([ANNA, CLEO, DORA])
        self.wait_for(app, expected(), "the server back")
        limit = time.monotonic() + 10
        while "The records are published again." not in said_in(err):
            self.assertLess(time.monotonic(), limit, said_in(err))
            time.sleep(0.2)
        self.assertIsNone(staying.poll())

    def test_the_autostart_entry_turns_it_off_and_on(self):
        app = self.app([ANNA])
        self.set_up(app)
        err = os.path.join(app.root, "staying.err")
        with open(err, "wb") as errors:
            staying = subprocess.Popen([app.program, "--stay", "--caldav", "--no-notify"], env=app.env,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors,
                                       preexec_fn=ended_with_the_test)
        self.addCleanup(staying.wait)
        self.addCleanup(staying.terminate)
        today = datetime.date.today().isoformat()
        self.wait_for(app, {resource_of(uid) for uid in events_of(app.calendar_file(today))}, "at start")
        autostart = os.path.join(app.env["XDG_CONFIG_HOME"], "autostart")
        os.makedirs(autostart)
        entry = os.path.join(autostart, "almanook-remind.desktop")

        def write_entry(arguments):
            with open(entry + ".new", "w", encoding="utf-8") as out:
                out.write(f"[Desktop Entry]\nType=Application\nName=Almanook Reminder\nExec={app.program} {arguments}\n")
            os.rename(entry + ".new", entry)

        def wait_said(text):
            # Within seconds; the limit is for a loaded machine running the sanitizer build.
            limit = time.monotonic() + 30
            while text not in said_in(err):
                self.assertLess(time.monotonic(), limit, said_in(err))
                time.sleep(0.2)

        write_entry("--stay")
        wait_said("The autostart entry no longer asks for the publication: it stops.")
        before = self.stored(app)
        app.write([ANNA, BERT])
        time.sleep(3)
        self.assertEqual(self.stored(app), before)
        write_entry("--stay --caldav")
        wait_said("The autostart entry asks for the publication again: it goes on.")
        self.wait_for(app, {resource_of(uid) for uid in events_of(app.calendar_file(today))}, "on again")


def put(url, user, body, method="PUT", content_type="text/vcard; charset=utf-8"):
    """A request of another client of the server (the phone's address book, say)."""
    import base64
    import urllib.request
    request = urllib.request.Request(url, data=body, method=method)
    request.add_header("Authorization", "Basic " + base64.b64encode(f"{user}:{PASSWORD}".encode()).decode())
    request.add_header("Content-Type", content_type)
    with urllib.request.urlopen(request, timeout=30) as answer:
        return answer.status


def address_book(server, user, name):
    url = f"{server.url}{user}/{name}/"
    put(url, user, f"""<?xml version="1.0"?><D:mkcol xmlns:D="DAV:" xmlns:A="urn:ietf:params:xml:ns:carddav">
<D:set><D:prop><D:resourcetype><D:collection/><A:addressbook/></D:resourcetype><D:displayname>{name}</D:displayname>
</D:prop></D:set></D:mkcol>""".encode(), method="MKCOL", content_type="application/xml")
    return url


CARDS = [
    b"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c1\r\nFN:Ada Lovelace\r\nN:Lovelace;Ada;;;\r\nBDAY:1815-12-10\r\n"
    b"PHOTO;ENCODING=b;TYPE=JPEG:" + b"A" * 200000 + b"\r\nEND:VCARD\r\n",
    "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:c2\r\nFN:\u0141ukasz Dvo\u0159\u00e1k\r\nBDAY:--0229\r\n"
    "ANNIVERSARY:20100612\r\nEND:VCARD\r\n".encode(),
    b"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c3\r\nFN:No Dates\r\nEND:VCARD\r\n",
    b"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c4\r\nFN:Bad Date\r\nBDAY:1990-02-30\r\nEND:VCARD\r\n",
    # An old exporter's card: the server keeps the CHARSET parameter but stores the text decoded.
    b"BEGIN:VCARD\r\nVERSION:2.1\r\nUID:c5\r\nFN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Ren=E9e M=FCller\r\n"
    b"BDAY:19800228\r\nEND:VCARD\r\n",
]


class CardDavTest(ServerCase):
    """almanook_import --carddav: the same records as from a file of the same cards, the address book unchanged."""

    def importer(self, app):
        program = os.path.join(app.folder, "almanook_import")
        if not os.path.exists(program):
            shutil.copy(IMPORT, program)
        return lambda *arguments: subprocess.run([program, *arguments], env=app.env, stdin=subprocess.DEVNULL,
                                                 capture_output=True, timeout=120)

    def test_the_cards_give_what_the_same_file_gives(self):
        app = self.app([ANNA])
        book = address_book(self.server, app.user, "contacts")
        for number, card in enumerate(CARDS):
            put(f"{book}card{number}.vcf", app.user, card)
        self.set_up(app)
        stored = self.server.snapshot()
        since = self.server.mark()
        done = self.importer(app)("--carddav", "--yes")
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        self.assertIn(b"card3.vcf", done.stdout)  # a note names the card by its resource
        self.assertEqual(self.server.writes(since), [])
        self.assertEqual(self.server.snapshot(), stored)

        other = self.app([ANNA])
        cards = os.path.join(other.root, "cards.vcf")
        with open(cards, "wb") as out:
            out.write(b"".join(CARDS))
        by_file = self.importer(other)("--yes", cards)
        self.assertEqual(by_file.returncode, 0, by_file.stderr.decode())
        with open(app.data, "rb") as one, open(other.data, "rb") as two:
            self.assertEqual(one.read(), two.read())
        with open(app.data, "rb") as data:
            self.assertIn(b"Ada Lovelace", data.read())

    def test_which_address_book_and_whose_password(self):
        app = self.app([ANNA])
        address_book(self.server, app.user, "contacts")
        address_book(self.server, app.user, "work")
        self.set_up(app)
        run = self.importer(app)
        done = run("--carddav", "--dry-run")
        self.assertEqual(done.returncode, 2)
        self.assertIn(f"{self.server.name} keeps several address books: name the one to import.", done.stderr.decode())
        self.assertIn(f"{self.server.url}{app.user}/work/  work", done.stderr.decode())
        # Named: read with the set-up's password.
        done = run("--carddav", "--dry-run", f"{self.server.url}{app.user}/work/")
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        # Another origin (the same server by another name) gets no saved password.
        since = self.server.mark()
        other = f"http://localhost:{self.server.port}/{app.user}/work/"
        done = run("--carddav", "--dry-run", other)
        self.assertEqual(done.returncode, 2)
        self.assertIn("is not the server set up", done.stderr.decode())
        self.assertEqual(self.server.requests(since), [])
        done = run("--carddav", "--dry-run", other, "--user", app.user, "--password-command",
                   f"cat {shlex.quote(app.password_file)}")
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        # A wrong password: said, nothing written.
        done = run("--carddav", "--yes", other, "--user", app.user, "--password-command", "echo wrong")
        self.assertEqual(done.returncode, 2)
        self.assertIn("refused the password", done.stderr.decode())


def copy_program(path, folder):
    """A program, copied once; a build may be replacing it for a moment."""
    limit = time.monotonic() + 300
    while True:
        try:
            copy = os.path.join(folder, os.path.basename(path))
            shutil.copy(path, copy)
            if os.access(copy, os.X_OK) and os.path.getsize(copy) == os.path.getsize(path):
                return copy
        except OSError:
            pass
        if time.monotonic() > limit:
            raise SystemExit(f"{path} cannot be copied")
        time.sleep(2)


def main():
    global PROGRAM, IMPORT
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    folder = tempfile.mkdtemp(prefix="almanook-remind-")
    try:
        PROGRAM = copy_program(sys.argv[1], folder)
        IMPORT = copy_program(sys.argv[2], folder)
        unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
    finally:
        shutil.rmtree(folder, True)


if __name__ == "__main__":
    main()
