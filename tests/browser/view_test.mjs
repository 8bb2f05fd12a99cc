// The study viewer in a real browser: Debian's chromium, headless, driven by playwright-core.
//
//   node view_test.mjs ROCKSIM_STUDY SOURCE_DIR OUT_DIR
//
// Makes two small studies, serves them with `rocksim_study view`, and checks what the page shows against
// the databases (read with the sqlite3 program): the summary, a case's percentile table, a histogram bar's
// value on hover, the switch to SI units, two cases side by side, a study that is still being written.
// Screenshots of each state go to OUT_DIR to be looked at.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const [study, sourceDir, outDir] = process.argv.slice(2);
fs.mkdirSync(outDir, { recursive: true });
const work = fs.mkdtempSync(path.join(os.tmpdir(), "rocksim-view-"));
fs.chmodSync(work, 0o700);
for (const f of ["DITCH.DAT", "THREE.DAT"]) fs.copyFileSync(path.join(sourceDir, "examples", f), path.join(work, f));

function studyFile(name, rocks, runs, diameters) {
  fs.writeFileSync(path.join(work, name), `title = "Browser test ${name}"
slopes = ["DITCH.DAT", "THREE.DAT"]
rocks = ${rocks}
runs = ${runs}
collectors = [100]
collector_spacing = 20
trajectories = 3
[[rock]]
shape = "sphere"
diameter = [${diameters.join(", ")}]
`);
}
studyFile("a.toml", 200, 2, [1, 2]);
studyFile("b.toml", 150, 1, [3]);
studyFile("live.toml", 3000, 400, [1]);  // long enough to be watched; stopped when seen
execFileSync(study, ["run", "a.toml", "--db", "a.sqlite", "--quiet"], { cwd: work });
execFileSync(study, ["run", "b.toml", "--db", "b.sqlite", "--quiet"], { cwd: work });
// A study of two sections with a toe and a fence each: its design summary and a case's fence design.
fs.writeFileSync(path.join(work, "design.toml"), `title = "Browser test sections"
rocks = 200
runs = 2
[[slope]]
file = "DITCH.DAT"
toe = 120
collectors = [{name = "fence", x = 110, role = "fence"}, {name = "ditch edge", x = 150, role = "ditch_edge"}]
[[slope]]
file = "THREE.DAT"
toe = 60
collectors = [{name = "fence", x = 70, role = "fence"}]
[[rock]]
shape = "sphere"
diameter = [1, 2]
`);
execFileSync(study, ["run", "design.toml", "--db", "design.sqlite", "--quiet"], { cwd: work });

const sql = (db, query) =>
  execFileSync("sqlite3", ["-readonly", "-json", path.join(work, db), query], { stdio: ["ignore", "pipe", "pipe"] }).toString();
const rows = (db, query) => { const t = sql(db, query).trim(); return t ? JSON.parse(t) : []; };
// The same for a database that may not be there yet: none until it is.
const tryRows = (db, query) => { try { return rows(db, query); } catch { return null; } };

// The server prints its URL on its first line.
function serve(dbs) {
  const child = spawn(study, ["view", ...dbs], { cwd: work, stdio: ["ignore", "pipe", "pipe"] });
  return new Promise((resolve, reject) => {
    let text = "";
    child.stdout.on("data", (d) => {
      text += d;
      const m = text.match(/http:\/\/[^\s]+\//);
      if (m) resolve({ child, url: m[0] });
    });
    child.on("exit", (code) => reject(new Error(`view ended with ${code}`)));
  });
}

function chromiumPath() {
  if (process.env.ROCKSIM_CHROMIUM) return process.env.ROCKSIM_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error("no chromium on PATH (set ROCKSIM_CHROMIUM)");
}

const fmt3 = (v) => {  // the page's three significant digits
  if (v === 0) return "0";
  const digits = Math.max(0, 2 - Math.floor(Math.log10(Math.abs(v))));
  return Number(v.toFixed(Math.min(digits, 6))).toLocaleString("en-US", { maximumFractionDigits: 6 });
};

const failures = [];
async function check(name, body) {
  try {
    await body();
    console.log(`ok   ${name}`);
  } catch (e) {
    failures.push(name);
    console.log(`FAIL ${name}\n${e.stack}`);
  }
}

const server = await serve(["a.sqlite", "b.sqlite", "design.sqlite"]);
const browser = await chromium.launch({
  executablePath: chromiumPath(),
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  // A busy machine may take a while to answer: the checks wait for what they need, not for a clock.
  page.setDefaultTimeout(180000);
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(server.url);
  await page.waitForSelector("body[data-ready='1']");

  await check("the summary shows every case with the database's p95 at the collector", async () => {
    const cases = rows("a.sqlite", "SELECT case_id FROM cases ORDER BY case_id");
    assert.equal(await page.locator("#summary tbody tr").count(), cases.length);
    const want = rows("a.sqlite", "SELECT * FROM collector_summary WHERE case_id = 1 AND collector_x_ft = 100")[0];
    const row = page.locator("#summary tbody tr[data-case='1']");
    const speedKey = Object.keys(want).find((k) => /^speed_p95/.test(k));
    assert.equal(await row.locator("[data-figure='speed-p95']").first().textContent(), fmt3(want[speedKey]));
    assert.equal(await row.locator("[data-figure='passes']").first().textContent(), String(want.passes));
    await page.screenshot({ path: path.join(outDir, "view-summary.png") });
    await page.screenshot({ path: path.join(outDir, "view-page.png"), fullPage: true });
  });

  await check("picking a case shows its percentile table as stored", async () => {
    await page.selectOption("#case-picker", "3");
    await page.waitForSelector("#case-a h2:has-text('Case 3')");
    const want = rows("a.sqlite", "SELECT * FROM collector_summary WHERE case_id = 3 AND collector_x_ft = 100")[0];
    const table = page.locator("#case-a [data-testid='percentiles-100']");
    for (const rank of ["p50", "p90", "p95", "p98", "p99", "max"]) {
      const key = Object.keys(want).find((k) => k.startsWith(`height_${rank}`));
      assert.equal(await table.locator(`[data-figure='heightFt-${rank}']`).textContent(), fmt3(want[key]), rank);
    }
    await page.screenshot({ path: path.join(outDir, "view-case.png"), fullPage: true });
  });

  await check("the histogram's bars add up to the passes, and a bar's count shows on hover", async () => {
    const passes = rows("a.sqlite",
      "SELECT count(*) AS n FROM passes p JOIN runs r USING(run_id) WHERE r.case_id = 3 AND p.collector_x_ft = 100")[0].n;
    const bars = page.locator("#case-a [data-testid='hist-100-speedFps'] rect.bar");
    const counts = await bars.evaluateAll((bs) => bs.map((b) => Number(b.dataset.count)));
    assert.equal(counts.reduce((a, b) => a + b, 0), passes);
    const tallest = counts.indexOf(Math.max(...counts));
    await bars.nth(tallest).hover();
    const tip = await page.locator("#tooltip").textContent();
    assert.match(tip, new RegExp(`: ${counts[tallest]} rocks \\(`));
    await page.screenshot({ path: path.join(outDir, "view-hover.png") });
  });

  await check("SI units convert the figures shown", async () => {
    const us = await page.locator("#summary tbody tr[data-case='1'] [data-figure='speed-p95']").first().textContent();
    await page.selectOption("#units", "si");
    const si = await page.locator("#summary tbody tr[data-case='1'] [data-figure='speed-p95']").first().textContent();
    const ratio = Number(si.replace(/,/g, "")) / Number(us.replace(/,/g, ""));
    assert.ok(Math.abs(ratio - 0.3048) < 0.01, `${si} / ${us}`);
    assert.match(await page.locator("#summary thead").textContent(), /m\/s/);
    await page.screenshot({ path: path.join(outDir, "view-si.png"), fullPage: true });
    await page.selectOption("#units", "us");
  });

  await check("a case of the other database side by side", async () => {
    await page.selectOption("#compare-study", "1");
    await page.waitForSelector("#case-b:not([hidden]) h2");
    assert.match(await page.locator("#case-b h2").textContent(), /sphere 3 ft/);
    assert.match(await page.locator("#case-a h2").textContent(), /Case 3/);
    await page.locator("#compare-bar").scrollIntoViewIfNeeded();
    await page.evaluate(() => document.getElementById("compare-bar").scrollIntoView());
    await page.screenshot({ path: path.join(outDir, "view-compare.png") });
  });

  await check("the slope zooms with the wheel and the paths play", async () => {
    const slope = page.locator("#case-a [data-testid='slope']");
    const before = await slope.getAttribute("viewBox");
    await slope.hover();
    await page.mouse.wheel(0, -300);
    assert.notEqual(await slope.getAttribute("viewBox"), before);
    await page.locator("#case-a [data-testid='play']").click();
    assert.ok(await page.locator("#case-a polyline.path").count() > 0);
  });

  await check("the PDF link gives a PDF", async () => {
    const href = await page.locator("#pdf-link").getAttribute("href");
    const r = await page.request.get(server.url.replace(/\/$/, "") + href);
    assert.equal(r.status(), 200);
    assert.equal((await r.body()).subarray(0, 5).toString(), "%PDF-");
  });

  await check("a study of sections shows its design summary and fence design as stored", async () => {
    await page.selectOption("#study-picker", "2");
    await page.waitForSelector("[data-testid='design-summary']");
    const want = rows("design.sqlite", "SELECT case_id, w95_ft, v95_fps, fence_passes FROM design_summary ORDER BY case_id");
    const table = page.locator("[data-testid='design-summary'] tbody tr");
    assert.equal(await table.count(), want.length);
    for (const [i, w] of want.entries()) {
      const row = table.nth(i);
      if (w.w95_ft !== null) assert.equal(await row.locator("[data-column='w95_ft']").textContent(), fmt3(w.w95_ft));
      assert.equal(await row.locator("[data-column='v95_fps']").textContent(), fmt3(w.v95_fps));
      assert.equal(await row.locator("[data-column='fence_passes']").textContent(), String(w.fence_passes));
    }
    await table.nth(2).click();
    // The other study's case 3 may still be on show while this one's is read: wait for this study's case
    // (its fence design), not for any "Case 3".
    await page.waitForSelector("#case-a [data-testid='fence-design'] tbody tr");
    assert.match(await page.locator("#case-a h2").textContent(), /^Case 3:/);
    assert.ok(await page.locator("#case-a [data-testid='fence-design'] tbody tr").count() >= 1);
    assert.ok(await page.locator("#case-a h3:has-text('Retention')").count() === 1);
    await page.screenshot({ path: path.join(outDir, "view-design.png"), fullPage: true });
  });

  await check("the page ran without script errors", async () => assert.deepEqual(errors, []));
} finally {
  server.child.kill("SIGINT");
}

await check("a study being written shows its progress and fills in", async () => {
  const run = spawn(study, ["run", "live.toml", "--db", "live.sqlite", "--quiet", "--jobs", "2"], { cwd: work, stdio: "ignore" });
  try {
    // The server is started once the database has its first rows.
    for (let i = 0; i < 1200 && tryRows("live.sqlite", "SELECT count(*) AS n FROM runs") === null; i++)
      await new Promise((r) => setTimeout(r, 100));
    const live = await serve(["live.sqlite"]);
    try {
      const page = await browser.newPage();
      page.setDefaultTimeout(180000);
      // What the server answered with an error, to be shown if the check fails.
      const refused = [];
      page.on("response", async (r) => { if (r.status() >= 400) refused.push(`${r.status()} ${r.url()} ${await r.text()}`); });
      page.on("pageerror", (e) => refused.push(e.message));
      process.on("exit", () => { if (refused.length) console.log(`answers refused while the study ran:\n${refused.join("\n")}`); });
      await page.goto(live.url);
      await page.waitForSelector("body[data-ready='1']");
      await page.waitForSelector("#progress:not([hidden])");
      const first = await page.locator("#progress-text").textContent();
      await page.screenshot({ path: path.join(outDir, "view-live.png") });
      await page.waitForFunction((t) => document.getElementById("progress-text").textContent !== t || document.getElementById("progress").hidden,
                                 first, { timeout: 300000 });
    } finally {
      live.child.kill("SIGINT");
    }
  } finally {
    const ended = new Promise((resolve) => run.on("exit", resolve));
    run.kill("SIGINT");
    await ended;
  }
});

await browser.close();
fs.rmSync(work, { recursive: true, force: true });
console.log(`${failures.length ? "FAILED" : "passed"}: ${failures.length} of the checks failed`);
process.exit(failures.length ? 1 : 0);
