#!/usr/bin/env bash
# Runs the benchmarks and prints each one against its reference from the same run, with the targets, then the
# editor's start-up against its reference windows (bench/startup.sh) and the publication to a calendar server
# (bench/caldav_bench.py; CALDAV_RECORDS records, 2,000 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
# ALMANOOK_BENCH names another build's benchmark program.
bench=${ALMANOOK_BENCH:-build/bench/almanook_bench}
[ -x "$bench" ] || scripts/build.sh >/dev/null

# Repetitions interleaved at random: the disk's speed drifts on a shared machine, and a benchmark and its
# reference must see the same drift. Further arguments go to the benchmark program (a filter, say).
"$bench" "$@" --benchmark_repetitions="${REPETITIONS:-3}" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null | tee "$(dirname "$bench")/last_run.csv" | awk -F, '
    $1 ~ /_median"$/ {
        name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
        time[name] = $3; unit = $5
        printf "%-32s %14.1f %s\n", name, $3, unit
    }
    END {
        print ""
        split("14 1000 32767", sizes, " ")
        for (i = 1; i <= 3; ++i) {
            n = sizes[i]
            sort = time["BM_ReferenceBubbleSort/" n] / time["BM_SortRecordsByDate/" n]
            add = time["BM_AddTransaction/" n] / time["BM_RawReadWrite/" n]
            printf "n = %5d: bubble sort / SortRecordsByDate = %8.1f   AddTransaction / RawReadWrite = %5.2f\n", n, sort, add
            if (n == 32767) {
                printf "targets at 32767: sort at least 100 times faster (%s), add at most 3 times raw (%s)\n",
                    (sort >= 100 ? "met" : "NOT MET"), (add <= 3 ? "met" : "NOT MET")
            }
        }
        load = time["BM_LoadRecords/32767"]
        if (load > 0 && time["BM_ListingCommand/32767"] > 0) {
            texts = time["BM_ListingTexts/32767"] / load
            listing = time["BM_ListingCommand/32767"] / load
            printf "n = 32767: ListingTexts / LoadRecords = %5.2f   ListingCommand / LoadRecords = %5.2f\n", texts, listing
            printf "target at 32767: the listing command at most 10 times the load (%s)\n", (listing <= 10 ? "met" : "NOT MET")
            printf "n = 32767: the printed listing to a PDF file takes %.0f ms\n", time["BM_PrintListingToPdf/32767"] / 1000
        }
        if (time["BM_Import/10000"] > 0) {
            printf "10000 cards into 20000 records: the import takes %.1f ms (the raw read and flushed write of the file it makes, %.1f ms)\n",
                time["BM_Import/10000"] / 1000, time["BM_ImportedRawReadWrite/10000"] / 1000
        }
        split("BM_ReadSoftBreaks BM_ReadLabelledDates", shapes, " ")
        for (i = 1; i <= 2; ++i) {
            if (time[shapes[i] "/10000"] > 0) {
                perLine = (time[shapes[i] "/100000"] / 100000) / (time[shapes[i] "/10000"] / 10000)
                printf "%s: time a line at 100000 / at 10000 = %5.2f (in proportion to the input: about 1)\n", shapes[i], perLine
            }
        }
        if (load > 0 && time["BM_Remind/32767"] > 0) {
            remind = time["BM_Remind/32767"] / load
            fromFile = time["BM_RemindFromFile/32767"] / load
            printf "n = 32767: Remind / LoadRecords = %5.2f   RemindFromFile / LoadRecords = %5.2f\n", remind, fromFile
            printf "target at 32767: the reminder at most 2 times the load (%s; from the file, load included: %s)\n",
                (remind <= 2 ? "met" : "NOT MET"), (fromFile <= 2 ? "met" : "NOT MET")
        }
        if (load > 0 && time["BM_ExportCalendar/32767"] > 0) {
            export = time["BM_ExportCalendar/32767"] / load
            exportFromFile = time["BM_ExportCalendarFromFile/32767"] / load
            printf "n = 32767: ExportCalendar / LoadRecords = %5.2f   ExportCalendarFromFile / LoadRecords = %5.2f\n", export, exportFromFile
            # A figure, not a target: the calendar is written in the background, and its summary is the reminder's
            # own text, made by the one rule rather than by a faster copy of it.
        }
    }'

# The editor's start-up against its reference windows, on a virtual display of its own.
echo
bench/startup.sh "$(dirname "$bench")/.."

# The publication to a calendar server, against a radicale of its own: minutes, most of them the server's.
echo
/usr/bin/python3 bench/caldav_bench.py "$(dirname "$bench")/../almanook_remind" "${CALDAV_RECORDS:-2000}"
