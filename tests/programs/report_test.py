#!/usr/bin/env python3
"""rocksim_study report and print from outside: a real small study run, reported in US and SI units and read
back with pdftotext against the database; figure files; the paper from the locale; a printed report; and the
errors and exit statuses of inputs that are not a study database or a printed report.
Usage: report_test.py path/to/rocksim_study SOURCE_DIR"""
import math, os, re, shutil, sqlite3, subprocess, sys, tempfile

from checks import check, finish

exe = os.path.abspath(sys.argv[1])
source = os.path.abspath(sys.argv[2])

work = tempfile.mkdtemp(prefix="report-")


def run(*args, env=None):
    return subprocess.run([exe] + [str(a) for a in args], capture_output=True, text=True, timeout=300, cwd=work,
                          env=env)


def text(pdf, *options):
    return re.sub(r"[ \t]+", " ", subprocess.run(["pdftotext", "-layout", *options, pdf, "-"], capture_output=True,
                                                 text=True, check=True).stdout)


def pages(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"Pages:\s+(\d+)", info).group(1)), info


def figures(line, label):
    """The numbers of the report's line that begins with `label`, as written."""
    m = re.search(re.escape(label) + r"((?: -?\d+(?:\.\d+)?)+)", line)
    return m.group(1).split() if m else None


def agrees(shown, value):
    """Whether a figure as the report writes it is `value` to the digits it gives: three significant digits
    (within 0.5 %) or its last place (within half of it), and never more than three significant digits."""
    places = len(shown.split(".")[1]) if "." in shown else 0
    digits = len(shown.replace("-", "").replace(".", "").lstrip("0"))
    within = abs(float(shown) - value) <= 0.5 * 10 ** -places + 0.005 * abs(value)
    return within and (digits <= 3 or (places == 0 and shown.endswith("0" * (digits - 3))))


def words_by_line(pdf, page):
    """The words of a page as (y, x_min, x_max, text), from pdftotext -bbox."""
    html = subprocess.run(["pdftotext", "-bbox", "-f", str(page), "-l", str(page), pdf, "-"], capture_output=True,
                          text=True, check=True).stdout
    return [(round(float(y0), 1), float(x0), float(x1), t) for x0, y0, x1, t in
            re.findall(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="[-\d.]+">([^<]*)</word>', html)]


def touching(pdf, page, gap=1.5):
    """Pairs of words of one line of the page closer than `gap` pt (a blank is wider than that)."""
    lines = {}
    for y, x0, x1, t in words_by_line(pdf, page):
        lines.setdefault(y, []).append((x0, x1, t))
    pairs = []
    for y, ws in lines.items():
        ws.sort()
        pairs += [(a[2], b[2]) for a, b in zip(ws, ws[1:]) if b[0] - a[1] < gap]
    return pairs


# A small study of the sample slope with a ditch: two rock sizes, three runs each, kept trajectories.
shutil.copy(os.path.join(source, "examples", "DITCH.DAT"), work)
with open(os.path.join(work, "study.toml"), "w") as f:
    f.write('title = "Report check, ditch cut"\nslopes = ["DITCH.DAT"]\nrocks = 60\nruns = 3\nseed = 4242\n'
            'start_velocity = [1, -1]\ncollectors = [60, 120]\ncollector_spacing = 10\ntrajectories = 4\n'
            '[[rock]]\nshape = "sphere"\ndiameter = [1, 2]\n')
r = run("run", "study.toml", "--db", "study.sqlite", "--quiet")
check("study runs", r.returncode == 0, r.stderr)
db = os.path.join(work, "study.sqlite")

# US and SI reports of the whole study; the SI one on letter paper.
us_pdf, si_pdf = os.path.join(work, "us.pdf"), os.path.join(work, "si.pdf")
r = run("report", db, "--pdf", us_pdf, "--svg", "svg", "--png", "png", "--paper", "a4")
check("report exits 0", r.returncode == 0, r.stderr)
check("report says what it wrote", re.search(r"us\.pdf: 2 cases, \d+ pages, \d+ figure files", r.stdout), r.stdout)
r = run("report", db, "--pdf", si_pdf, "--units", "si", "--paper", "letter")
check("SI report exits 0", r.returncode == 0, r.stderr)
us, si = text(us_pdf), text(si_pdf)
n_us, info_us = pages(us_pdf)
n_si, info_si = pages(si_pdf)
check("A4 pages", "(A4)" in info_us, info_us)
check("letter pages", "(letter)" in info_si, info_si)
footers = re.findall(r"page (\d+)\n", us)
check("every page numbered in order", footers == [str(i) for i in range(1, n_us + 1)], (footers, n_us))

con = sqlite3.connect(db)
cases = con.execute("SELECT case_id, slope, location, diameter_ft, weight_lb, analysis_x_ft FROM cases").fetchall()
check("two cases", len(cases) == 2, cases)
for case_id, slope, location, diameter, weight, analysis_x in cases:
    check(f"case {case_id} title", f"Case {case_id}: {slope} \u2014 {location}" in us)
    rock = re.search(f"sphere, diameter {diameter:g} ft, density 165 lb/ft\u00b3, weight (\\S+) lb", us)
    check(f"case {case_id} rock", rock and agrees(rock.group(1), weight), (rock and rock.group(1), weight))
    check(f"case {case_id} analysis heading", f"Analysis position, x = {analysis_x:g} ft" in us)
check("study title", "Report check, ditch cut" in us)
check("units US", "Units US (ft, ft/s, ft\u00b7lb, lb)" in us)
check("units SI", "Units SI (m, m/s, kJ, kg)" in si)

# The percentile table of each collector the report details, as the database holds it, in both units.
factors = {"speed": (0.3048, "(ft/s)", "(m/s)"), "height": (0.3048, "(ft)", "(m)"),
           "energy": (0.3048 * 0.45359237 * 9.80665 / 1000, "(ft\u00b7lb)", "(kJ)")}
units = {"speed": "fps", "height": "ft", "energy": "ftlb"}
labels = {"speed": "speed", "height": "bounce height", "energy": "kinetic energy"}
analysis_xs = {case_id: analysis_x for case_id, _, _, _, _, analysis_x in cases}
rows = con.execute("SELECT s.case_id, s.collector_x_ft, s.rocks, s.passes, " +
                   ", ".join(f"{q}_{p}_{units[q]}" for q in factors for p in ("p50", "p90", "p95", "p98", "p99", "max")) +
                   " FROM collector_summary s JOIN cases c ON c.case_id = s.case_id"
                   " WHERE s.collector_x_ft IN (60, 120) OR s.collector_x_ft = c.analysis_x_ft").fetchall()
check("collectors detailed", len(rows) == 6, rows)
for row in rows:
    case_id, x, rocks, passes = row[:4]
    values = row[4:]
    check(f"case {case_id} x {x} passed", f"Passed: {passes} of the {rocks} rocks released ({100 * passes / rocks:.1f} %)" in us)
    for i, q in enumerate(factors):
        vs = values[6 * i:6 * i + 6]
        if any(v is None for v in vs):
            continue
        factor, us_unit, si_unit = factors[q]
        for report, unit, f in ((us, us_unit, 1), (si, si_unit, factor)):
            # The case's pages: from its title line to the next case's; its collectors in the order of x.
            title = re.search(f"\nCase {case_id}: .*\n\\s*Slope file", report)
            nxt = re.search(r"\nCase \d+: .*\n\s*Slope file", report[title.end():])
            pages_of_case = report[title.end():title.end() + nxt.start() if nxt else len(report)]
            headings = [m.start() for m in re.finditer(r"(Analysis position, x = |Collector at x = )", pages_of_case)]
            k = sorted(r[1] for r in rows if r[0] == case_id).index(x)
            section = pages_of_case[headings[k]:]
            shown = figures(section, f"{labels[q]} {unit}")
            check(f"case {case_id} x {x} {q} {unit}", shown and len(shown) == 6 and
                  all(agrees(t, v * f) for t, v in zip(shown, vs)), (shown, vs))

# Runout: the 5 % distance of case 1, from the database's runout table.
beyond = con.execute("SELECT min(x_ft) FROM runout WHERE case_id = 1 AND fraction_beyond <= 0.05").fetchone()[0]
if beyond is not None:
    check("runout 5 %", f"5 % of the rocks released travel beyond x = {beyond:g} ft" in us, beyond)

# One file per figure and format: the slope, three envelopes, the runout, the stopping places, three
# histograms per detailed collector, for each case.
for ext in ("svg", "png"):
    files = sorted(os.listdir(os.path.join(work, ext)))
    check(f"{ext} files", len(files) == 2 * (6 + 3 * 3) and "case1-slope." + ext in files
          and "case2-x120-energy." + ext in files, files)

# --case: the one case asked for; the paper from the locale when not given.
env = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_PAPER", "LANG")}
for locale, paper in (("en_US.UTF-8", "(letter)"), ("de_DE.UTF-8", "(A4)"), ("C", "(A4)")):
    r = run("report", db, "--pdf", "one.pdf", "--case", "2", env=dict(env, LC_PAPER=locale))
    check(f"--case with LC_PAPER={locale}", r.returncode == 0, r.stderr)
    one = text(os.path.join(work, "one.pdf"))
    check("--case 2 only", "Case 2:" in one and "Case 1:" not in one)
    check(f"paper of {locale}", paper in pages(os.path.join(work, "one.pdf"))[1])

# print: two appended reports give twelve pages, the second report's after the first.
fixture = open(os.path.join(source, "tests", "results", "fixtures", "report.prn"), "rb").read()
with open(os.path.join(work, "PRINTER.PRN"), "wb") as f:
    f.write(fixture + fixture.replace(b"HIGHWAY 9 CUT", b"ROUTE 20 CUT "))
r = run("print", "PRINTER.PRN", "--pdf", "printed.pdf")
check("print exits 0", r.returncode == 0, r.stderr)
n, _ = pages(os.path.join(work, "printed.pdf"))
check("print pages", n == 12, n)
for p in range(1, 13):
    page = text(os.path.join(work, "printed.pdf"), "-f", str(p), "-l", str(p))
    want = "HIGHWAY 9 CUT" if p <= 6 else "ROUTE 20 CUT"
    check(f"printed page {p} location", want in page, page[:200])
check("velocity graph page", "VELOCITY GRAPH" in text(os.path.join(work, "printed.pdf"), "-f", "5", "-l", "5"))

# Errors: status 1 and a message naming the file for inputs that are not what they should be, status 2 for
# usage errors; no PDF left behind.
open(os.path.join(work, "empty.sqlite"), "wb").close()
# A study with a toe, a ditch edge and a fence: the ditch and fence sections and the summary page give the
# database's figures, and say which whole each share is of.
with open(os.path.join(work, "design.toml"), "w") as f:
    f.write('title = "Design check"\nrocks = 150\nruns = 2\nseed = 99\n[[slope]]\nfile = "DITCH.DAT"\ntoe = 150\n'
            'collectors = [{name = "fence", x = 140, role = "fence"}, {x = 170, role = "ditch_edge"}]\n'
            '[[rock]]\nshape = "sphere"\ndiameter = 1\n')
r = run("run", "design.toml", "--db", "design.sqlite", "--quiet")
check("design study runs", r.returncode == 0, r.stderr)
design_db = os.path.join(work, "design.sqlite")
design_pdf = os.path.join(work, "design.pdf")
r = run("report", design_db, "--pdf", design_pdf, "--paper", "a4")
check("design report exits 0", r.returncode == 0, r.stderr)
d = text(design_pdf)
con = sqlite3.connect(design_db)
reaching, rocks, w95, edge_pct = con.execute(
    "SELECT reaching_toe, rocks, w95_ft, retained_at_ditch_edge_pct FROM catchment").fetchone()
e_d, mel = con.execute("SELECT design_energy_kj, mel_class FROM fence_design").fetchone()
below = con.execute("SELECT sum(analysis_below_surface) FROM runs").fetchone()[0]
con.close()
check("ditch section", "Ditch design (toe at x = 150 ft)" in d, d[:2000])
check("ditch share of the released", f"{reaching} of the {rocks} rocks released reached the toe" in d)
w95_shown = re.search(r"\n95 % (\d+\.\d) ft", d)
check("ditch W95 to 0.1 ft", w95_shown and abs(float(w95_shown.group(1)) - w95) <= 0.05, (w95_shown, w95))
check("ditch edge share", f"retains {edge_pct:.1f} % of the rocks that reach the toe" in d)
check("fence section", "Fence design at x = 140 ft (fence)" in d)
e_d_shown = re.search(r"design energy E_d = ½ m_d v_d² (\S+) kJ", d)
check("fence design energy", e_d_shown and agrees(e_d_shown.group(1), e_d), (e_d_shown, e_d))
check("fence design class", f"class {mel} (MEL" in d, mel)
check("passed of the arrived", re.search(r"of the \d+ that reached the toe \(", d))
check("analysis below the surface", f"{below} lay below the surface line" in d, below)
first = text(design_pdf, "-f", "1", "-l", "1")
check("summary page first", "Design check\nStudy summary" in first and "Contents" in first and "Design figures" in first,
      first[:600])
check("spread between runs on the summary page", "Spread between runs" in first, first)
check("the study file on the report", 'file = "DITCH.DAT"' in d and "Input: the slopes' cells" in d)
# The study file gives no start velocity: the report says the one it ran (the default).
check("default start velocity", "Start velocity x 1, y -1 ft/s" in d)
# No two words of a line of the summary touch, in either units on either paper.
for units_name in ("us", "si"):
    for paper in ("a4", "letter"):
        out = os.path.join(work, f"design-{units_name}-{paper}.pdf")
        r = run("report", design_db, "--pdf", out, "--units", units_name, "--paper", paper)
        check(f"design report {units_name} {paper}", r.returncode == 0, r.stderr)
        check(f"summary words apart {units_name} {paper}", not touching(out, 1), touching(out, 1))

with open(os.path.join(work, "junk.sqlite"), "wb") as f:
    f.write(bytes(range(256)) * 16)
damaged = bytearray(open(db, "rb").read())
for i in range(200, len(damaged), 5):
    damaged[i] = 0xA5
with open(os.path.join(work, "damaged.sqlite"), "wb") as f:
    f.write(damaged)
with open(os.path.join(work, "unix.txt"), "w") as f:
    f.write("a text file\nwith LF line ends\n")
open(os.path.join(work, "EMPTY.PRN"), "wb").close()
for args, status, said in [
    (("report", "empty.sqlite"), 1, "empty.sqlite is empty"),
    (("report", "junk.sqlite"), 1, "junk.sqlite is not a readable study database"),
    (("report", "damaged.sqlite"), 1, "damaged.sqlite"),
    (("report", "none.sqlite"), 1, "none.sqlite: no such file"),
    (("report", db, "--case", "9"), 2, "has no case 9"),
    (("report", db, "--units", "metric"), 2, "--units"),
    (("report", db, "--paper", "legal"), 2, "--paper"),
    (("print", "unix.txt"), 1, "unix.txt is not a printed report"),
    (("print", "EMPTY.PRN"), 1, "EMPTY.PRN is not a printed report (PRINTER.PRN): the file is empty"),
    (("print", "study.sqlite"), 1, "study.sqlite is not a printed report"),
]:
    out = os.path.join(work, "error.pdf")
    r = run(*args, "--pdf", out)
    check(f"{' '.join(args)} status", r.returncode == status, (r.returncode, r.stderr))
    check(f"{' '.join(args)} message", said in r.stderr, r.stderr)
    check(f"{' '.join(args)} no PDF", not os.path.exists(out))

shutil.rmtree(work)
finish("report_test")
