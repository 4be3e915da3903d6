#!/usr/bin/env python3
"""The demo's usage history: a monthly limit whose period began twelve days ago, the days of that
period up to yesterday, and the period's count that goes with them, as the program stores them
under HKCU\\Software\\VeromarkNetwork\\Corvina. Prints one "<name> <REG type> <data>" line per value
for `wine reg add`. The record is the program's own text form ("VUH1 ...", see
src/app/UsageHistory.h); the simulated modem's counters at start are given, so that the program's
first reading adds only `--today` bytes to today."""
import argparse
import datetime

MIB = 1048576
EPOCH = datetime.date(1970, 1, 1)
# A steady use with a busy weekend: 60 to 180 MB a day.
DOWNLOADS = [95, 60, 120, 180, 150, 70, 85, 110, 65, 140, 100, 75, 90, 130, 105]


def checksum(text):
    # FNV-1a over the UTF-16 code units, low byte first.
    value = 2166136261
    for unit in text.encode("utf-16-le"):
        value ^= unit
        value = (value * 16777619) & 0xFFFFFFFF
    return value


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sent", type=int, required=True, help="the modem's sent counter at start")
    parser.add_argument("--received", type=int, required=True, help="the modem's received counter at start")
    parser.add_argument("--today", type=int, default=80 * MIB, help="bytes of the received counter that are today's")
    args = parser.parse_args()

    today = datetime.date.today()
    started = today - datetime.timedelta(days=12)
    reset_day = min(started.day, 28)
    # The period's first day: this month's reset day once it has come, else last month's.
    first = today.replace(day=reset_day) if today.day >= reset_day else (
        (today.replace(day=1) - datetime.timedelta(days=1)).replace(day=reset_day))
    month_key = today.year * 12 + today.month
    next_reset = month_key + 1 if today.day >= reset_day else month_key

    days = []
    day = first
    index = 0
    while day < today:
        download = DOWNLOADS[index % len(DOWNLOADS)] * MIB
        days.append((download, download // 8))
        day += datetime.timedelta(days=1)
        index += 1
    days.append((0, 0))  # today, which the first reading fills
    last = (today - EPOCH).days
    period_start = (first - EPOCH).days
    previous = (2650 * MIB, 310 * MIB)
    body = "VUH1 %d %d 1 %d %d %d" % (last, period_start + 1, previous[0], previous[1], len(days))
    body += "".join(" %d %d" % day for day in days)
    record = "%s %08X" % (body, checksum(body))

    total_down = sum(d for d, _ in days)
    total_up = sum(u for _, u in days)
    today_up = args.today // 8
    print("DataLimitType REG_DWORD 1")
    print("DataLimitResetDate REG_DWORD %d" % reset_day)
    print("DataLimit REG_DWORD 5")
    print("DataLimitUnit REG_DWORD 1")
    print("DataLimitLastTick REG_DWORD %d" % next_reset)
    print("PeriodDownload REG_QWORD %d" % total_down)
    print("PeriodUpload REG_QWORD %d" % total_up)
    print("CounterDownload REG_QWORD %d" % max(0, args.received - args.today))
    print("CounterUpload REG_QWORD %d" % max(0, args.sent - today_up))
    print("UsageHistory REG_SZ %s" % record)


if __name__ == "__main__":
    main()
