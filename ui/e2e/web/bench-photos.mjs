// Photo library figures in Chromium: importing a 24-megapixel JPEG (hash, decode,
// working copy, thumbnail, and the whole import with storing), and filling a 10-sheet layout
// from 240 photos. Prints numbers; asserts nothing. Run with `npm run bench:photos` in ui/.
import { runnerImport } from "vite";

const RUNS = 5;
const { module: harnessModule } = await runnerImport(new URL("./harness.ts", import.meta.url).pathname, {
  configFile: false,
  logLevel: "error",
});
const { startWebHarness, withModule } = harnessModule;

const harness = await startWebHarness();
try {
  const page = await harness.newPage();
  const figures = await withModule(
    page,
    "/e2e/web/photoBench.ts",
    (m, arg) => m.measurePhotoImport(arg.width, arg.height, arg.runs),
    { width: 6000, height: 4000, runs: RUNS },
  );
  const ms = (value) => `${value.toFixed(0).padStart(6)} ms`;
  console.log(`Importing a ${figures.width} × ${figures.height} JPEG (${figures.megabytes.toFixed(1)} MB), median of ${figures.runs}:`);
  console.log(`  content hash        ${ms(figures.hash)}`);
  console.log(`  decode              ${ms(figures.decode)}`);
  console.log(`  working copy 1280   ${ms(figures.workingCopy)}`);
  console.log(`  thumbnail 320       ${ms(figures.thumbnail)}`);
  console.log(`  whole import        ${ms(figures.importTotal)}  (all of the above and storing the bytes)`);

  const fill = await withModule(page, "/e2e/web/photoBench.ts", (m, arg) => m.measureLayoutFill(arg.photos, arg.runs), {
    photos: 240,
    runs: RUNS,
  });
  const ms2 = (value) => `${value.toFixed(2).padStart(9)} ms`;
  console.log(`Filling a ${fill.sheets}-sheet layout from ${fill.photos} photos, median of ${fill.runs}:`);
  console.log(`  fill empty slots ${ms2(fill.fill)}  (one immutable update, as the layout store does it)`);
  console.log(`  fill again       ${ms2(fill.refill)}  (replace mode over the filled sheets)`);
  console.log(`  layout figures   ${ms2(fill.stats)}`);
} finally {
  await harness.close();
}
