// Printing from the page through the real program into a CUPS scheduler that this
// test starts itself, with a raw queue whose backend keeps every document.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, it } from "node:test";
import { startProgram } from "./harness.mjs";
import { pageBundle } from "./pageBundle.mjs";

const SCHEDULER = fileURLToPath(new URL("../../../tests/printing/private-cupsd.sh", import.meta.url));
const QUEUE = "varnel_e2e";

function scheduler(...args) {
  const result = spawnSync(SCHEDULER, args, { encoding: "utf8" });
  if (result.status !== 0) throw new Error(`private-cupsd.sh ${args[0]} failed: ${result.stderr}`);
  return result.stdout.trim();
}

/** The id of the first kept job with this title, once the backend has written it. */
async function keptJobTitled(dir, title) {
  const out = path.join(dir, "out");
  const deadline = Date.now() + 20_000;
  for (;;) {
    for (const name of readdirSync(out).filter((file) => file.endsWith(".args"))) {
      const args = readFileSync(path.join(out, name), "utf8");
      if (args.includes(`\ntitle=${title}\n`)) return args.match(/^job-id=(\d+)$/m)[1];
    }
    if (Date.now() > deadline) throw new Error(`no job titled ${title}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** Waits for the backend's copy of a job: the document and its recorded arguments. */
async function keptJob(dir, jobId) {
  const base = path.join(dir, "out", `${QUEUE}-${jobId}`);
  const deadline = Date.now() + 20_000;
  while (!existsSync(`${base}.args`) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  const args = Object.fromEntries(
    readFileSync(`${base}.args`, "utf8")
      .trim()
      .split("\n")
      .map((line) => [line.slice(0, line.indexOf("=")), line.slice(line.indexOf("=") + 1)]),
  );
  return { pdf: `${base}.pdf`, args, options: args.options.split(" ") };
}

/** One page of a PDF as pdftoppm draws it at 10 pixels per mm; `rgb(x, y)` reads the colour at x, y mm. */
function renderedPage(file, page) {
  const ppm = spawnSync("pdftoppm", ["-r", "254", "-f", String(page), "-l", String(page), "-singlefile", file], {
    maxBuffer: 256 * 1024 * 1024,
  }).stdout;
  const [header, width] = ppm.subarray(0, 32).toString("latin1").match(/^P6\s+(\d+)\s+\d+\s+255\s/);
  return {
    rgb(x, y) {
      const at = header.length + (Math.round(y * 10) * Number(width) + Math.round(x * 10)) * 3;
      if (at + 3 > ppm.length) throw new Error(`${x}, ${y} mm lies outside the rendered page`);
      return [...ppm.subarray(at, at + 3)];
    },
  };
}

/** Whether two colours are alike within the slack of anti-aliasing and JPEG photos. */
function near(actual, expected) {
  return actual.every((value, i) => Math.abs(value - expected[i]) < 40);
}

function pdfinfo(file) {
  const text = spawnSync("pdfinfo", [file], { encoding: "utf8" }).stdout;
  const [, width, height] = text.match(/Page size:\s+([\d.]+) x ([\d.]+) pts/);
  return { pages: Number(text.match(/Pages:\s+(\d+)/)[1]), width: Number(width), height: Number(height) };
}

const asRoot = process.getuid?.() === 0;

describe("printing through CUPS", { skip: !asRoot && "a private CUPS scheduler needs root" }, () => {
  let dir;
  let program;
  before(async () => {
    dir = mkdtempSync("/tmp/varnel-cups-");
    const socket = scheduler("start", dir, String(process.pid));
    scheduler("add-file-queue", dir, QUEUE, "-D", "End-to-end queue");
    mkdirSync(path.join(dir, "work"));
    program = await startProgram({ env: { CUPS_SERVER: socket } });
  });
  after(async () => {
    await program?.stop();
    if (dir) scheduler("stop", dir);
  });

  it("lists the queue and prints page pictures at their size, copies as pages", async () => {
    // The page draws a 1 × 1.5 inch picture at 300 dpi; the test puts it on disk.
    const png = await program.inPage(`
      const done = arguments[arguments.length - 1];
      const canvas = document.createElement("canvas");
      canvas.width = 300; canvas.height = 450;
      const ctx = canvas.getContext("2d");
      ctx.fillStyle = "#fff"; ctx.fillRect(0, 0, 300, 450);
      ctx.fillStyle = "#c00"; ctx.fillRect(30, 30, 120, 120);
      done(canvas.toDataURL("image/png").split(",")[1]);`);
    const page = path.join(dir, "work", "page-1.png");
    writeFileSync(page, Buffer.from(png, "base64"));

    const result = await program.inPage(
      `
      const done = arguments[arguments.length - 1];
      const [page, queue] = [arguments[0], arguments[1]];
      (async () => {
        const printers = await window.__VARNEL__.invoke("printers_list");
        const jobId = await window.__VARNEL__.invoke("print_images", {
          paths: [page], dpi: 300,
          options: { printer: queue, copies: 2, jobName: "Stickers", paperWMm: 101.6, paperHMm: 152.4,
                     media: "4x6", extraOptions: ["print-color-mode=color"] },
        });
        let refused;
        try {
          await window.__VARNEL__.invoke("print_images", {
            paths: [page], dpi: 300,
            options: { printer: "-d" + queue, copies: 1, jobName: "", paperWMm: 100, paperHMm: 100 },
          });
        } catch (e) { refused = e; }
        return { printers, jobId, refused };
      })().then(done, (e) => done({ error: String(e) }));`,
      page,
      QUEUE,
    );
    assert.equal(result.error, undefined, result.error);
    assert.deepEqual(
      result.printers.find((p) => p.name === QUEUE),
      { name: QUEUE, displayName: QUEUE, isDefault: false, info: "End-to-end queue · Local Raw Printer" },
    );
    assert.equal(result.refused, "Invalid printer name");
    assert.match(result.jobId, /^\d+$/);

    const job = await keptJob(dir, result.jobId);
    assert.equal(job.args.title, "Stickers");
    assert.equal(job.args.copies, "1");
    assert.ok(job.options.includes("media=custom_101.6x152.4mm_101.6x152.4mm"), job.args.options);
    assert.ok(job.options.includes("print-scaling=none"), job.args.options);
    const info = pdfinfo(job.pdf);
    assert.equal(info.pages, 2);
    assert.ok(Math.abs(info.width - 288) < 0.01 && Math.abs(info.height - 432) < 0.01, JSON.stringify(info));
  });

  it("prints a PDF file unchanged with its copies", async () => {
    const source = path.join(dir, "work", "sheet.pdf");
    // The raw queue passes documents on untouched, so every byte value must survive.
    const bytes = Buffer.alloc(70_000);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7919 + (i >> 8)) & 0xff;
    writeFileSync(source, Buffer.concat([Buffer.from("%PDF-1.4\n"), bytes]));

    const jobId = await program.inPage(
      `
      const done = arguments[arguments.length - 1];
      window.__VARNEL__.invoke("print_pdf", {
        path: arguments[0],
        options: { printer: arguments[1], copies: 3, jobName: "Labels", paperWMm: 210, paperHMm: 297 },
      }).then(done, (e) => done({ error: String(e) }));`,
      source,
      QUEUE,
    );
    assert.equal(typeof jobId, "string", JSON.stringify(jobId));
    const job = await keptJob(dir, jobId);
    assert.deepEqual(readFileSync(job.pdf), readFileSync(source));
    assert.equal(job.args.copies, "3");
    assert.ok(job.options.includes("media=iso_a4_210x297mm"), job.args.options);
  });

  it("prints a layout from the interface at its exact size, corrected by its calibration", async () => {
    // The layout is built and printed by the shipped modules, bundled for this test and run in
    // the program's page over its desktop platform: photo import, page documents, PDF, print_pdf.
    await program.driver.executeScript(await pageBundle("printLayoutPage.ts"));
    const calibration = { scaleX: 1, scaleY: 1, offsetX: 2, offsetY: 0 };
    const jobId = await program.inPage(
      `
      const done = arguments[arguments.length - 1];
      window.__varnelPrintTestLayout(arguments[0]).then(done, (e) => done({ error: String(e && e.message || e) }));`,
      { printer: QUEUE, copies: 2, calibration },
    );
    assert.equal(typeof jobId, "string", JSON.stringify(jobId));
    const job = await keptJob(dir, jobId);
    assert.equal(job.args.title, "E2E magnets");
    assert.equal(job.args.copies, "2");
    for (const option of ["media=custom_101.6x152.4mm_101.6x152.4mm", "print-scaling=none", "print-color-mode=color"]) {
      assert.ok(job.options.includes(option), `${option} in ${job.args.options}`);
    }
    const info = pdfinfo(job.pdf);
    assert.equal(info.pages, 2);
    assert.ok(Math.abs(info.width - 288) < 0.01 && Math.abs(info.height - 432) < 0.01, JSON.stringify(info));

    // The printer puts everything 2 mm to the right, so the sheet is drawn 2 mm to the left:
    // the red square of 10..50 mm spans 8..48 mm, the photo's circle is centred at 73 mm.
    const [white, red, green, blue] = [[255, 255, 255], [255, 0, 0], [0, 255, 0], [0, 0, 255]];
    const first = renderedPage(job.pdf, 1);
    const expectations = [[9, 30, red], [47, 30, red], [49, 30, white], [30, 52, white], [73, 30, blue], [73, 9, white]];
    for (const [x, y, colour] of expectations) {
      assert.ok(near(first.rgb(x, y), colour), `sheet 1 at ${x}, ${y} mm: ${first.rgb(x, y)}`);
    }
    const second = renderedPage(job.pdf, 2);
    assert.ok(near(second.rgb(28, 30), green), `sheet 2: ${second.rgb(28, 30)}`);
    assert.ok(near(second.rgb(73, 30), white), `sheet 2 has no photo: ${second.rgb(73, 30)}`);
  });

  it("prints the calibration check sheet from the interface on A4, corrected", async () => {
    await program.driver.executeScript(await pageBundle("printLayoutPage.ts"));
    const correction = { scaleX: 1, scaleY: 1.01, offsetX: 0, offsetY: 1.5 };
    const sent = await program.inPage(
      `
      const done = arguments[arguments.length - 1];
      window.__varnelPrintCheckSheet(arguments[0], arguments[1]).then(done, (e) => done(String(e)));`,
      QUEUE,
      correction,
    );
    assert.equal(sent, true);
    const job = await keptJob(dir, await keptJobTitled(dir, "Varnel calibration check"));
    assert.equal(job.args.copies, "1");
    assert.ok(job.options.includes("media=iso_a4_210x297mm"), job.args.options);
    const info = pdfinfo(job.pdf);
    assert.equal(info.pages, 1);
    assert.ok(Math.abs(info.width - 595.276) < 0.01 && Math.abs(info.height - 841.89) < 0.01, JSON.stringify(info));
    // Line X is drawn where the printer will put it at 20 mm: at (20 - 1.5) ÷ 1.01 mm from the top.
    const sheet = renderedPage(job.pdf, 1);
    const rows = [17, 18, 18.3, 19, 20, 21].filter((y) => sheet.rgb(100, y).every((v) => v < 160));
    assert.deepEqual(rows, [18.3], `line X rows: ${rows}`);
  });
});
