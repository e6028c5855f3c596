#!/usr/bin/env python3
"""Start-up time of velmora against a bare Qt window, offscreen.

Each run starts the program in a folder and stops the clock when the program
says its main window is built (the line printed right before it is shown),
then ends the process. The bare window program prints its own line at the
same point. Runs: an empty folder, a folder holding a large data set, and a
folder of a few years of a small factory's data (bench_factory_folder), with
the program's peak memory beside the database's size, taken two seconds after
the window is shown (the sets the pages out of view need are read meanwhile).

Usage: bench/startup_timing.py [build-folder] [runs]
"""
import json
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
VELMORA = os.path.join(BUILD, "bin", "velmora")
BARE = os.path.join(BUILD, "bin", "bench_bare_window")
ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen")


# The program reads the sets the pages out of view need in the background,
# after the window is shown; the peak memory is taken once they are read.
LINGER_S = 2.0


def high_water_kb(pid):
    """The process's peak resident memory so far, in KiB (None once it ended)."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def time_until(cmd, marker, cwd):
    start = time.perf_counter()
    proc = subprocess.Popen([cmd], cwd=cwd, env=ENV, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    elapsed = None
    for raw in proc.stdout:
        if marker in raw:
            elapsed = time.perf_counter() - start
            break
    peak_kb = None
    if elapsed is not None:
        time.sleep(LINGER_S)
        peak_kb = high_water_kb(proc.pid)
    if proc.poll() is None:
        proc.kill()
        _, _, usage = os.wait4(proc.pid, 0)
        proc.returncode = -9
        peak_kb = peak_kb or usage.ru_maxrss
    PEAK_KB.append(peak_kb or 0)
    if elapsed is None:
        raise SystemExit(f"{cmd} ended before printing {marker!r}")
    return elapsed


PEAK_KB = []  # each run's peak resident memory, in KiB


def median_time(cmd, marker, folder_factory):
    times = []
    PEAK_KB.clear()
    for _ in range(RUNS):
        folder = folder_factory()
        try:
            times.append(time_until(cmd, marker, folder))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    return statistics.median(times)


def empty_folder():
    return tempfile.mkdtemp(prefix="velmora-bench-")


def table(conn, name):
    conn.execute(f"CREATE TABLE IF NOT EXISTS {name} (id INTEGER PRIMARY KEY AUTOINCREMENT, json TEXT NOT NULL,"
                 " created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)")


def dumps(value):
    return json.dumps(value, ensure_ascii=False)


TEMPLATES = {}  # a kind of folder -> its template folder, written on first use


def folder_from_template(kind, write):
    """A new folder holding a copy of the database of the `kind` template.
    The template is written by `write(folder)` on first use and then started
    on once, as any folder in use is: the store's other tables and indexes
    exist and the file is in write-ahead logging."""
    template = TEMPLATES.get(kind)
    if template is None:
        template = TEMPLATES[kind] = tempfile.mkdtemp(prefix=f"velmora-bench-{kind}-")
        write(template)
        time_until(VELMORA, b"[BLOCKED] NO POPUP WINDOWS", template)
        for name in ("config.ini", "users.json"):
            if os.path.exists(os.path.join(template, name)):
                os.remove(os.path.join(template, name))
    folder = tempfile.mkdtemp(prefix="velmora-bench-")
    for name in os.listdir(template):
        if name.startswith("velmora.db"):
            shutil.copy(os.path.join(template, name), folder)
    return folder


def write_large(folder):
    conn = sqlite3.connect(os.path.join(folder, "velmora.db"))
    for name in ("cenovnik", "zalihe", "logovi"):
        table(conn, name)
    conn.executemany("INSERT INTO cenovnik (json) VALUES (?)", (
        (dumps({"sifra_proizvoda": f"{i:06d}", "naziv": f"Kutija štampana {i} – 3 sloja", "jedinica": "kom",
                "cena": 12.5 + i % 100, "tip_proizvoda": "Finished goods" if i % 3 else "Material",
                "transaction_id": f"CEN_20250101_120000_{i:08x}"}),) for i in range(20000)))
    stock = {}
    for i in range(5000):
        code = f"{i:06d}"
        lots = [{"id": f"MAT_20250101_120000_{i:04x}{j:04x}", "datum": "2025-01-0%d" % (j + 1), "kolicina": 10.0,
                 "preostalo": 5.0, "cena": 3.25} for j in range(3)]
        stock[code] = {"naziv": f"Karton {i}", "kolicina": 15.0, "jedinica": "kg", "cena": 3.25,
                       "serije": lots, "istorija": lots}
    conn.execute("INSERT INTO zalihe (json) VALUES (?)", (dumps(stock),))
    conn.executemany("INSERT INTO logovi (json) VALUES (?)", (
        (dumps({"id": i + 1, "datum_vreme": "2025-01-01 12:00:00", "tip_operacije": "Dodavanje",
                "opis": f"Dodat proizvod: Kutija {i}", "detalji": {"tab": "Cenovnik", "sifra_proizvoda": f"{i:06d}"},
                "korisnik": "Sistem"}),) for i in range(5000)))
    conn.commit()
    conn.close()


def large_folder():
    """20 000 price-list items, 5 000 stock entries with lots, 5 000 log entries,
    in a database the program has opened once before."""
    return folder_from_template("large", write_large)


def write_factory(folder):
    subprocess.run([os.path.join(BUILD, "bin", "bench_factory_folder"), folder], check=True,
                   stdout=subprocess.DEVNULL, env=ENV)


def factory_folder():
    """A few years of a small factory's data (bench_factory_folder), opened once before."""
    return folder_from_template("factory", write_factory)


def database_mb(template):
    return sum(os.path.getsize(os.path.join(template, n)) for n in os.listdir(template)
               if n.startswith("velmora.db")) / 1e6


def main():
    for exe in (VELMORA, BARE):
        if not os.path.exists(exe):
            raise SystemExit(f"missing {exe}: build first (cmake --build {BUILD})")
    bare = median_time(BARE, b"[READY]", empty_folder)
    empty = median_time(VELMORA, b"[BLOCKED] NO POPUP WINDOWS", empty_folder)
    large = median_time(VELMORA, b"[BLOCKED] NO POPUP WINDOWS", large_folder)
    print(f"bare Qt window:          {bare * 1000:8.1f} ms")
    print(f"velmora, empty folder:   {empty * 1000:8.1f} ms   ratio {empty / bare:5.2f}x")
    print(f"velmora, large folder:   {large * 1000:8.1f} ms   ratio {large / bare:5.2f}x")
    factory = median_time(VELMORA, b"[BLOCKED] NO POPUP WINDOWS", factory_folder)
    peak_mb = statistics.median(PEAK_KB) / 1024
    size_mb = database_mb(TEMPLATES["factory"])
    print(f"velmora, factory folder: {factory * 1000:8.1f} ms   ratio {factory / empty:5.2f}x the empty folder")
    print(f"  peak memory {peak_mb:.0f} MB beside a database of {size_mb:.0f} MB: {peak_mb / size_mb:.2f}x")
    for template in TEMPLATES.values():
        shutil.rmtree(template, ignore_errors=True)


if __name__ == "__main__":
    main()
