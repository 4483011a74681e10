// PDF writer figures: a 10-sheet layout of 24 photos per sheet at 300 dpi, built as page
// documents by the layout builder and drawn by the slot drawing, written in Chromium by Varnel's
// writer and, from the same display lists, through pdf-lib. Prints times and sizes and checks
// both files with qpdf and pdfinfo; asserts nothing.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { runnerImport } from "vite";

const params = { sheets: 10, perSheet: 24, dpi: 300, jpegQuality: 0.9 };
const ui = new URL("../..", import.meta.url).pathname;
const require = createRequire(import.meta.url);
const pdfLibBundle = require.resolve("pdf-lib/dist/pdf-lib.min.js");
const pdfLibVersion = require("pdf-lib/package.json").version;

function readerCheck(path) {
  const qpdf = spawnSync("qpdf", ["--check", path], { encoding: "utf8" });
  const info = spawnSync("pdfinfo", [path], { encoding: "utf8" });
  const pages = /^Pages:\s+(\d+)/m.exec(info.stdout ?? "")?.[1] ?? "?";
  return `${qpdf.status === 0 ? "qpdf ok" : "qpdf FAILED"}, ${pages} pages`;
}

const { module: harnessModule } = await runnerImport(join(ui, "e2e/web/harness.ts"), { configFile: false, logLevel: "error" });
const harness = await harnessModule.startWebHarness();
const folder = mkdtempSync(join(tmpdir(), "varnel-pdf-bench-"));
try {
  const page = await harness.newPage();
  await page.addScriptTag({ path: pdfLibBundle });
  const figures = await harnessModule.withModule(page, "/e2e/web/pdfBenchPage.ts", (m, p) => m.runPdfBench(p), params);

  const rows = [
    ["Varnel writePdf", figures.varnel],
    [`pdf-lib ${pdfLibVersion}`, figures.pdfLib],
  ];
  console.log(
    `PDF writing: ${params.sheets} sheets × ${params.perSheet} photos, ${figures.photoPx} × ${figures.photoPx} px each ` +
      `(${params.dpi} dpi), JPEG quality ${params.jpegQuality}, in Chromium`,
  );
  console.log(`Building the ${params.sheets} page documents: ${figures.buildMs.toFixed(1)} ms`);
  console.log(`Drawing (slot drawing) and JPEG-encoding the ${params.sheets * params.perSheet} photos alone: ${figures.encodeMs.toFixed(0)} ms`);
  console.log("");
  console.log(`${"writer".padEnd(18)}${"total".padStart(10)}${"compose only".padStart(15)}${"size".padStart(11)}   readers`);
  for (const [name, f] of rows) {
    const path = join(folder, `${name.split(" ")[0]}.pdf`);
    writeFileSync(path, Buffer.from(f.file.slice(f.file.indexOf(",") + 1), "base64"));
    console.log(
      `${name.padEnd(18)}${`${f.totalMs.toFixed(0)} ms`.padStart(10)}${`${f.composeMs.toFixed(0)} ms`.padStart(15)}` +
        `${`${(f.bytes / 1e6).toFixed(2)} MB`.padStart(11)}   ${readerCheck(path)}`,
    );
  }
  console.log("(total: from display lists to bytes; compose only: with every photo already encoded)");
} finally {
  await harness.close();
  rmSync(folder, { recursive: true, force: true });
}
