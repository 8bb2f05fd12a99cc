// The study viewer: reads the JSON API of `rocksim_study view` and draws with SVG. No libraries, no network
// beyond the server that sent the page.
"use strict";

const SVGNS = "http://www.w3.org/2000/svg";
const UNITS = {
  us: { length: ["ft", 1], speed: ["ft/s", 1], energy: ["ft·lb", 1], mass: ["lb", 1], density: ["lb/ft³", 1] },
  si: { length: ["m", 0.3048], speed: ["m/s", 0.3048], energy: ["kJ", 1.3558179483314004e-3],
        mass: ["kg", 0.45359237], density: ["kg/m³", 16.018463373960138] },
};
const QUANTITIES = [["speedFps", "speed", "Speed"], ["heightFt", "length", "Bounce height"],
                    ["energyFtLb", "energy", "Energy"]];
const RANKS = ["p50", "p90", "p95", "p98", "p99", "max"];

const state = { studies: [], study: null, caseId: null, compare: null, units: "us", cache: new Map(),
                runsDone: null };

// --- numbers and units ---------------------------------------------------------------------------------
function unitName(kind) { return UNITS[state.units][kind][0]; }
function convert(kind, v) { return v === null || v === undefined ? null : v * UNITS[state.units][kind][1]; }
// Three significant digits, never an exponent: as many as a rockfall figure carries.
function fmt(v) {
  if (v === null || v === undefined || Number.isNaN(v)) return "–";
  if (v === 0) return "0";
  const digits = Math.max(0, 2 - Math.floor(Math.log10(Math.abs(v))));
  return Number(v.toFixed(Math.min(digits, 6))).toLocaleString("en-US", { maximumFractionDigits: 6 });
}
function show(kind, v) { return fmt(convert(kind, v)); }
function plural(n, one, many) { return `${n} ${n === 1 ? one : many}`; }

// --- the API -----------------------------------------------------------------------------------------
async function getJson(url) {
  const r = await fetch(url, { cache: "no-store" });
  if (!r.ok) throw new Error(`${url}: ${r.status}`);
  return r.json();
}
async function caseData(studyId, caseId, fresh) {
  const key = `${studyId}/${caseId}`;
  if (fresh || !state.cache.has(key)) state.cache.set(key, await getJson(`/api/studies/${studyId}/cases/${caseId}`));
  return state.cache.get(key);
}

// --- small DOM helpers -----------------------------------------------------------------------------------
function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (k === "class") e.className = v; else if (k.startsWith("on")) e.addEventListener(k.slice(2), v);
    else e.setAttribute(k, v);
  }
  for (const c of children) e.append(c instanceof Node ? c : document.createTextNode(String(c)));
  return e;
}
function svg(tag, attrs) {
  const e = document.createElementNS(SVGNS, tag);
  for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
  return e;
}
const tooltip = () => document.getElementById("tooltip");
function hover(target, text) {
  target.addEventListener("mouseenter", () => { const t = tooltip(); t.textContent = text(); t.hidden = false; });
  target.addEventListener("mousemove", (ev) => {
    const t = tooltip(); t.style.left = `${ev.clientX + 12}px`; t.style.top = `${ev.clientY + 12}px`;
  });
  target.addEventListener("mouseleave", () => { tooltip().hidden = true; });
}

function rockText(rock) {
  const d = show("length", rock.diameterFt), u = unitName("length");
  let s = `${rock.shape} ${d} ${u}`;
  if (rock.lengthFt !== null) s += ` × ${show("length", rock.lengthFt)} ${u}`;
  if (rock.thicknessFt !== null) s += ` × ${show("length", rock.thicknessFt)} ${u}`;
  return s;
}

// --- the title block and the summary ------------------------------------------------------------------
function drawTitleBlock(study) {
  const i = study.info;
  document.getElementById("title").textContent = i.title || study.file;
  document.title = `${i.title || study.file} – rocksim study viewer`;
  const rows = [["Database", study.file], ["Study file", i.studyFile], ["Program", i.version], ["Date", i.date],
                ["Seed", i.seed ?? "–"],
                ["Start velocity", i.startVxFps === null ? "–" :
                  `${show("speed", i.startVxFps)}, ${show("speed", i.startVyFps)} ${unitName("speed")} (x, y)`],
                ["Cases", study.cases.length]];
  const t = el("table", { id: "title-table" });
  for (const [k, v] of rows) t.append(el("tr", {}, el("th", { class: "text" }, k), el("td", { class: "text" }, v ?? "")));
  document.getElementById("title-block").replaceChildren(el("h2", {}, "Study"), t);
}

function summaryCollectors(study) {
  // The positions shown in the summary: every collector any case reports in detail, by x.
  const xs = new Set();
  for (const c of study.cases) for (const col of c.collectors) xs.add(col.xFt);
  return [...xs].sort((a, b) => a - b);
}

function drawSummary(study) {
  const xs = summaryCollectors(study);
  const table = document.getElementById("summary");
  const head1 = el("tr", {}, el("th", { rowspan: 2 }, "Case"), el("th", { rowspan: 2, class: "text" }, "Slope"),
                   el("th", { rowspan: 2, class: "text" }, "Rock"), el("th", { rowspan: 2 }, "Runs"),
                   el("th", { rowspan: 2 }, "Rocks"));
  const head2 = el("tr");
  for (const x of xs) {
    head1.append(el("th", { colspan: 4 }, `x = ${show("length", x)} ${unitName("length")}`));
    head2.append(el("th", {}, "passed"), el("th", {}, `v95 ${unitName("speed")}`),
                 el("th", {}, `h95 ${unitName("length")}`), el("th", {}, `E95 ${unitName("energy")}`));
  }
  const body = el("tbody");
  for (const c of study.cases) {
    const tr = el("tr", { "data-case": c.caseId, onclick: () => selectCase(c.caseId) });
    if (c.caseId === state.caseId) tr.classList.add("selected");
    tr.append(el("td", {}, c.caseId), el("td", { class: "text" }, c.slope), el("td", { class: "text" }, rockText(c.rock)),
              el("td", {}, c.runsWithErrors ? `${c.runsDone} (${c.runsWithErrors} with errors)` : c.runsDone),
              el("td", {}, c.rocks));
    for (const x of xs) {
      const col = c.collectors.find((k) => k.xFt === x);
      if (!col) { tr.append(el("td", { colspan: 4 }, "")); continue; }
      tr.append(el("td", { "data-figure": "passes" }, `${col.passes}`),
                el("td", { "data-figure": "speed-p95" }, show("speed", col.speedFps[2])),
                el("td", { "data-figure": "height-p95" }, show("length", col.heightFt[2])),
                el("td", { "data-figure": "energy-p95" }, show("energy", col.energyFtLb[2])));
    }
    body.append(tr);
  }
  table.replaceChildren(el("thead", {}, head1, head2), body);
  const design = document.getElementById("design");
  if (study.design && study.design.rows.length) {
    const caseColumn = study.design.columns.indexOf("case_id");
    design.replaceChildren(el("h2", {}, "Design summary"),
      el("p", { class: "note" }, "Per case (section × rock): the share of the released rocks reaching the toe, the share " +
         "of those retained at the ditch edge, the catchment widths W95/W99 from the toe, and at each fence the " +
         "characteristic speed, passing height and energies with the design values. Click a row for its case."),
      el("div", { class: "scroll" }, rowsTable(study.design, "design-summary",
                                               caseColumn < 0 ? null : (row) => selectCase(row[caseColumn]))));
  } else {
    design.replaceChildren();
  }
  document.getElementById("summary-note").textContent =
    "p95: the value 95 % of the rocks that passed stay at or below (nearest rank), over all runs of a case. " +
    "Bounce height above the surface line; energy translational plus rotational. Click a row for its case.";
}

// --- tables of the database's own columns (units in their names) -----------------------------------------
const SUFFIX_KINDS = [["_ftlb", "energy"], ["_fps", "speed"], ["_pcf", "density"], ["_ft", "length"], ["_lb", "mass"]];
const SUFFIX_FIXED = [["_pct", "%"], ["_kj", "kJ"], ["_m", "m"]];
function columnKind(name) {
  for (const [suffix, kind] of SUFFIX_KINDS) if (name.endsWith(suffix)) return { base: name.slice(0, -suffix.length), kind };
  for (const [suffix, unit] of SUFFIX_FIXED) if (name.endsWith(suffix)) return { base: name.slice(0, -suffix.length), unit };
  return { base: name };
}
function columnHeading(name) {
  const k = columnKind(name), unit = k.kind ? unitName(k.kind) : k.unit;
  return k.base.replace(/_/g, " ") + (unit ? ` (${unit})` : "");
}
function cellText(name, v) {
  if (v === null) return "–";
  if (typeof v !== "number") return String(v);
  const k = columnKind(name);
  if (/(^|_)(id|rocks|passes|reaching_toe|left_slope|percentile|runs)$/.test(name) || Number.isInteger(v) && !k.kind && !k.unit)
    return String(v);
  return k.kind ? show(k.kind, v) : fmt(v);
}
// A {columns, rows} answer as a table; `onRow` (given a row) makes the rows links.
function rowsTable(all, testId, onRow) {
  // Columns without a value in any row (a cylinder's length among spheres, say) are left out.
  const keep = all.columns.map((_, i) => all.rows.some((r) => r[i] !== null));
  const data = { columns: all.columns.filter((_, i) => keep[i]), rows: all.rows.map((r) => r.filter((_, i) => keep[i])) };
  const t = el("table", { "data-testid": testId });
  t.append(el("thead", {}, el("tr", {}, ...data.columns.map((c) => el("th", {}, columnHeading(c))))));
  const body = el("tbody");
  data.rows.forEach((row, k) => {
    const tr = el("tr", onRow ? { onclick: () => onRow(all.rows[k]) } : {});
    row.forEach((v, i) => tr.append(el("td", { class: typeof v === "string" ? "text" : "", "data-column": data.columns[i] },
                                         cellText(data.columns[i], v))));
    body.append(tr);
  });
  t.append(body);
  return t;
}

// --- figures ---------------------------------------------------------------------------------------------
// A line chart of series [{points: [[x, y]], cls, label}] in a w × h box with axes and value readout.
function lineChart(series, opts) {
  const w = 420, h = 200, m = { l: 52, r: 10, t: 18, b: 30 };
  const s = svg("svg", { width: w, height: h, viewBox: `0 0 ${w} ${h}`, class: "chart" });
  const pts = series.flatMap((q) => q.points).filter((p) => p[1] !== null);
  s.append(Object.assign(svg("text", { x: m.l, y: 12, class: "axis-label" }), { textContent: opts.title }));
  if (pts.length === 0) {
    s.append(Object.assign(svg("text", { x: w / 2, y: h / 2, "text-anchor": "middle", class: "axis-label" }),
                           { textContent: opts.empty || "no values" }));
    return s;
  }
  const x0 = Math.min(...pts.map((p) => p[0])), x1 = Math.max(...pts.map((p) => p[0]));
  const y0 = Math.min(0, ...pts.map((p) => p[1])), y1 = Math.max(...pts.map((p) => p[1]));
  const sx = (x) => m.l + (x1 > x0 ? (x - x0) / (x1 - x0) : 0.5) * (w - m.l - m.r);
  const sy = (y) => h - m.b - (y1 > y0 ? (y - y0) / (y1 - y0) : 0.5) * (h - m.t - m.b);
  s.append(svg("line", { x1: m.l, y1: h - m.b, x2: w - m.r, y2: h - m.b, class: "axis" }),
           svg("line", { x1: m.l, y1: m.t, x2: m.l, y2: h - m.b, class: "axis" }));
  for (const [v, x, y, anchor] of [[x0, m.l, h - m.b + 14, "start"], [x1, w - m.r, h - m.b + 14, "end"]])
    s.append(Object.assign(svg("text", { x, y, "text-anchor": anchor, class: "axis-label" }), { textContent: fmt(v) }));
  for (const v of [y0, y1])
    s.append(Object.assign(svg("text", { x: m.l - 4, y: sy(v) + 3, "text-anchor": "end", class: "axis-label" }),
                           { textContent: fmt(v) }));
  s.append(Object.assign(svg("text", { x: w - m.r, y: h - 4, "text-anchor": "end", class: "axis-label" }),
                         { textContent: opts.xLabel }));
  for (const q of series) {
    const d = q.points.filter((p) => p[1] !== null).map((p, i) => `${i ? "L" : "M"}${sx(p[0])},${sy(p[1])}`).join("");
    s.append(svg("path", { d, class: q.cls }));
    for (const p of q.points.filter((p) => p[1] !== null)) {
      const dot = svg("circle", { cx: sx(p[0]), cy: sy(p[1]), r: 3, fill: "transparent" });
      hover(dot, () => `${q.label}: ${fmt(p[1])} at ${fmt(p[0])}`);
      s.append(dot);
    }
  }
  return s;
}

function histogramChart(h, kind, title, testId) {
  const w = 300, hh = 170, m = { l: 36, r: 8, t: 18, b: 28 };
  const s = svg("svg", { width: w, height: hh, viewBox: `0 0 ${w} ${hh}`, "data-testid": testId });
  s.append(Object.assign(svg("text", { x: m.l, y: 12, class: "axis-label" }), { textContent: title }));
  const counts = h.counts, n = counts.length;
  if (n === 0) {
    s.append(Object.assign(svg("text", { x: w / 2, y: hh / 2, "text-anchor": "middle", class: "axis-label" }),
                           { textContent: "no rock passed" }));
    return s;
  }
  const top = Math.max(...counts), bw = (w - m.l - m.r) / n, total = counts.reduce((a, b) => a + b, 0);
  const lo = convert(kind, h.low), hi = convert(kind, h.high), step = (hi - lo) / n;
  counts.forEach((c, i) => {
    const bh = top ? (c / top) * (hh - m.t - m.b) : 0;
    const bar = svg("rect", { x: m.l + i * bw, y: hh - m.b - bh, width: Math.max(bw - 1, 1), height: bh, class: "bar",
                              "data-count": c });
    hover(bar, () => `${fmt(lo + i * step)}–${fmt(lo + (i + 1) * step)} ${unitName(kind)}: ` +
                     `${c} rocks (${fmt((100 * c) / total)} %)`);
    s.append(bar);
  });
  s.append(svg("line", { x1: m.l, y1: hh - m.b, x2: w - m.r, y2: hh - m.b, class: "axis" }));
  for (const [v, x, anchor] of [[lo, m.l, "start"], [hi, w - m.r, "end"]])
    s.append(Object.assign(svg("text", { x, y: hh - m.b + 13, "text-anchor": anchor, class: "axis-label" }),
                           { textContent: `${fmt(v)}` }));
  s.append(Object.assign(svg("text", { x: w - m.r, y: hh - 3, "text-anchor": "end", class: "axis-label" }),
                         { textContent: unitName(kind) }));
  return s;
}

// The slope to scale with its cells, collectors and kept paths; wheel zooms, dragging pans, Play replays
// the paths point by point (the trace points are the rock's positions in time).
function slopeView(c) {
  const wrap = el("div");
  const cells = c.slopeShape.cells;
  if (cells.length === 0) { wrap.append(el("p", { class: "error" }, c.slopeShape.problem || "no cells")); return wrap; }
  const xs = cells.flatMap((k) => [k[0], k[2]]), ys = cells.flatMap((k) => [k[1], k[3]]);
  for (const p of c.paths) for (const q of p.points) { xs.push(q[0]); ys.push(q[1]); }
  const minX = Math.min(...xs), maxX = Math.max(...xs), minY = Math.min(...ys), maxY = Math.max(...ys, ...c.slopeShape.startYFt);
  const pad = 0.05 * Math.max(maxX - minX, maxY - minY, 1);
  let view = { x: minX - pad, y: -(maxY + pad), w: maxX - minX + 2 * pad, h: maxY - minY + 2 * pad };
  const s = svg("svg", { class: "slope", preserveAspectRatio: "xMidYMid meet", "data-testid": "slope" });
  const setView = () => s.setAttribute("viewBox", `${view.x} ${view.y} ${view.w} ${view.h}`);
  setView();
  const g = svg("g", { transform: "scale(1,-1)" });
  const ground = [`M${cells[0][0]},${minY - pad}`, ...cells.map((k) => `L${k[0]},${k[1]}L${k[2]},${k[3]}`),
                  `L${cells[cells.length - 1][2]},${minY - pad}Z`].join("");
  g.append(svg("path", { d: ground, class: "ground" }));
  cells.forEach((k, i) => {
    const line = svg("line", { x1: k[0], y1: k[1], x2: k[2], y2: k[3], class: "cell" });
    hover(line, () => `cell ${i + 1}: (${show("length", k[0])}, ${show("length", k[1])}) to ` +
                      `(${show("length", k[2])}, ${show("length", k[3])}) ${unitName("length")}`);
    g.append(line);
  });
  for (const col of c.envelope) {
    const detail = c.histograms.some((h) => h.xFt === col.xFt);
    if (!detail) continue;
    const line = svg("line", { x1: col.xFt, y1: minY - pad, x2: col.xFt, y2: maxY + pad,
                               class: col.xFt === c.analysisXFt ? "collector analysis" : "collector" });
    hover(line, () => `collector x = ${show("length", col.xFt)} ${unitName("length")}: ${col.passes} of ${col.rocks} passed`);
    g.append(line);
  }
  const pathEls = c.paths.map((p) => {
    const e = svg("polyline", { points: p.points.map((q) => q.join(",")).join(" "), class: "path" });
    hover(e, () => `rock ${p.rock}`);
    g.append(e);
    return e;
  });
  s.append(g);
  s.addEventListener("wheel", (ev) => {
    ev.preventDefault();
    const f = ev.deltaY > 0 ? 1.2 : 1 / 1.2, r = s.getBoundingClientRect();
    const fx = (ev.clientX - r.left) / r.width, fy = (ev.clientY - r.top) / r.height;
    view = { x: view.x + fx * view.w * (1 - f), y: view.y + fy * view.h * (1 - f), w: view.w * f, h: view.h * f };
    setView();
  }, { passive: false });
  let drag = null;
  s.addEventListener("pointerdown", (ev) => { drag = { x: ev.clientX, y: ev.clientY, v: { ...view } }; s.setPointerCapture(ev.pointerId); });
  s.addEventListener("pointermove", (ev) => {
    if (!drag) return;
    const r = s.getBoundingClientRect(), k = Math.max(view.w / r.width, view.h / r.height);
    view = { ...drag.v, x: drag.v.x - (ev.clientX - drag.x) * k, y: drag.v.y - (ev.clientY - drag.y) * k };
    setView();
  });
  s.addEventListener("pointerup", () => { drag = null; });
  const play = el("button", { "data-testid": "play" }, "Play paths");
  play.addEventListener("click", () => {
    const longest = Math.max(0, ...c.paths.map((p) => p.points.length));
    let i = 1;
    const tick = () => {
      c.paths.forEach((p, k) => pathEls[k].setAttribute("points", p.points.slice(0, i).map((q) => q.join(",")).join(" ")));
      if (i++ < longest) requestAnimationFrame(tick);
    };
    tick();
  });
  const reset = el("button", { onclick: () => { view = { x: minX - pad, y: -(maxY + pad), w: maxX - minX + 2 * pad,
                                                         h: maxY - minY + 2 * pad }; setView(); } }, "Whole slope");
  wrap.append(s, el("div", {}, play, " ", reset, " ",
                    el("span", { class: "note" }, c.paths.length ? plural(c.paths.length, "kept path", "kept paths")
                                                                 : "no paths kept (trajectories = 0)")));
  return wrap;
}

function percentileTable(h, col) {
  const t = el("table", { "data-testid": `percentiles-${col.xFt}` });
  t.append(el("tr", {}, el("th", { class: "text" }, ""), ...RANKS.map((r) => el("th", {}, r))));
  for (const [key, kind, label] of QUANTITIES)
    t.append(el("tr", {}, el("th", { class: "text" }, `${label} ${unitName(kind)}`),
                ...col[key].map((v, i) => el("td", { "data-figure": `${key}-${RANKS[i]}` }, show(kind, v)))));
  return t;
}

function drawCase(target, study, c) {
  const head = el("h2", {}, `Case ${c.caseId}: ${c.slope}, ${rockText(c.rock)}`);
  const parts = [head, el("p", { class: "note" }, `${c.location} · ${plural(c.runsDone, "run", "runs")} · ` +
                                                `${c.rocks} rocks · mass ${show("mass", c.rock.weightLb)} ${unitName("mass")}`)];
  parts.push(el("h3", {}, "Slope"), slopeView(c));
  // Envelopes along the slope, from every collector of the case.
  const env = el("div", { class: "plots" });
  for (const [key, kind, label] of QUANTITIES) {
    env.append(lineChart([
      { points: c.envelope.map((k) => [convert("length", k.xFt), convert(kind, k[key][2])]), cls: "line-p95", label: "p95" },
      { points: c.envelope.map((k) => [convert("length", k.xFt), convert(kind, k[key][5])]), cls: "line-max", label: "max" },
    ], { title: `${label} envelope (${unitName(kind)}): p95 solid, max dashed`, xLabel: `x ${unitName("length")}` }));
  }
  parts.push(el("h3", {}, "Envelopes along the slope"), env);
  for (const h of c.histograms) {
    const col = c.envelope.find((k) => k.xFt === h.xFt);
    const name = h.xFt === c.analysisXFt ? "analysis position" : "collector";
    parts.push(el("h3", {}, `${name} x = ${show("length", h.xFt)} ${unitName("length")}: ` +
                            `${col ? col.passes : h.passes} of ${col ? col.rocks : c.rocks} rocks passed`));
    const plots = el("div", { class: "plots" });
    for (const [key, kind, label] of QUANTITIES)
      plots.append(histogramChart(h[key], kind, label, `hist-${h.xFt}-${key}`));
    parts.push(plots);
    if (col) parts.push(percentileTable(h, col));
  }
  if (c.retention && c.retention.length) {
    parts.push(el("h3", {}, "Retention (ditch design)"), lineChart([{
      points: c.retention.map((p) => [convert("length", p[0]), p[1]]), cls: "line-runout", label: "% retained" }],
      { title: "Rocks that reached the toe and stopped within x of it (% of those reaching the toe)",
        xLabel: `distance from the toe ${unitName("length")}`, empty: "no rock reached the toe" }));
  }
  if (c.catchment && c.catchment.rows.length) parts.push(rowsTable(c.catchment, "catchment"));
  if (c.fenceDesign && c.fenceDesign.rows.length)
    parts.push(el("h3", {}, "Fence design"), el("div", { class: "scroll" }, rowsTable(c.fenceDesign, "fence-design")));
  parts.push(el("h3", {}, "Runout"), lineChart([{
    points: c.runout.map((p) => [convert("length", p[0]), 100 * p[1]]), cls: "line-runout", label: "% beyond" }],
    { title: "Rocks that stopped beyond x or left the slope (% of rocks whose end is known)",
      xLabel: `x ${unitName("length")}`, empty: "no runout recorded" }));
  const errors = c.runs.filter((r) => r.status !== "done");
  parts.push(el("h3", {}, errors.length ? `Runs with errors (${errors.length})` : "Runs with errors: none"));
  if (errors.length) {
    const t = el("table", { "data-testid": "errors" },
                 el("tr", {}, ...["Run", "Seed", "Code", "Rock", "Message"].map((x) => el("th", {}, x))));
    for (const r of errors)
      t.append(el("tr", {}, el("td", {}, r.runIndex), el("td", {}, r.seed), el("td", {}, r.errorCode ?? ""),
                  el("td", {}, r.errorRock ?? ""), el("td", { class: "text" }, r.errorMessage)));
    parts.push(t);
  }
  const csv = ["design_figures", "collector_summary", "runout", "passes", "stops", "runs_with_errors"];
  parts.push(el("p", {}, "CSV of the database: ",
                ...csv.flatMap((t, i) => [i ? " · " : "", el("a", { href: `/api/studies/${study.id}/tables/${t}.csv` }, `${t}.csv`)])));
  target.replaceChildren(...parts);
}

// --- choosing --------------------------------------------------------------------------------------------
function fillCasePicker(select, study, selected) {
  select.replaceChildren(...study.cases.map((c) =>
    el("option", { value: c.caseId, ...(c.caseId === selected ? { selected: "" } : {}) },
       `${c.caseId}: ${c.slope}, ${rockText(c.rock)}`)));
}

async function selectCase(caseId) {
  state.caseId = caseId;
  document.getElementById("case-picker").value = caseId;
  for (const tr of document.querySelectorAll("#summary tbody tr"))
    tr.classList.toggle("selected", Number(tr.dataset.case) === caseId);
  await redrawCases();
}

async function redrawCases() {
  tooltip().hidden = true;
  const a = document.getElementById("case-a"), b = document.getElementById("case-b");
  if (state.caseId !== null) {
    // A case of a study being written is read again only when runs of its own have landed.
    const known = state.cache.get(`${state.study.id}/${state.caseId}`);
    const now = state.study.cases.find((c) => c.caseId === state.caseId);
    const fresh = known !== undefined && now !== undefined && known.runsDone !== now.runsDone;
    drawCase(a, state.study, await caseData(state.study.id, state.caseId, fresh));
  }
  if (state.compare) {
    b.hidden = false;
    const other = state.studies.find((s) => s.id === state.compare.studyId) || state.study;
    drawCase(b, other, await caseData(state.compare.studyId, state.compare.caseId, false));
  } else {
    b.hidden = true;
  }
}

async function loadStudy(id) {
  state.study = await getJson(`/api/studies/${id}`);
  state.runsDone = state.study.runsDone;
  const known = state.study.cases.some((c) => c.caseId === state.caseId);
  if (!known) state.caseId = state.study.cases.length ? state.study.cases[0].caseId : null;
  drawStudy();
  fillCasePicker(document.getElementById("case-picker"), state.study, state.caseId);
  await redrawCases();
}

function drawStudy() {
  drawTitleBlock(state.study);
  drawSummary(state.study);
  drawProgress(state.study);
  document.getElementById("pdf-link").href = `/api/studies/${state.study.id}/report.pdf?units=${state.units}`;
}

function drawProgress(p) {
  const box = document.getElementById("progress");
  if (p.runsTotal === null || p.runsDone === null || p.runsDone >= p.runsTotal) { box.hidden = true; return; }
  box.hidden = false;
  document.getElementById("progress-bar").style.width = `${(100 * p.runsDone) / p.runsTotal}%`;
  document.getElementById("progress-text").textContent = `running: ${p.runsDone} of ${p.runsTotal} runs written`;
}

// A study still being run: its progress is polled, and the page is read again when runs have landed.
async function poll() {
  if (!state.study) return;
  try {
    const p = await getJson(`/api/studies/${state.study.id}/progress`);
    drawProgress(p);
    if (p.runsDone !== state.runsDone) await loadStudy(state.study.id);
  } catch (e) {
    /* the server may be restarting; the next poll tries again */
  }
}

async function fillCompare() {
  const sel = document.getElementById("compare-study");
  sel.replaceChildren(el("option", { value: "" }, "(nothing)"),
                      ...state.studies.map((s) => el("option", { value: s.id }, s.file)));
  sel.addEventListener("change", async () => {
    const cases = document.getElementById("compare-case");
    if (sel.value === "") { state.compare = null; cases.replaceChildren(); await redrawCases(); return; }
    const other = await getJson(`/api/studies/${sel.value}`);
    const idx = state.studies.findIndex((s) => s.id === other.id);
    state.studies[idx] = other;
    fillCasePicker(cases, other, null);
    state.compare = { studyId: other.id, caseId: Number(cases.value) };
    await redrawCases();
  });
  document.getElementById("compare-case").addEventListener("change", async (ev) => {
    state.compare.caseId = Number(ev.target.value);
    await redrawCases();
  });
}

let listening = false;
async function main() {
  state.studies = await getJson("/api/studies");
  const picker = document.getElementById("study-picker");
  picker.replaceChildren(...state.studies.map((s) => el("option", { value: s.id }, s.file)));
  if (!listening) {
    listening = true;
    picker.addEventListener("change", () => loadStudy(Number(picker.value)));
    document.getElementById("case-picker").addEventListener("change", (ev) => selectCase(Number(ev.target.value)));
    document.getElementById("units").addEventListener("change", async (ev) => {
      state.units = ev.target.value;
      drawStudy();
      fillCasePicker(document.getElementById("case-picker"), state.study, state.caseId);
      await redrawCases();
    });
    await fillCompare();
  }
  await loadStudy(state.studies[0].id);
  document.body.dataset.ready = "1";
  setInterval(poll, 2000);
}

// A study that is just being started or finished may not answer for a moment: the page tries again.
async function start(attempt) {
  try {
    await main();
  } catch (e) {
    document.getElementById("title-block").replaceChildren(
      el("p", { class: "error" }, `Cannot read the study: ${e.message}${attempt < 30 ? " (trying again)" : ""}`));
    if (attempt < 30) setTimeout(() => start(attempt + 1), 1000);
  }
}
start(0);
