"""The reminder's calendar read back by a real iCalendar reader (icalendar, with dateutil's recurrence rules): for a
sample data file and every day of two years, the calendar written on that day gives, within each event's alarm
lead, exactly the reminders `almanook_remind --date DAY` prints for it: the same dates, texts, ages and one-time
marks. The days come from remind_calendar_days, which makes both in one process; on some of them the real program
is run and must give the same bytes.

Usage: calendar_reader_test.py REMIND_CALENDAR_DAYS ALMANOOK_REMIND
"""
import collections
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile

import icalendar
from dateutil import rrule

FIRST = datetime.date(2027, 1, 1)  # a year without 29 February, then one with it
DAYS = 731
MARK = " - one time only: delete it in the editor once it has passed"
NOTE = "1 record has a date that exists in no year and is left out."


def record(name, month, day, year, event, every_year, two_weeks):
    """One line as the editor writes it: Windows-1252, blank-padded to 30 and 25, CR LF."""
    name = name.encode("cp1252") if isinstance(name, str) else name
    event = event.encode("cp1252")
    return (b'"' + name.ljust(30) + b'",%d,%d,%d,"' % (month, day, year) + event.ljust(25)
            + b'",%d,%s\r\n' % (every_year, b"#TRUE#" if two_weeks else b"#FALSE#"))


SAMPLE = b"".join([
    record("Anna Smith", 1, 2, 2000, "Birthday", -1, False),
    record("Gus Brown", 12, 28, 1980, "Anniversary", -1, True),   # due across the new year
    record("Dan", 1, 12, 0, "Birthday", -1, True),
    record("Leap Lee", 2, 29, 1950, "Birthday", -1, False),        # 28 February in other years
    record("Leap Day", 2, 29, 0, "Party", -1, True),
    record("Old fair", 7, 4, 2020, "Fair", 0, False),              # one time, passed: yearly, marked
    record("Town fair", 12, 29, 0, "Bake sale", 0, False),         # one time without a year: yearly, marked
    record("Fair 2027", 3, 10, 2027, "Fair", 0, True),             # one time in the first year, marked in the next
    record("Fair 2028", 6, 5, 2028, "Fair", 5, False),             # one time in the second year
    record("Leap fair", 2, 29, 2027, "Fair", 0, False),            # its 28 February in 2027
    record("Leap fair", 2, 29, 2028, "Fair", 0, True),             # 29 February in 2028
    record("Bea", 6, 1, 2028, "Wedding", -1, False),               # yearly with a year ahead in 2027
    record("Old town", 6, 1, 1200, "Founded", -1, False),          # a year before the Gregorian calendar
    record("Twin", 9, 9, 1999, "Birthday", -1, False),
    record("Twin", 9, 9, 1999, "Birthday", -1, False),             # identical lines: two reminders, two events
    record("L\xe9a, Zo\xe9; Chlo\xe9 Andr\xe9\\ Ren\xe9", 8, 15, 0, "F\xeate, \xe9t\xe9; soir\xe9e \xe0 N\xeemes",
           -1, False),
    record(b"Tab\tbed \x01name", 10, 31, 0, "Halloween", -1, True),  # control characters: blanks
    record("New year", 1, 1, 0, "Party", -1, True),
    record("Year end", 12, 31, 0, "Party", -1, False),
    record("April", 4, 31, 0, "Birthday", -1, True),               # a date in no year: left out, noted
])


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def reminders(text, day):
    """What the reminder prints for `day`: a multiset of (date, text, age, marked)."""
    found = collections.Counter()
    for line in text.splitlines():
        if line == NOTE:
            continue
        match = re.fullmatch(r"(Today|Tomorrow|in (\d+) days), [^:]*: (.*)", line)
        if not match:
            fail(f"{day}: a line the test cannot read: {line!r}")
        ahead = 0 if match[1] == "Today" else 1 if match[1] == "Tomorrow" else int(match[2])
        rest = match[3]
        marked = rest.endswith(MARK)
        if marked:
            rest = rest[: -len(MARK)]
        age = re.search(r" \((\d+)\)$", rest)
        if age:
            rest = rest[: age.start()]
        found[(day + datetime.timedelta(days=ahead), rest, int(age[1]) if age else 0, marked)] += 1
    if NOTE not in text.splitlines():
        fail(f"{day}: the reminder does not note the date in no year")
    return found


class Event:
    """One VEVENT as the reader gives it, with its occurrences over the test's days and their leads."""

    def __init__(self, component):
        start = component.get("dtstart").dt
        end = component.get("dtend").dt
        if type(start) is not datetime.date or end != start + datetime.timedelta(days=1):
            fail(f"not an all-day event of one day: {start!r} to {end!r}")
        alarms = component.walk("VALARM")
        if len(alarms) != 1 or str(alarms[0].get("action")) != "DISPLAY":
            fail(f"not one display alarm: {component.to_ical()!r}")
        self.lead = -alarms[0].get("trigger").dt.days
        self.summary = str(component.get("summary"))
        if str(alarms[0].get("description")) != self.summary:
            fail("the alarm says other than the summary")
        description = str(component.get("description", ""))
        year = re.search(r"^Year: (-?\d+)$", description, re.M)
        self.year = int(year[1]) if year else 0
        self.marked = MARK[3:] in description
        self.uid = str(component.get("uid"))
        last = FIRST + datetime.timedelta(days=DAYS + 14)
        if "RRULE" in component:
            rule = rrule.rrulestr(component["RRULE"].to_ical().decode(),
                                  dtstart=datetime.datetime.combine(start, datetime.time()))
            self.dates = [d.date() for d in rule.between(datetime.datetime.combine(FIRST, datetime.time()),
                                                         datetime.datetime.combine(last, datetime.time()), inc=True)]
        else:
            self.dates = [start]

    def due(self, day):
        for date in self.dates:
            if 0 <= (date - day).days <= self.lead:
                age = date.year - self.year if self.year and date.year > self.year else 0
                yield (date, self.summary, age, self.marked)


def main():
    days_tool, remind = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp()
    try:
        env = dict(os.environ, LC_ALL="C.UTF-8", XDG_RUNTIME_DIR=work,
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + work + "/no-bus",
                   DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + work + "/no-bus")
        app = os.path.join(work, "app")
        out = os.path.join(work, "days")
        os.mkdir(app)
        os.mkdir(out)
        shutil.copy(remind, os.path.join(app, "almanook_remind"))
        with open(os.path.join(app, "reminder_data.rem"), "wb") as data:
            data.write(SAMPLE)
        subprocess.run([days_tool, app, FIRST.isoformat(), str(DAYS), out], env=env, check=True)

        # The real program gives the same bytes, on the first and last days, around the leap day and the turn of the
        # year, and on the first of each month.
        checked = {FIRST + datetime.timedelta(days=n) for n in (0, 57, 58, 59, 364, 365, 424, 425, 426, DAYS - 1)}
        checked |= {datetime.date(y, m, 1) for y in (2027, 2028) for m in range(1, 13)}
        for day in sorted(checked):
            name = os.path.join(out, day.isoformat())
            printed = subprocess.run([os.path.join(app, "almanook_remind"), "--date", day.isoformat()], env=env,
                                     capture_output=True, check=True).stdout
            if printed != open(name + ".txt", "rb").read():
                fail(f"{day}: almanook_remind --date printed other lines than the test's tool made")
            calendar = os.path.join(work, "written.ics")
            written = subprocess.run([os.path.join(app, "almanook_remind"), "--ics", calendar, "--date",
                                      day.isoformat()], env=env, capture_output=True)
            if written.returncode != 0 or written.stdout or written.stderr.decode() != f"almanook_remind: {NOTE}\n":
                fail(f"{day}: almanook_remind --ics: status {written.returncode}, {written.stdout + written.stderr!r}")
            if open(calendar, "rb").read() != open(name + ".ics", "rb").read():
                fail(f"{day}: almanook_remind --ics wrote another calendar than the test's tool made")

        parsed = {}  # the calendars of one year are the same bytes: each is read once
        reminded = 0
        for n in range(DAYS):
            day = FIRST + datetime.timedelta(days=n)
            text = open(os.path.join(out, day.isoformat() + ".ics"), "rb").read()
            if text not in parsed:
                calendar = icalendar.Calendar.from_ical(text)
                events = [Event(c) for c in calendar.walk("VEVENT")]
                uids = [e.uid for e in events]
                if len(events) != 19 or len(set(uids)) != len(uids):
                    fail(f"{day}: {len(events)} events, UIDs {uids}")
                parsed[text] = events
            expected = reminders(open(os.path.join(out, day.isoformat() + ".txt"), encoding="utf-8").read(), day)
            got = collections.Counter(due for event in parsed[text] for due in event.due(day))
            if got != expected:
                fail(f"{day}: the calendar gives {sorted(got.items())}\nbut the reminder says "
                     f"{sorted(expected.items())}")
            reminded += sum(expected.values())
        if len(parsed) != 2 or reminded < 300:
            fail(f"{len(parsed)} different calendars, {reminded} reminders compared")
        print(f"{DAYS} days, {reminded} reminders: the calendar and the reminder agree")
    finally:
        shutil.rmtree(work)


main()
